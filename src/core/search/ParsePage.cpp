#include "ParsePage.h"

#include "extract/BodySource.h"
#include "extract/Charset.h"
#include "extract/ResultParsers.h"
#include "results/ResultsTable.h"

#include <QElapsedTimer>

namespace sarnivo {

SearchResults ParsePage(SourceKind kind, const LoadedPage& page)
{
    // One decoding: a valid UTF-8 page is read in place, any other is
    // converted once; the rows copy out only their own fields.
    const Utf8Page text = PageUtf8(page.body, page.contentType);
    const QByteArrayView body = BodySource(text.text);
    return kind == SourceKind::MagnetSearch ? MagnetRows(body) : SiteRows(body);
}

// ---- the table-writing parse of the old search cycle -----------------------

namespace {

int fillTable(ResultsTable& table, const BodyTextReader& readBody,
              const PendingEventsHook& processPending, SearchResults (*rowsOf)(QByteArrayView))
{
    QElapsedTimer clock;
    clock.start();
    table.ResetResults();
    const SearchResults rows = rowsOf(Utf8Of(readBody()));
    for (const SearchResult& row : rows) {
        if (processPending)
            processPending();
        table.AppendResultTitle(row.title);
    }
    // A page without titles says so instead of keeping the last search's count.
    table.ShowFoundCount(table.RowCount() - 1);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (!rows.at(k).link.isEmpty())
            table.SetResultLink(int(k + 1), rows.at(k).link);
    }
    table.ShowElapsed(double(clock.elapsed()) / 1000.0);
    return int(rows.size());
}

} // namespace

int ParseSiteResults(ResultsTable& table, const BodyTextReader& readBody,
                     const PendingEventsHook& processPending)
{
    return fillTable(table, readBody, processPending, SitePatternRows);
}

int ParseMagnetResults(ResultsTable& table, const BodyTextReader& readBody,
                       const PendingEventsHook& processPending)
{
    return fillTable(table, readBody, processPending, MagnetRows);
}

int ParseSitePage(ResultsTable& table, const BodyTextReader& readBody,
                  const PendingEventsHook& processPending)
{
    return fillTable(table, readBody, processPending, SiteRows);
}

} // namespace sarnivo
