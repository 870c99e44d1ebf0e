#include "ResultParsers.h"

#include "extract/DataTools.h"
#include "extract/StringHelper.h"
#include "results/ResultsTable.h"
#include "search/SourceCatalogue.h"

#include <QElapsedTimer>

#include <utility>

namespace sarnivo {

namespace {

// Titles may span lines; links are matched in any letter case.
const TRegExOptions kTitleOptions = roSingleLine;
const TRegExOptions kLinkOptions = roIgnoreCase;

// Removed from a site title in this order, each at its first occurrence.
const QString kThreeDots = QStringLiteral("...");
const QString kSiteTitleRemovals[] = {
    QStringLiteral("data-tools='{\"title\":\""),
    QStringLiteral("\",\"url"),
    kThreeDots,
};

// A site title ends before each of these, tried in this order: the names
// the download sites append to their page titles.
const QString kSiteTitleCutMarkers[] = {
    QStringLiteral("_"),
    QStringLiteral("(关注"),
    QStringLiteral("\u2013华为"), // en dash, not a hyphen
    QStringLiteral("一木禾"),
    QStringLiteral("免费下载"),
    QStringLiteral(" - 免费高速下载"),
    QStringLiteral(" - 城通网盘"),
};

const QString kHrefPrefix = QStringLiteral("href=\"");
const QString kAnchorEnd = QStringLiteral("</a>");
const QString kMagnetLinkCaption = QStringLiteral("磁力链接");

void removeFirst(QString& text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
}

bool keepEveryTitle(const QString&)
{
    return false;
}

QString wholeMatch(const QString& match)
{
    return match;
}

// What tells one kind of result page from the other.
struct PageRules
{
    QString titlePattern;
    QString linkPattern;
    QString (*titleOf)(const QString& match);
    bool (*skipTitle)(const QString& title);
    QString (*linkOf)(const QString& match);
};

PageRules siteRules()
{
    return {SiteTitlePattern(), SiteLinkPattern(), SiteTitleOf, keepEveryTitle, SiteLinkOf};
}

PageRules magnetRules()
{
    return {MagnetTitlePattern(), MagnetLinkPattern(), MagnetTitleOf, IsSkippedMagnetTitle,
            wholeMatch};
}

PageResults extract(const PageRules& rules, const QString& body)
{
    PageResults results;
    const QStringList titleMatches = GetRegexMatches(body, rules.titlePattern, kTitleOptions);
    for (const QString& match : titleMatches) {
        QString title = rules.titleOf(match);
        if (!rules.skipTitle(title))
            results.titles.append(std::move(title));
    }
    const QStringList linkMatches = GetRegexMatches(body, rules.linkPattern, kLinkOptions);
    for (const QString& match : linkMatches)
        results.links.append(rules.linkOf(match));
    return results;
}

// Both passes, the title pass over `firstRead`; the clock and the reset are
// the caller's, so that they come before that read.
int passes(const PageRules& rules, ResultsTable& table, QString firstRead,
           const BodyTextReader& readBody, const PendingEventsHook& processPending,
           const QElapsedTimer& clock)
{
    // Each pass lets go of its read once its matches are listed, so a big
    // page is held only once at a time.
    int appended = 0;
    const QStringList titleMatches = GetRegexMatches(std::exchange(firstRead, QString()),
                                                     rules.titlePattern, kTitleOptions);
    for (const QString& match : titleMatches) {
        if (processPending)
            processPending();
        const QString title = rules.titleOf(match);
        if (rules.skipTitle(title))
            continue;
        table.AppendResultTitle(title);
        ++appended;
        // The count names the title rows the table holds, also when a
        // nested parse has run while events were handled.
        table.ShowFoundCount(table.RowCount() - 1);
    }
    // A page without titles says so instead of keeping the last search's count.
    if (appended == 0)
        table.ShowFoundCount(table.RowCount() - 1);

    const QStringList linkMatches = GetRegexMatches(readBody(), rules.linkPattern,
                                                    kLinkOptions);
    int k = 0;
    for (const QString& match : linkMatches) {
        if (processPending)
            processPending();
        ++k;
        table.SetResultLink(k, rules.linkOf(match));
    }

    table.ShowElapsed(double(clock.elapsed()) / 1000.0);
    return appended;
}

int parse(const PageRules& rules, ResultsTable& table, const BodyTextReader& readBody,
          const PendingEventsHook& processPending)
{
    QElapsedTimer clock;
    clock.start();
    table.ResetResults();
    return passes(rules, table, readBody(), readBody, processPending, clock);
}

// The rows of a page whose data-tools attributes all describe results.
PageResults dataToolsRows(const QList<DataToolsResult>& results)
{
    PageResults rows;
    for (const DataToolsResult& result : results) {
        rows.titles.append(SiteTitleOfField(result.title));
        rows.links.append(result.url);
    }
    return rows;
}

} // namespace

QString SiteTitlePattern()
{
    return QStringLiteral("data-tools(.*?)url");
}

QString SiteLinkPattern()
{
    QString host = WebSearchHost();
    host.replace(QLatin1Char('.'), QLatin1String("\\."));
    // "A-z", not "A-Z": the class also takes "[\]^_`", and with them the
    // "_" that the engine's link tokens carry.
    return QStringLiteral("href=\"http:\\/\\/") + host
           + QStringLiteral("\\/link\\?url=[-0-9a-zA-z]+");
}

QString MagnetTitlePattern()
{
    return QStringLiteral("<a class=\"title\"(.*?)</a>");
}

QString MagnetLinkPattern()
{
    return QStringLiteral("magnet:\\?xt=urn:btih:\\w+");
}

QString SiteTitleOf(const QString& match)
{
    QString title = match;
    for (const QString& removal : kSiteTitleRemovals)
        removeFirst(title, removal);
    for (const QString& marker : kSiteTitleCutMarkers) {
        const qsizetype at = title.indexOf(marker);
        if (at >= 0)
            title.truncate(at);
    }
    return title;
}

QString SiteLinkOf(const QString& match)
{
    QString link = match;
    removeFirst(link, kHrefPrefix);
    return link;
}

QString MagnetTitleOf(const QString& match)
{
    const qsizetype tagEnd = match.indexOf(QLatin1Char('>'));
    const qsizetype anchorEnd = match.indexOf(kAnchorEnd);
    const qsizetype length = anchorEnd - tagEnd - 1;
    if (tagEnd < 0 || anchorEnd < 0 || length <= 0)
        return QString();
    return match.mid(tagEnd + 1, length);
}

bool IsSkippedMagnetTitle(const QString& title)
{
    return title == kMagnetLinkCaption;
}

QString SiteTitleOfField(const QString& field)
{
    // Plain text first, so that markup and references cannot hide a marker.
    QString title = PlainText(field);
    removeFirst(title, kThreeDots);
    for (const QString& marker : kSiteTitleCutMarkers) {
        const qsizetype at = title.indexOf(marker);
        if (at >= 0)
            title.truncate(at);
    }
    return title.trimmed();
}

PageResults ExtractSiteResults(const QString& body)
{
    return extract(siteRules(), body);
}

PageResults ExtractMagnetResults(const QString& body)
{
    return extract(magnetRules(), body);
}

PageResults ExtractSitePage(const QString& body)
{
    if (const auto results = ReadDataToolsResults(body))
        return dataToolsRows(*results);
    return ExtractSiteResults(body);
}

int ParseSiteResults(ResultsTable& table, const BodyTextReader& readBody,
                     const PendingEventsHook& processPending)
{
    return parse(siteRules(), table, readBody, processPending);
}

int ParseMagnetResults(ResultsTable& table, const BodyTextReader& readBody,
                       const PendingEventsHook& processPending)
{
    return parse(magnetRules(), table, readBody, processPending);
}

int ParseSitePage(ResultsTable& table, const BodyTextReader& readBody,
                  const PendingEventsHook& processPending)
{
    QElapsedTimer clock;
    clock.start();
    table.ResetResults();
    QString body = readBody();
    const auto results = ReadDataToolsResults(body);
    if (!results)
        return passes(siteRules(), table, std::move(body), readBody, processPending, clock);
    body.clear();

    // Title and link of a row come from the same attribute, so both passes
    // take them from this one read.
    const PageResults rows = dataToolsRows(*results);
    for (const QString& title : rows.titles) {
        if (processPending)
            processPending();
        table.AppendResultTitle(title);
        table.ShowFoundCount(table.RowCount() - 1);
    }
    int k = 0;
    for (const QString& link : rows.links) {
        if (processPending)
            processPending();
        ++k;
        table.SetResultLink(k, link);
    }
    table.ShowElapsed(double(clock.elapsed()) / 1000.0);
    return int(rows.titles.size());
}

} // namespace sarnivo
