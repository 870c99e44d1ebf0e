/*
 * Drives a SearchCycle built in this process on a PageLoader, a ResultsTable and a fixed
 * SearchInputs, with every request routed through http_proxy to one TestHttpServer kept for the
 * whole run. init builds fresh cycle objects and a default handler before each test. cleanup
 * destroys them dependents first, while the server and its request log persist, so tests read
 * requests by count or by last entry. The tests check which address is requested, which parser
 * reads the completed page, that superseded and mid-parse completions yield a single finish, and
 * how failed loads and verification pages are reported through SearchFinished and the table.
 */
#include "TestHttpServer.h"

#include "results/ResultsTable.h"
#include "search/PageLoader.h"
#include "search/SearchCycle.h"
#include "search/SourceCatalogue.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

namespace {

// Upper bound for each wait on a signal or a request.
constexpr int kWaitMs = 20'000;

const QString kSiteCaption = u"百度网盘"_s;

// SearchInputs whose keyword and caption the tests set directly before each StartSearch; the
// caption starts as the site source.
class Inputs : public SearchInputs
{
public:
    QString keyword;
    QString caption = kSiteCaption;

    QString KeywordText() const override { return keyword; }
    QString SelectedCaption() const override { return caption; }
};

// A result page that both parsers can read, each finding its own titles:
// web search results named "site <tag><n>", magnet entries "magnet <tag><n>".
QByteArray resultPage(const QByteArray& tag, int count)
{
    // Tag and number are joined with no space: tag "win7" and count 3 give site titles "site
    // win71" to "site win73", matching expectedTitles(u"site"_s, u"win7"_s, 3).
    QByteArray body = "<html><head><title>x</title></head><body>\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<div data-tools='{\"title\":\"site " + tag + n
                + "\",\"url\":\"x\"}'><a href=\"http://www.baidu.com/link?url=" + tag + n + "\">"
                + "</a></div>\n<a class=\"title\" href=\"/d/" + n + "\">magnet " + tag + n
                + "</a> magnet:?xt=urn:btih:" + tag + n + "\n";
    }
    return body + "</body></html>";
}

QStringList titles(const ResultsTable& table)
{
    QStringList list;
    // Starts at row 1, so row 0 is never listed; a table whose RowCount is 1 gives an empty list.
    for (int row = 1; row < table.RowCount(); ++row)
        list.append(table.CellText(ResultsTable::kTitleColumn, row));
    return list;
}

QStringList expectedTitles(const QString& kind, const QString& tag, int count)
{
    QStringList list;
    // Produces kind, a space, then tag and number joined, the same shape that resultPage writes.
    for (int i = 1; i <= count; ++i)
        list.append(kind + u' ' + tag + QString::number(i));
    return list;
}

// The keyword of a request as the search engine or the magnet site gets it.
QByteArray keywordOf(const HttpRequest& request)
{
    const QByteArray& target = request.target;
    // Magnet addresses carry the keyword as the path segment after /list/, so /list/win7/1 gives
    // win7.
    if (target.contains("/list/"))
        return target.mid(target.indexOf("/list/") + 6).split('/').value(0);
    // Search addresses carry it between word= and the next +, so s?word=win7+site:... gives win7.
    const qsizetype at = target.indexOf("word=") + 5;
    return target.mid(at, target.indexOf('+', at) - at);
}

QByteArray readData(const char* name)
{
    QFile file(QStringLiteral(SARNIVO_TEST_DATA_DIR "/") + QLatin1String(name));
    // A missing file aborts the whole run rather than failing one test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read test data %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

class TestSearchCycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void search_requestsAndParsesByTheSelectedKind_data();
    void search_requestsAndParsesByTheSelectedKind();
    void blankKeyword_changesNothing_data();
    void blankKeyword_changesNothing();
    void parser_followsTheCaptionSelectedAtCompletion();
    void secondSearch_onlyItsRowsStand();
    void completionDuringAParse_isParsedAfterIt();
    void failedLoad_isParsedAndReported_data();
    void failedLoad_isParsedAndReported();
    void verificationPage_emptiesTheTableAndIsReported_data();
    void verificationPage_emptiesTheTableAndIsReported();

private:
    // Every page of these tests comes from this server, which poses as the
    // proxy for the search engine and the magnet site.
    std::unique_ptr<TestHttpServer> m_proxy;

    // Rebuilt by init for each test, so no loader, table or cycle state carries over between
    // tests.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<PageLoader> m_loader;
    std::unique_ptr<ResultsTable> m_table;
    std::unique_ptr<Inputs> m_inputs;
    std::unique_ptr<SearchCycle> m_cycle;
};

