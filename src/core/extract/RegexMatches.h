#pragma once

#include <QByteArrayView>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace sarnivo {

// Flags of one pattern search.
enum class RegexOption : unsigned {
    NoOption = 0x0,
    DotAll = 0x1,   // "." also matches line breaks
    Caseless = 0x2, // letters match in either case
    // Bytes, not characters: "." and classes take one byte, and the text
    // need not be UTF-8. A pattern of ASCII items whose matches begin and
    // end at ASCII text finds the same matches in UTF-8 text this way, and
    // finds them faster.
    ByteWise = 0x4,
};
Q_DECLARE_FLAGS(RegexOptions, RegexOption)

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

// One match as byte offsets into the searched text.
struct RegexMatch
{
    qsizetype begin = 0;
    qsizetype end = 0;

    qsizetype size() const { return end - begin; }
    friend bool operator==(const RegexMatch&, const RegexMatch&) = default;
};

// Every match of `pattern` in the UTF-8 text `utf8`, first to last, never
// overlapping and never empty.
//
// A search that the engine gives up on (its match limit, its memory limits,
// invalid UTF-8, or the per-call work budget that keeps a hostile page from
// stalling the parse) ends the list quietly with the matches found until
// then. Throws RegexError for an empty pattern or one that does not compile.
QList<RegexMatch> RegexMatches(QByteArrayView utf8, const QString& pattern, RegexOptions options,
                               RegexEngine engine = RegexEngine::JitWhenAvailable);

// The same search, each match handed to `use` as it is found instead of
// being kept: a page with a match every few bytes needs no list of them.
void ForEachRegexMatch(QByteArrayView utf8, const QString& pattern, RegexOptions options,
                       const std::function<void(RegexMatch)>& use,
                       RegexEngine engine = RegexEngine::JitWhenAvailable);

// The same search over text: each value is the exact text the whole pattern
// matched. Lone surrogates in the text (and in the pattern) are matched as
// U+FFFD.
QStringList RegexMatchTexts(const QString& text, const QString& pattern, RegexOptions options,
                            RegexEngine engine = RegexEngine::JitWhenAvailable);

} // namespace sarnivo

Q_DECLARE_OPERATORS_FOR_FLAGS(sarnivo::RegexOptions)
