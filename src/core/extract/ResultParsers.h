#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace sarnivo {

class ResultsTable;

// Reads the loaded page's body text; called anew for each pass.
using BodyTextReader = std::function<QString()>;
// Lets the window handle its pending events; empty means nothing to do.
using PendingEventsHook = std::function<void()>;

// Title and link patterns of the two kinds of result page. Titles match with
// {roSingleLine}, links with {roIgnoreCase}.
QString SiteTitlePattern();
QString SiteLinkPattern();
QString MagnetTitlePattern();
QString MagnetLinkPattern();

// One match of the site title pattern, cleaned: the JSON wrapping and the
// first "..." removed, then cut before each site-name marker.
QString SiteTitleOf(const QString& match);
// One match of the site link pattern without its leading href=".
QString SiteLinkOf(const QString& match);
// The text between the first ">" and the first "</a>" of a magnet title
// match, markup kept; empty when the ">" is the one of the "</a>".
QString MagnetTitleOf(const QString& match);
// The magnet site lists its "磁力链接" anchors with the titles; they are no result.
bool IsSkippedMagnetTitle(const QString& title);
// The title field of a result's data-tools object as the row shows it:
// plain text (no markup, no character references), without its first "..."
// and cut before each site-name marker, no blanks at either end.
QString SiteTitleOfField(const QString& field);

// What a page yields: titles in page order, links in page order. The table
// pairs them only by that order.
struct PageResults
{
    QStringList titles;
    QStringList links;
};

// Both pattern passes over one page, by the page's kind.
PageResults ExtractSiteResults(const QString& body);
PageResults ExtractMagnetResults(const QString& body);
// A web search page's rows: from its data-tools attributes when each of them
// describes a result (title and link belong together), else the two
// pattern passes.
PageResults ExtractSitePage(const QString& body);

// Rebuild the table from a loaded page: reset, one row per title, numbers
// and links into rows 1, 2, 3..., the found count and the time both passes
// took. Returns the number of titles appended. Web search pages come
// through ParseSitePage, which keeps ParseSiteResults for the pages whose
// data-tools attributes cannot be trusted.
int ParseSiteResults(ResultsTable& table, const BodyTextReader& readBody,
                     const PendingEventsHook& processPending = {});
int ParseMagnetResults(ResultsTable& table, const BodyTextReader& readBody,
                       const PendingEventsHook& processPending = {});
// The web search page as the program reads it. Its first read decides:
// when every data-tools attribute describes a result, the rows are those
// results, each title with its own link, all from that one read; otherwise
// ParseSiteResults' two passes run, the title pass over that first read.
int ParseSitePage(ResultsTable& table, const BodyTextReader& readBody,
                  const PendingEventsHook& processPending = {});

} // namespace sarnivo
