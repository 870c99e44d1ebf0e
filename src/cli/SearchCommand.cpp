#include "SearchCommand.h"

#include "search/PageLoader.h"
#include "search/Search.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace sarnivo {

int RunSearch(const SearchSource& source, const QString& keywordText, RowFormat format,
              QTextStream& out, QTextStream& errors)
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

    if (format == RowFormat::Json || !results.isEmpty())
        PrintRows(out, results, elapsedSeconds, format);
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