void TestSearchCycle::initTestCase()
{
    // Created once; its request log grows across all tests.
    m_proxy = std::make_unique<TestHttpServer>();
    // Removes the other proxy variables and points http_proxy at the server before init creates
    // any QNetworkAccessManager, so the loader's requests reach m_proxy.
    for (const char* name : {"https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(m_proxy->port()));
}

void TestSearchCycle::cleanupTestCase()
{
    qunsetenv("http_proxy");
}

void TestSearchCycle::init()
{
    // Unless a test says otherwise: three results named after the keyword.
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html(resultPage(keywordOf(request), 3), "text/html; charset=utf-8");
    });
    m_network = std::make_unique<QNetworkAccessManager>();
    m_loader = std::make_unique<PageLoader>(m_network.get());
    m_table = std::make_unique<ResultsTable>();
    m_inputs = std::make_unique<Inputs>();
    // The cycle takes the loader, table and inputs by reference, so those must outlive it.
    m_cycle = std::make_unique<SearchCycle>(*m_loader, *m_table, *m_inputs);
}

void TestSearchCycle::cleanup()
{
    // Destroys in reverse order of creation: the cycle first, as it refers to the loader, table
    // and inputs, and the network manager last, after the loader built on it.
    m_cycle.reset();
    m_inputs.reset();
    m_table.reset();
    m_loader.reset();
    m_network.reset();
}

void TestSearchCycle::search_requestsAndParsesByTheSelectedKind_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kind");

    // Expected address: the trimmed keyword, then the caption's site filter and fixed paging
    // parameters.
    QTest::newRow("site") << kSiteCaption
                          << u"http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0"_s
                          << u"site"_s;
    QTest::newRow("another site")
        << u"ZOL软件"_s << u"http://www.baidu.com/s?word=win7+site:xiazai.zol.com.cn&rn=100&lm=0&ct=0"_s
        << u"site"_s;
    // For the magnet source the keyword becomes a path segment.
    QTest::newRow("magnet") << MagnetCaption() << u"http://www.cilimao.info/list/win7/1"_s << u"magnet"_s;
}

void TestSearchCycle::search_requestsAndParsesByTheSelectedKind()
{
    QFETCH(QString, caption);
    QFETCH(QString, address);
    QFETCH(QString, kind);

    m_inputs->caption = caption;
    // The expected addresses show this surrounding whitespace trimmed away.
    m_inputs->keyword = u" \twin7\r\n"_s;
    QSignalSpy started(m_cycle.get(), &SearchCycle::SearchStarted);
    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);

    m_cycle->StartSearch();
    // SearchStarted is emitted synchronously inside StartSearch with the requested address, and
    // the loader is already busy by then.
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toString(), address);
    QVERIFY(m_loader->Busy());
    QVERIFY(finished.wait(kWaitMs));

    QCOMPARE(finished.count(), 1);
    // An empty string in SearchFinished means success; the failing cases carry a reason.
    QCOMPARE(finished.first().first().toString(), QString());
    QCOMPARE(m_proxy->requests().last().target, address.toLatin1());
    // The parser follows the kind: the same page yields site titles for site captions and magnet
    // titles for the magnet caption.
    QCOMPARE(titles(*m_table), expectedTitles(kind, u"win7"_s, 3));
    QCOMPARE(m_table->PanelText(ResultsTable::kFoundPanel), FoundCountText(3));
    QVERIFY(!m_table->PanelText(ResultsTable::kElapsedPanel).isEmpty());
}

void TestSearchCycle::blankKeyword_changesNothing_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("site") << kSiteCaption;
    QTest::newRow("magnet") << MagnetCaption();
}

void TestSearchCycle::blankKeyword_changesNothing()
{
    QFETCH(QString, caption);

    // Seeds one earlier row and a found count, so that any reset by a blank search would show.
    m_table->ResetResults();
    m_table->AppendResultTitle(u"earlier"_s);
    m_table->ShowFoundCount(1);
    m_inputs->caption = caption;
    m_inputs->keyword = u" \t\r\n "_s;
    QSignalSpy started(m_cycle.get(), &SearchCycle::SearchStarted);
    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);
    const qsizetype requestsBefore = m_proxy->requests().size();

    // All three entry points must ignore a blank keyword.
    m_cycle->StartSearch();
    m_cycle->SearchBySite();
    m_cycle->SearchMagnet();
    QVERIFY(!m_loader->Busy());
    // Lets any queued work run before checking that nothing was started, finished or requested.
    QCoreApplication::processEvents();

    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_proxy->requests().size(), requestsBefore);
    QCOMPARE(titles(*m_table), QStringList{u"earlier"_s});
    QCOMPARE(m_table->PanelText(ResultsTable::kFoundPanel), FoundCountText(1));
}

