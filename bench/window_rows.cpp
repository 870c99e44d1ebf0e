// Times the real window on a long result page: from the Enter key to the
// page's arrival, from its arrival to every row in the list and painted, and
// how fast a newer search's page takes the place of an older one, and how
// long the window leaves input waiting while an engine reads a hostile page
// (120 result blocks nested around 4 million <br>). Pages come
// from a server on 127.0.0.1 that the page loader reaches as its HTTP proxy.
// Run through bench/window_rows.sh.
#include "MainWindow.h"
#include "SarnivoApplication.h"
#include "TestHttpServer.h"
#include "search/PageLoader.h"
#include "search/Search.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

namespace {

// A web search result page of `rows` results as the engine marks them up.
QByteArray sitePage(int rows, const QString& titleWord)
{
    QByteArray html = "<html><head><title>results</title></head><body>\n";
    for (int k = 1; k <= rows; ++k) {
        const QByteArray link = "http://www.baidu.com/link?url=r" + QByteArray::number(k);
        const QByteArray title = (titleWord + u' ' + QString::number(k)).toUtf8();
        html += "<div class=\"result\" data-tools='{\"title\":\"" + title + "\",\"url\":\"" + link
                + "\"}'><a href=\"" + link + "\">" + title + "</a></div>\n";
    }
    return html + "</body></html>\n";
}

// Sogou's result blocks: `rows` of them closed in turn, or 120 nested in each
// other around 4 million empty elements, 16 MiB in all.
QByteArray sogouPage(int rows, bool nested)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>x</title>"
                      "</head><body><div id=\"main\">";
    const auto block = [](int i) {
        return "<div class=\"vrwrap\"><h3 class=\"vr-title\"><a href=\"/link?url="
               + QByteArray::number(i) + "\">title " + QByteArray::number(i) + "</a></h3>";
    };
    if (!nested) {
        for (int i = 1; i <= rows; ++i)
            html += block(i) + "</div>";
        return html + "</div></body></html>";
    }
    for (int i = 0; i < 120; ++i)
        html += block(i);
    QByteArray end;
    for (int i = 0; i < 120; ++i)
        end += "</div>";
    end += "</div></body></html>";
    const qsizetype fill = (16 * 1024 * 1024 - html.size() - end.size()) / 4;
    html.reserve(16 * 1024 * 1024);
    for (qsizetype i = 0; i < fill; ++i)
        html += "<br>";
    return html + end;
}

