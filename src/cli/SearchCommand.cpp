#include "SearchCommand.h"

#include "ShareCheck.h"

#include "search/PageLoader.h"
#include "search/Search.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace sarnivo {

QString BuiltInEngineId()
{
    for (const SearchEngine& engine : SearchEngines()) {
        if (engine.builtInBaidu)
            return engine.id;
    }
    return QString();
}

void AddShareStates(PrintedRows& rows)
{
    const auto checkedLink = [](const PrintedRow& row) {
        return row.target.isEmpty() ? row.link : row.target;
    };
    QStringList links;
    for (const PrintedRow& row : std::as_const(rows)) {
        if (!row.link.isEmpty())
            links.append(checkedLink(row));
    }
    if (links.isEmpty())
        return;
    const QHash<QString, ShareVerdict> verdicts = CheckShareLinks(links, ConfiguredShareService());
    for (PrintedRow& row : rows) {
        if (row.link.isEmpty())
            continue;
        const auto verdict = verdicts.constFind(checkedLink(row));
        const ShareState state = verdict == verdicts.cend() ? ShareState::Unknown : verdict->state;
        row.share = state == ShareState::Unsupported ? QString() : ShareStateWord(state);
    }
}

int RunSearch(const SearchSource& source, const QString& keywordText, RowFormat format,
              QTextStream& out, QTextStream& errors, bool checkLinks)
{
    QNetworkAccessManager network;
    PageLoader loader(&network);
    Search search(loader);

    // The loader always ends its load (its time limits see to that), and
    // with one request exactly one of the three outcomes follows.
    QEventLoop loop;
    SearchResults results;
    double elapsedSeconds = -1;
    QString failureReason;
    QUrl blockedAddress;
    QObject::connect(&search, &Search::resultsReady, &loop,
                     [&](const SearchRequest&, const SearchResults& rows, double seconds) {
                         results = rows;
                         elapsedSeconds = seconds;
                         loop.quit();
                     });
    QObject::connect(&search, &Search::searchFailed, &loop,
                     [&](const SearchRequest&, const QString& reason) {
                         failureReason = reason;
                         loop.quit();
                     });
    QObject::connect(&search, &Search::searchBlocked, &loop,
                     [&](const SearchRequest&, const QUrl& address) {
                         blockedAddress = address;
                         loop.quit();
                     });
    if (search.start(SearchRequest{source, keywordText}) == 0)
        return 2;
    loop.exec();

    PrintOptions options;
    options.format = format;
    options.elapsedSeconds = elapsedSeconds;
    options.shares = checkLinks;
    if (source.kind == SourceKind::SiteSearch)
        options.engine = BuiltInEngineId();
    PrintedRows rows = PrintedRowsOf(SearchResults(results));
    if (checkLinks)
        AddShareStates(rows);
    if (format == RowFormat::Json || !rows.isEmpty())
        PrintRows(out, rows, options);
    // The rows first, then what went wrong, when both go to one terminal.
    out.flush();
    if (!blockedAddress.isEmpty()) {
        errors << "sarnivo-cli: " << SearchBlockedMessage() << '\n'
               << "sarnivo-cli: " << blockedAddress.toString(QUrl::FullyEncoded) << '\n';
        return kSearchBlockedStatus;
    }
    if (!failureReason.isEmpty()) {
        errors << "sarnivo-cli: " << failureReason << '\n';
        return kSearchFailedStatus;
    }
    return 0;
}

} // namespace sarnivo
