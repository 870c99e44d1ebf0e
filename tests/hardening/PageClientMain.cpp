// Helper of tst_hostileservers: loads one address with the page loader, as a
// search does, parses the page as a web search result page into a results
// table and prints what happened:
//   status<TAB>ok | <the loader's reason>
//   rows<TAB><titles appended>
// Usage: sarnivo-page-client ADDRESS IDLE_MS TOTAL_MS
#include "extract/ResultParsers.h"
#include "results/ResultsTable.h"
#include "search/PageLoader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 64;
    QNetworkAccessManager network;
    sarnivo::PageLoader loader(&network);
    loader.SetTimeouts(std::atoi(argv[2]), std::atoi(argv[3]));
    sarnivo::ResultsTable table;

    QObject::connect(&loader, &sarnivo::PageLoader::DocumentComplete, &app, [&] {
        const int rows = sarnivo::ParseSiteResults(table, [&] { return loader.BodyText(); });
        const QString reason = loader.FailureReason();
        std::printf("status\t%s\nrows\t%d\n",
                    reason.isEmpty() ? "ok" : reason.toUtf8().constData(), rows);
        std::fflush(stdout);
        app.quit();
    });
    loader.Navigate(QString::fromLocal8Bit(argv[1]));
    return app.exec();
}
