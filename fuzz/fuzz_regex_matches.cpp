// RegexMatches with the four patterns of the parsers and both option sets,
// checked against its interpreter path and against QRegularExpression (PCRE2
// 16-bit) with the same settings: any newline is a line end, "." crosses
// lines only with DotAll. The byte offsets must name the same texts.
#include "FuzzInput.h"

#include "extract/Charset.h"
#include "extract/RegexMatches.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

const QString kPatterns[] = {
    u"data-tools(.*?)url"_s,
    uR"(href="http:\/\/www\.baidu\.com\/link\?url=[-0-9a-zA-z]+)"_s,
    uR"(<a class="title"(.*?)</a>)"_s,
    uR"(magnet:\?xt=urn:bt(?:ih|mh):\w+)"_s,
};

// Below this many UTF-16 units even the worst of these patterns (every start
// walking the rest of the text) costs well under a million engine steps.
constexpr qsizetype kSurelyWithinLimits = 2048;

// The reference engine's pattern as QRegularExpression would compile it.
QRegularExpression reference(const QString& pattern, QRegularExpression::PatternOptions options)
{
    // (*ANY): every Unicode line ending ends a line, as in RegexMatches.
    QRegularExpression re(u"(*ANY)"_s + pattern, options);
    re.optimize();
    return re;
}

QStringList referenceMatches(const QString& text, const QRegularExpression& re)
{
    QStringList matches;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        matches.append(it.next().captured(0));
    return matches;
}

void check(const QString& text, const QByteArray& utf8, const QString& pattern,
           RegexOptions options, const QRegularExpression& reference)
{
    const QStringList found = RegexMatchTexts(text, pattern, options);

    // The offsets into the UTF-8 text cut out the same texts.
    const QList<RegexMatch> offsets = RegexMatches(utf8, pattern, options);
    if (offsets.size() != found.size())
        fuzz::Fail("offsets and texts differ in number");
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        const RegexMatch& m = offsets.at(i);
        if (m.begin < 0 || m.end > utf8.size() || m.begin >= m.end
            || (i > 0 && m.begin < offsets.at(i - 1).end))
            fuzz::Fail("offsets out of order or out of the text");
        if (QString::fromUtf8(utf8.sliced(m.begin, m.size())) != found.at(i))
            fuzz::Fail("offsets name another text than the match");
    }

    // In order, without overlap, never empty.
    qsizetype from = 0;
    for (const QString& match : found) {
        if (match.isEmpty())
            fuzz::Fail("empty match");
        const qsizetype at = text.indexOf(match, from);
        if (at < 0)
            fuzz::Fail("match is not a piece of the text after the previous one");
        from = at + match.size();
    }
    // On a long text either side may give up early: RegexMatches by its
    // work budget, QRegularExpression by PCRE2's match limit. What both found
    // must still agree. A short text stays far below both limits.
    const bool mayGiveUp = text.size() > kSurelyWithinLimits;
    const auto agree = [mayGiveUp](const QStringList& a, const QStringList& b) {
        if (!mayGiveUp || a.size() == b.size())
            return a == b;
        const qsizetype n = qMin(a.size(), b.size());
        return a.first(n) == b.first(n);
    };
    // The interpreter over the same UTF-8 text (converting it again is
    // RegexMatchTexts' part, already checked above).
    QStringList interpreted;
    for (const RegexMatch& m : RegexMatches(utf8, pattern, options, RegexEngine::InterpreterOnly))
        interpreted.append(QString::fromUtf8(utf8.sliced(m.begin, m.size())));
    if (!agree(found, interpreted))
        fuzz::Fail("the JIT and the interpreter found different matches");
    if (!agree(found, referenceMatches(text, reference)))
        fuzz::Fail("matches differ from QRegularExpression");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Compiled once: the reference's own compile is no part of what is checked.
    static const auto references = [] {
        QList<QRegularExpression> all;
        for (const QString& pattern : kPatterns) {
            all.append(reference(pattern, QRegularExpression::DotMatchesEverythingOption));
            all.append(reference(pattern, QRegularExpression::CaseInsensitiveOption));
        }
        return all;
    }();
    // Valid UTF-16 only: bytes that are no UTF-8 already arrive as U+FFFD.
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const QByteArray utf8 = Utf8Of(text);
    qsizetype next = 0;
    for (const QString& pattern : kPatterns) {
        check(text, utf8, pattern, RegexOption::DotAll, references.at(next++));
        check(text, utf8, pattern, RegexOption::Caseless, references.at(next++));
    }
    return 0;
}
