// A page body through the row parsers, checked against the same patterns run
// by QRegularExpression (PCRE2 16-bit): the titles as cleaned from each title
// match, the links by order on web search pages and by position on magnet
// lists, and the data-tools rows against the attributes read alone.
#include "FuzzInput.h"

#include "engines/EngineSettings.h"
#include "extract/Charset.h"
#include "extract/DataToolsRows.h"
#include "extract/ResultParsers.h"
#include "sources/SourcesFile.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

// The built-in rules of the two sites read with patterns.
const PatternRule& sitePatterns()
{
    static const PatternRule rule = FindEngine(BuiltInEngines(), u"baidu").rules().results.pattern;
    return rule;
}

const PatternRule& magnetPatterns()
{
    static const PatternRule rule = [] {
        for (const SearchSource& source : BuiltInSources()) {
            if (source.kind == SourceKind::ListSearch)
                return source.list.results.pattern;
        }
        return PatternRule();
    }();
    return rule;
}

// Below this many UTF-16 units no pattern comes near either engine's limits,
// so both must find every match.
constexpr qsizetype kSurelyWithinLimits = 2048;

struct Match
{
    qsizetype at;
    QString text;
};

// The reference engine's pattern, compiled once for the whole run: its own
// compile is no part of what is checked.
QRegularExpression reference(const QString& pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression re(u"(*ANY)"_s + pattern, options);
    re.optimize();
    return re;
}

QList<Match> referenceMatches(const QString& text, const QRegularExpression& re)
{
    QList<Match> matches;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        matches.append({m.capturedStart(0), m.captured(0)});
    }
    return matches;
}

void checkSitePatternRows(const QString& text, SearchResults rows)
{
    // Titles and links pair by order; targets come from the page's result
    // containers, which the reference does not read, and are checked above.
    for (SearchResult& row : rows)
        row.target.clear();
    SearchResults expected;
    static const QRegularExpression titles =
        reference(sitePatterns().title, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression links =
        reference(sitePatterns().link, QRegularExpression::CaseInsensitiveOption);
    for (const Match& m : referenceMatches(text, titles))
        expected.append({PatternTitleOf(sitePatterns(), m.text), QString()});
    qsizetype next = 0;
    for (const Match& m : referenceMatches(text, links)) {
        if (next < expected.size())
            expected[next++].link = PatternLinkOf(sitePatterns(), m.text);
    }
    if (rows != expected)
        fuzz::Fail("site rows differ from the titles and links QRegularExpression finds");
}

void checkMagnetRows(const QString& text, const SearchResults& rows)
{
    SearchResults expected;
    QList<qsizetype> starts;
    static const QRegularExpression titles =
        reference(magnetPatterns().title, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression links =
        reference(magnetPatterns().link, QRegularExpression::CaseInsensitiveOption);
    for (const Match& m : referenceMatches(text, titles)) {
        const QString title = PatternTitleOf(magnetPatterns(), m.text);
        if (IsSkippedTitle(magnetPatterns(), title))
            continue;
        expected.append({title, QString()});
        starts.append(m.at);
    }
    for (const Match& m : referenceMatches(text, links)) {
        // The row of the last title that starts at or before the link.
        qsizetype row = -1;
        for (qsizetype i = 0; i < starts.size() && starts.at(i) <= m.at; ++i)
            row = i;
        if (row >= 0 && expected.at(row).link.isEmpty())
            expected[row].link = m.text;
    }
    if (rows != expected)
        fuzz::Fail("magnet rows differ from position pairing of QRegularExpression's matches");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const QByteArray utf8 = Utf8Of(text);

    const SearchResults siteRows = PatternPassRows(utf8, sitePatterns());
    const SearchResults magnetRows = PatternRows(utf8, magnetPatterns());
    const SearchResults pageRows = PatternRows(utf8, sitePatterns());

    // A row's target is a web address or nothing.
    for (const SearchResults* rows : {&siteRows, &pageRows}) {
        for (const SearchResult& row : *rows) {
            if (!row.target.isEmpty()
                && !row.target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                && !row.target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                fuzz::Fail("a row's target is no web address");
        }
    }

    // A page's rows come from its attributes, each with its own link, or
    // from the two passes.
    if (const auto results = ReadDataToolsResults(utf8)) {
        if (pageRows.size() != results->size())
            fuzz::Fail("data-tools rows differ in number from the attributes");
        for (qsizetype i = 0; i < pageRows.size(); ++i) {
            if (pageRows.at(i).link != results->at(i).url
                || pageRows.at(i).title
                       != PatternTitleOfField(sitePatterns(), results->at(i).title))
                fuzz::Fail("data-tools row differs from its attribute");
        }
    } else if (pageRows != siteRows) {
        fuzz::Fail("a page without trusted attributes must give the two passes' rows");
    }

    if (text.size() <= kSurelyWithinLimits) {
        checkSitePatternRows(text, siteRows);
        checkMagnetRows(text, magnetRows);
    }
    return 0;
}