void TestSearchCycle::parser_followsTheCaptionSelectedAtCompletion()
{
    m_inputs->keyword = u"win7"_s;
    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);
    m_cycle->StartSearch(); // a site search...

    // ...whose page completes after the magnet source was selected with a
    // blank keyword box, which requests nothing.
    m_inputs->caption = MagnetCaption();
    // The second StartSearch requests nothing because the keyword is blank, so the site page still
    // in flight completes while the magnet caption is selected.
    m_inputs->keyword.clear();
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));

    // The last request is still the site search, yet the titles come from the magnet parser.
    QVERIFY(m_proxy->requests().last().target.startsWith("http://www.baidu.com/s?word=win7"));
    QCOMPARE(titles(*m_table), expectedTitles(u"magnet"_s, u"win7"_s, 3));
}

void TestSearchCycle::secondSearch_onlyItsRowsStand()
{
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        const QByteArray keyword = keywordOf(request);
        // The first keyword gets five results and a 300 ms delay, the second gets two, so the rows
        // show which page was parsed.
        out = HttpResponse::html(resultPage(keyword, keyword == "first" ? 5 : 2));
        if (keyword == "first")
            out.delayMs = 300;
    });
    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);

    m_inputs->keyword = u"first"_s;
    m_cycle->StartSearch();
    // Waits until the server holds the first request, so the second search starts while the first
    // is really in flight.
    QTRY_VERIFY_WITH_TIMEOUT(!m_proxy->requests().isEmpty()
                                 && keywordOf(m_proxy->requests().last()) == "first",
                             kWaitMs);
    m_inputs->keyword = u"second"_s;
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(titles(*m_table), expectedTitles(u"site"_s, u"second"_s, 2));

    // Well past the first page's answer: it is never parsed.
    QTest::qWait(600);
    // Still one SearchFinished after the delayed first answer would have arrived: the superseded
    // page produced no finish and no rows.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(titles(*m_table), expectedTitles(u"site"_s, u"second"_s, 2));
    QCOMPARE(m_table->PanelText(ResultsTable::kFoundPanel), FoundCountText(2));
}

void TestSearchCycle::completionDuringAParse_isParsedAfterIt()
{
    // The window lets events run inside a parse. Here the first parse's
    // first match starts another search and runs the event loop until that
    // page has completed, so its notification arrives mid-parse.
    bool searchedAgain = false;
    bool completedMidParse = false;
    // The hook acts only once: searchedAgain stops the nested StartSearch from repeating on later
    // matches.
    m_cycle->SetPendingEventsHook([&] {
        if (searchedAgain)
            return;
        searchedAgain = true;
        m_inputs->keyword = u"second"_s;
        m_cycle->StartSearch();
        // The spy is made after the nested StartSearch, so it catches the second page's
        // DocumentComplete.
        QSignalSpy completed(m_loader.get(), &PageLoader::DocumentComplete);
        completedMidParse = completed.wait(kWaitMs);
    });
    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);

    m_inputs->keyword = u"first"_s;
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));

    // The page completed inside the first parse, yet only one SearchFinished came for both
    // searches.
    QVERIFY(completedMidParse);
    QCOMPARE(finished.count(), 1);
    // The second keyword's three default rows stand, so its page was parsed after the interrupted
    // parse and replaced its rows.
    QCOMPARE(titles(*m_table), expectedTitles(u"site"_s, u"second"_s, 3));
    QCOMPARE(m_table->PanelText(ResultsTable::kFoundPanel), FoundCountText(3));
    // No parse is left running once finished has been emitted.
    QVERIFY(!m_cycle->Parsing());
}

void TestSearchCycle::failedLoad_isParsedAndReported_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("failureReason");
    QTest::addColumn<QStringList>("rows");

    // A 404 whose body still holds two results.
    HttpResponse notFound = HttpResponse::html(resultPage("gone", 2));
    notFound.status = 404;
    QTest::newRow("error page with results") << notFound << u"HTTP 404"_s
                                             << expectedTitles(u"site"_s, u"gone"_s, 2);
    // A response with hangUp set, for which no page arrives; it is reported with the same reason
    // as the command test's unreachable proxy.
    HttpResponse hangUp;
    hangUp.hangUp = true;
    QTest::newRow("no page at all") << hangUp << u"无法连接服务器"_s << QStringList();
}

void TestSearchCycle::failedLoad_isParsedAndReported()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, failureReason);
    QFETCH(QStringList, rows);

    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);
    m_inputs->keyword = u"win7"_s;
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));
    // A successful first search leaves three rows, so any replacement or clearing by the failing
    // search shows.
    QCOMPARE(titles(*m_table).size(), 3);

    // The next search fails: its page, if there is one, replaces the rows.
    m_proxy->setHandler([response](const HttpRequest&, HttpResponse& out) { out = response; });
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.last().first().toString(), failureReason);
    QCOMPARE(titles(*m_table), rows);
    // The found panel counts the rows the failing page yielded: 2 for the 404 page, 0 when there
    // is no page.
    QCOMPARE(m_table->PanelText(ResultsTable::kFoundPanel), FoundCountText(int(rows.size())));
}

