#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace sarnivo {

// Flags of one pattern search. Each adds at most one engine option; roNone and
// roCompiled add nothing (every pattern is compiled before the first search).
enum TRegExOption : unsigned {
    roNone = 0x01,
    roIgnoreCase = 0x02,         // letters match in either case
    roMultiLine = 0x04,          // "^" and "$" also match at line breaks
    roExplicitCapture = 0x08,    // plain parentheses do not capture
    roCompiled = 0x10,           // no effect
    roSingleLine = 0x20,         // "." also matches line breaks
    roIgnorePatternSpace = 0x40, // white space and "#" comments in the pattern are ignored
};
Q_DECLARE_FLAGS(TRegExOptions, TRegExOption)

// Raised for an empty pattern or one the engine cannot compile.
class RegexError : public std::runtime_error
{
public:
    RegexError(qsizetype offset, const QString& message);

    // Where in the pattern the compiler gave up, in UTF-16 code units.
    qsizetype offset() const;
    // The compiler's own description of the fault.
    QString message() const;

private:
    qsizetype m_offset;
    QString m_message;
};

// Which of PCRE2's matchers runs the search.
enum class RegexEngine {
    JitWhenAvailable, // the JIT, or the interpreter where JIT code cannot be made
    InterpreterOnly,  // always the interpreter: the fallback path, for tests
};

// Every match of `pattern` in `text`, first to last, never overlapping and
// never empty. Each value is the exact text the whole pattern matched.
//
// Lone surrogates in the text (and in the pattern) are matched as U+FFFD.
// A search that the engine gives up on (its match limit, its memory limits,
// or the per-call work budget that keeps a hostile page from stalling the
// parse) ends the list quietly with the matches found until then.
// Throws RegexError for an empty pattern or one that does not compile.
QStringList GetRegexMatches(const QString& text, const QString& pattern, TRegExOptions options);
QStringList GetRegexMatches(const QString& text, const QString& pattern, TRegExOptions options,
                            RegexEngine engine);

} // namespace sarnivo

Q_DECLARE_OPERATORS_FOR_FLAGS(sarnivo::TRegExOptions)