double ms(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done` or `timeoutMs`; false on a timeout.
template <typename Done>
bool waitFor(Done done, int timeoutMs = 60'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString countsText(const QList<int>& counts)
{
    QStringList texts;
    for (int n : counts)
        texts << u"%1 rows"_s.arg(n);
    return texts.join(u", "_s);
}

void search(QLineEdit* keywordEdit, const QString& keyword)
{
    keywordEdit->selectAll();
    QTest::keyClicks(keywordEdit, keyword);
    QTest::keyClick(keywordEdit, Qt::Key_Return);
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 20'000;
    SarnivoApplication app(argc, argv);

    const QByteArray longPage = sitePage(rows, u"long"_s);
    const QByteArray shortPage = sitePage(5, u"short"_s);
    int slowPageDelayMs = 0;
    const QByteArray hostileSogouPage = sogouPage(0, true);
    const QByteArray shortSogouPage = sogouPage(5, false);
    TestHttpServer server([&](const HttpRequest& request, HttpResponse& response) {
        const bool wantsLong = request.target.contains("long");
        const QByteArray& page = request.target.contains("hostile")       ? hostileSogouPage
                                 : request.target.contains("sogou-newer") ? shortSogouPage
                                 : wantsLong                              ? longPage
                                                                          : shortPage;
        response = HttpResponse::html(page, "text/html; charset=utf-8");
        if (wantsLong)
            response.delayMs = slowPageDelayMs;
    });
    qputenv("http_proxy", server.url().toEncoded());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    // A folder of its own: Baidu asked at plain http, which the loopback
    // proxy serves, and no rest left from an earlier run.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 2;
    QFile config(u"Config.ini"_s);
    if (!config.open(QIODevice::WriteOnly)
        || config.write("[Engines]\nbaidu=http://www.baidu.com\n") < 0)
        return 2;
    config.close();
    // Rests, share answers and searches stay in the folder too.
    qputenv("XDG_STATE_HOME", folder.path().toUtf8());
    qputenv("XDG_CACHE_HOME", folder.path().toUtf8());
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());

    MainWindow window;
    window.setLinkOpener([](const QUrl&) {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    auto* keywordEdit = window.findChild<QLineEdit*>(u"keywordEdit"_s);
    auto* list = window.findChild<QAbstractItemView*>(u"resultsView"_s);
    auto* loader = window.findChild<PageLoader*>(u"pageLoader"_s);
    auto* searching = window.findChild<Search*>(u"search"_s);
    if (!keywordEdit || !list || !loader || !searching)
        return 2;

    // Connected after the window's own handlers, so these run once it has
    // handled the same signal.
    QElapsedTimer clock;
    double arrivedMs = -1;
    double rowsMs = -1;
    QList<int> shownCounts;
    // The page has arrived when its reply ends, before the loader hands it on.
    auto* network = window.findChild<QNetworkAccessManager*>();
    if (!network)
        return 2;
    QObject::connect(network, &QNetworkAccessManager::finished, [&] {
        if (arrivedMs < 0)
            arrivedMs = ms(clock);
    });
    QObject::connect(searching, &Search::resultsReady, [&] {
        rowsMs = ms(clock);
        shownCounts.append(list->model()->rowCount());
    });

    std::printf("Window with a page of %d results (%.1f MiB), offscreen, loopback proxy\n", rows,
                double(longPage.size()) / 1048576.0);

    // 1. One long page: Enter to arrival to rows shown and painted.
    for (int run = 1; run <= 3; ++run) {
        arrivedMs = rowsMs = -1;
        shownCounts.clear();
        clock.start();
        search(keywordEdit, u"long%1"_s.arg(run));
        if (!waitFor([&] { return rowsMs >= 0; }))
            return 1;
        // Idle: the list painted with its rows and the event queue drained.
        list->viewport()->repaint();
        bool idle = false;
        QTimer::singleShot(0, [&] { idle = true; });
        waitFor([&] { return idle; });
        const double idleMs = ms(clock);
        // Scrolled a row at a time: the range plus one page is every row.
        const int scrollRows =
            list->verticalScrollBar()->maximum() + list->verticalScrollBar()->pageStep();
        std::printf("  run %d: Enter -> page arrived %7.1f ms; arrived -> %d rows in the list "
                    "%6.1f ms; arrived -> idle %6.1f ms; Enter -> idle %7.1f ms "
                    "(scroll range covers %d rows)\n",
                    run, arrivedMs, shownCounts.value(0), rowsMs - arrivedMs, idleMs - arrivedMs,
                    idleMs, scrollRows);
    }

    // 2. A newer search while an older one's long page is still on its way:
    // the newer page shows at once and the older one never does.
    slowPageDelayMs = 300;
    shownCounts.clear();
    rowsMs = -1;
    clock.start();
    search(keywordEdit, u"long-older"_s);
    waitFor([&] { return ms(clock) > 100; });
    const double newerAt = ms(clock);
    search(keywordEdit, u"newer"_s);
    if (!waitFor([&] { return rowsMs >= 0; }))
        return 1;
    const double newerShownMs = rowsMs - newerAt;
    // Long enough for the older page to arrive and be parsed, were it kept.
    waitFor([] { return false; }, 2000);
    std::printf("  newer search 100 ms after an older one (whose page takes 300 ms): newer rows "
                "shown %.1f ms after its Enter; results shown: %s; list holds %d rows\n",
                newerShownMs, qPrintable(countsText(shownCounts)), list->model()->rowCount());
    const bool replacedAtOnce = shownCounts == QList<int>{5} && list->model()->rowCount() == 5;
    std::printf("  the older page %s\n", replacedAtOnce ? "never showed" : "SHOWED");
    if (!replacedAtOnce)
        return 1;

    // 3. Sogou first, a hostile page, and a newer search typed while it is
    // read: the longest the window's thread went without handling an event.
    window.close();
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || config.write("[Engines]\nOrder=sogou\nsogou=http://www.sogou.com\n") < 0)
        return 2;
    config.close();
    MainWindow sogouFirst;
    sogouFirst.setLinkOpener([](const QUrl&) {});
    sogouFirst.show();
    if (!QTest::qWaitForWindowExposed(&sogouFirst))
        return 2;
    keywordEdit = sogouFirst.findChild<QLineEdit*>(u"keywordEdit"_s);
    list = sogouFirst.findChild<QAbstractItemView*>(u"resultsView"_s);
    searching = sogouFirst.findChild<Search*>(u"search"_s);
    network = sogouFirst.findChild<QNetworkAccessManager*>();
    if (!keywordEdit || !list || !searching || !network)
        return 2;
    double hostileArrivedMs = -1;
    QObject::connect(network, &QNetworkAccessManager::finished, [&] {
        if (hostileArrivedMs < 0)
            hostileArrivedMs = ms(clock);
    });
    double newerTypedAt = -1;
    double hostileRowsMs = -1;
    double newerRowsMs = -1;
    QObject::connect(searching, &Search::resultsReady,
                     [&] { (newerTypedAt < 0 ? hostileRowsMs : newerRowsMs) = ms(clock); });
    QElapsedTimer sinceTick;
    double longestGapMs = 0;
    double longestGapEndMs = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid() && ms(sinceTick) > longestGapMs) {
            longestGapMs = ms(sinceTick);
            longestGapEndMs = ms(clock);
        }
        sinceTick.start();
    });
    clock.start();
    ticker.start();
    search(keywordEdit, u"hostile"_s);
    if (!waitFor([&] { return hostileArrivedMs >= 0; }))
        return 1;
    // The page is being read now; 100 ms later the user searches again.
    waitFor([&] { return ms(clock) > hostileArrivedMs + 100; });
    newerTypedAt = ms(clock);
    search(keywordEdit, u"sogou-newer"_s);
    if (!waitFor([&] { return newerRowsMs >= 0; }))
        return 1;
    const double newerShown = newerRowsMs - newerTypedAt;
    // Time for the hostile page's read to end, were its rows to show.
    waitFor([] { return false; }, 12'000);
    ticker.stop();
    const int shownRows = list->model()->rowCount();
    std::printf("  Sogou, a 16 MiB page of 120 nested result blocks: page arrived %.1f ms after "
                "Enter; a newer search typed 100 ms after that showed its %d rows %.1f ms after "
                "its Enter; the hostile page's rows %s; the window's thread went at most %.1f ms "
                "without an event (ending %.1f ms after Enter) over %.1f s\n",
                hostileArrivedMs, shownRows, newerShown,
                hostileRowsMs < 0 ? "never showed" : "SHOWED first", longestGapMs, longestGapEndMs,
                ms(clock) / 1000.0);
    return shownRows == 5 && hostileRowsMs < 0 ? 0 : 1;
}