void TestSearchCycle::verificationPage_emptiesTheTableAndIsReported_data()
{
    QTest::addColumn<QByteArray>("redirect"); // where the search address sends us, if anywhere
    QTest::addColumn<QByteArray>("page");     // what the last address serves
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("blocked");

    // In the first row the recorded check page is served straight for the search address.
    const QByteArray checkPage = readData("baidu-security-verify-2020-06.html");
    const QByteArray plainPage = "<html><body>请稍候</body></html>";
    QTest::newRow("the engine's check page") << QByteArray() << checkPage << u"win7"_s << true;
    // Redirect rows serve a plain page at the target, so only the redirect address can mark them
    // blocked.
    QTest::newRow("redirect to the verification host")
        << "http://wappass.baidu.com/static/captcha/tuxing.html?&ak=c27bbc89afca0463650ac9bde68"
           "ebe06&backurl=http%3A%2F%2Fwww.baidu.com%2Fs%3Fwd%3Dwin7"_ba
        << plainPage << u"win7"_s << true;
    QTest::newRow("redirect to a captcha address")
        << "http://www.baidu.com/captcha/check?from=s"_ba << plainPage << u"win7"_s << true;
    // A normal results page whose title reads like the check page must not count as blocked.
    QTest::newRow("a results page titled with the same words")
        << QByteArray()
        << "<html><head><title>百度安全验证_百度搜索</title></head>" + resultPage("win7", 2)
        << u"win7"_s << false;
    // A redirect that stays on the engine's search path is not blocked either, even with captcha
    // in the query.
    QTest::newRow("a search for captcha, redirected within the engine")
        << "http://www.baidu.com/s?wd=captcha&ie=utf-8"_ba << resultPage("captcha", 2)
        << u"captcha"_s << false;
}

void TestSearchCycle::verificationPage_emptiesTheTableAndIsReported()
{
    QFETCH(QByteArray, redirect);
    QFETCH(QByteArray, page);
    QFETCH(QString, keyword);
    QFETCH(bool, blocked);

    QSignalSpy finished(m_cycle.get(), &SearchCycle::SearchFinished);
    m_inputs->keyword = u"earlier"_s;
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(titles(*m_table).size(), 3);

    // Only the search request is redirected; the follow-up to the redirect target gets the row's
    // page.
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        if (!redirect.isEmpty() && request.target.startsWith("http://www.baidu.com/s?word="))
            out = HttpResponse::redirect(302, redirect);
        else
            out = HttpResponse::html(page, "text/html; charset=utf-8");
    });
    m_inputs->keyword = keyword;
    m_cycle->StartSearch();
    QVERIFY(finished.wait(kWaitMs));

    // The address the search requested, before any redirect.
    const QUrl searchAddress(u"http://www.baidu.com/s?word="_s + keyword
                             + u"+site:pan.baidu.com&rn=100&lm=0&ct=0"_s);
    // RequestedUrl stays the search address even after a redirect was followed.
    QCOMPARE(m_loader->RequestedUrl(), searchAddress);
    QCOMPARE(m_loader->VerificationPage(), blocked);
    if (blocked) {
        QCOMPARE(finished.last().first().toString(), SearchBlockedMessage());
        QCOMPARE(m_cycle->BlockedAddress(), searchAddress);
        // Blocked: only row 0 is left, the found panel reads zero and no titles were appended.
        QCOMPARE(m_table->RowCount(), 1);
        QCOMPARE(m_table->PanelText(ResultsTable::kFoundPanel), u"找到 0 条结果"_s);
        QCOMPARE(m_cycle->TitlesAppended(), 0);
    } else {
        QCOMPARE(finished.last().first().toString(), QString());
        QCOMPARE(m_cycle->BlockedAddress(), QUrl());
        QCOMPARE(titles(*m_table), expectedTitles(u"site"_s, keyword, 2));
    }
    // With a redirect, the last request is its target, so the loader followed it.
    if (!redirect.isEmpty())
        QCOMPARE(m_proxy->requests().last().target, redirect);

    // The next search starts afresh: nothing blocked to open any more.
    m_cycle->StartSearch();
    // StartSearch clears BlockedAddress at once, before its page arrives. The wait then lets that
    // page finish before cleanup.
    QCOMPARE(m_cycle->BlockedAddress(), QUrl());
    QVERIFY(finished.wait(kWaitMs));
}

QTEST_GUILESS_MAIN(TestSearchCycle)
#include "tst_searchcycle.moc"
