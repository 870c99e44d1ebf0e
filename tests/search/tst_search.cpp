#include "TestData.h"
#include "TestHttpServer.h"

#include "search/PageLoader.h"
#include "search/Search.h"
#include "search/SourceCatalogue.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadTestData;
using sarnivo::test::TestHttpServer;

namespace {

constexpr int kWaitMs = 20'000;

const SearchSource kSite{u"百度网盘"_s, SourceKind::SiteSearch, u"pan.baidu.com"_s};
const SearchSource kOtherSite{u"ZOL软件"_s, SourceKind::SiteSearch, u"xiazai.zol.com.cn"_s};
const SearchSource kMagnet{MagnetCaption(), SourceKind::MagnetSearch, QString()};

// A result page that both parsers can read, each finding its own titles:
// web search results named "site <tag><n>", magnet entries "magnet <tag><n>".
QByteArray resultPage(const QByteArray& tag, int count)
{
    QByteArray body = "<html><head><title>x</title></head><body>\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<div data-tools='{\"title\":\"site " + tag + n +
                "\",\"url\":\"x\"}'><a href=\"http://www.baidu.com/link?url=" + tag + n + "\">" +
                "</a></div>\n<a class=\"title\" href=\"/d/" + n + "\">magnet " + tag + n +
                "</a> magnet:?xt=urn:btih:" + tag + n + "\n";
    }
    return body + "</body></html>";
}

QStringList titles(const SearchResults& results)
{
    QStringList list;
    for (const SearchResult& result : results)
        list.append(result.title);
    return list;
}

QStringList expectedTitles(const QString& kind, const QString& tag, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(kind + u' ' + tag + QString::number(i));
    return list;
}

// The keyword of a request as the search engine or the magnet site gets it.
QByteArray keywordOf(const HttpRequest& request)
{
    const QByteArray& target = request.target;
    if (target.contains("/list/"))
        return target.mid(target.indexOf("/list/") + 6).split('/').value(0);
    const qsizetype at = target.indexOf("word=") + 5;
    return target.mid(at, target.indexOf('+', at) - at);
}

// Everything a search reported, in the order it came.
struct Reports
{
    explicit Reports(Search& search)
        : ready(&search, &Search::resultsReady), failed(&search, &Search::searchFailed),
          blocked(&search, &Search::searchBlocked)
    {
    }
    int count() const { return int(ready.count() + failed.count() + blocked.count()); }
    // Runs the event loop until a report comes.
    bool wait()
    {
        const int before = count();
        return QTest::qWaitFor([&] { return count() > before; }, kWaitMs);
    }
    SearchRequest requestOf(const QSignalSpy& spy) const
    {
        return spy.last().first().value<SearchRequest>();
    }

    QSignalSpy ready;
    QSignalSpy failed;
    QSignalSpy blocked;
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void search_loadsAndParsesByTheRequestsKind_data();
    void search_loadsAndParsesByTheRequestsKind();
    void blankKeyword_startsNothing_data();
    void blankKeyword_startsNothing();
    void parser_followsTheRequestNotWhatCameLater();
    void newerRequest_onlyItReports();
    void failedLoad_reportsItsReasonAndNoRows_data();
    void failedLoad_reportsItsReasonAndNoRows();
    void verificationPage_isReportedAsBlocked_data();
    void verificationPage_isReportedAsBlocked();

private:
    // Every page of these tests comes from this server, which poses as the
    // proxy for the search engine and the magnet site.
    std::unique_ptr<TestHttpServer> m_proxy;

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<PageLoader> m_loader;
    std::unique_ptr<Search> m_search;
};

void TestSearch::initTestCase()
{
    m_proxy = std::make_unique<TestHttpServer>();
    for (const char* name : {"https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(m_proxy->port()));
}

void TestSearch::cleanupTestCase()
{
    qunsetenv("http_proxy");
}

void TestSearch::init()
{
    // Unless a test says otherwise: three results named after the keyword.
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html(resultPage(keywordOf(request), 3), "text/html; charset=utf-8");
    });
    m_proxy->setAnswerWrittenHandler({});
    m_network = std::make_unique<QNetworkAccessManager>();
    m_loader = std::make_unique<PageLoader>(m_network.get());
    m_search = std::make_unique<Search>(*m_loader);
}

void TestSearch::cleanup()
{
    m_search.reset();
    m_loader.reset();
    m_network.reset();
}

void TestSearch::search_loadsAndParsesByTheRequestsKind_data()
{
    QTest::addColumn<SearchSource>("source");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("kind");

    QTest::newRow("site")
        << kSite << "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0"_ba
        << u"site"_s;
    QTest::newRow("another site")
        << kOtherSite
        << "http://www.baidu.com/s?word=win7+site:xiazai.zol.com.cn&rn=100&lm=0&ct=0"_ba
        << u"site"_s;
    QTest::newRow("magnet") << kMagnet << "http://www.cilimao.info/list/win7/1"_ba << u"magnet"_s;
}

void TestSearch::search_loadsAndParsesByTheRequestsKind()
{
    QFETCH(SearchSource, source);
    QFETCH(QByteArray, address);
    QFETCH(QString, kind);

    QSignalSpy started(m_search.get(), &Search::started);
    Reports reports(*m_search);

    const quint64 id = m_search->start({source, u" \twin7\r\n"_s, 0});
    QVERIFY(id != 0);
    QVERIFY(m_search->isRunning());
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(1).toUrl().toEncoded(), address);
    QVERIFY(reports.wait());

    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.ready.count(), 1);
    QVERIFY(!m_search->isRunning());
    const SearchRequest request = reports.requestOf(reports.ready);
    QCOMPARE(request.id, id);
    QCOMPARE(request.source.caption, source.caption);
    QCOMPARE(request.keyword, u" \twin7\r\n"_s);
    QCOMPARE(m_proxy->requests().last().target, address);
    const auto results = reports.ready.first().at(1).value<SearchResults>();
    QCOMPARE(titles(results), expectedTitles(kind, u"win7"_s, 3));
    QVERIFY(reports.ready.first().at(2).toDouble() >= 0);
}

void TestSearch::blankKeyword_startsNothing_data()
{
    QTest::addColumn<SearchSource>("source");
    QTest::newRow("site") << kSite;
    QTest::newRow("magnet") << kMagnet;
}

void TestSearch::blankKeyword_startsNothing()
{
    QFETCH(SearchSource, source);

    QSignalSpy started(m_search.get(), &Search::started);
    Reports reports(*m_search);
    const qsizetype requestsBefore = m_proxy->requests().size();

    QCOMPARE(m_search->start({source, u" \t\r\n "_s, 0}), 0u);
    QVERIFY(!m_search->isRunning());
    QCoreApplication::processEvents();

    QCOMPARE(started.count(), 0);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(m_proxy->requests().size(), requestsBefore);
}

void TestSearch::parser_followsTheRequestNotWhatCameLater()
{
    Reports reports(*m_search);
    m_search->start({kSite, u"win7"_s, 0}); // a site search...
    // ...and then the magnet source with a blank box, which starts nothing.
    m_search->start({kMagnet, QString(), 0});
    QVERIFY(reports.wait());

    QVERIFY(m_proxy->requests().last().target.startsWith("http://www.baidu.com/s?word=win7"));
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(titles(reports.ready.first().at(1).value<SearchResults>()),
             expectedTitles(u"site"_s, u"win7"_s, 3));
}

void TestSearch::newerRequest_onlyItReports()
{
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        const QByteArray keyword = keywordOf(request);
        out = HttpResponse::html(resultPage(keyword, keyword == "first" ? 5 : 2));
    });
    Reports reports(*m_search);

    // The newer request goes out once the older one's page is out: its end
    // may already wait in the queue then.
    quint64 secondId = 0;
    int reportedBefore = -1;
    m_proxy->setAnswerWrittenHandler([&] {
        if (secondId != 0)
            return;
        QTest::qSleep(50);
        reportedBefore = reports.count();
        secondId = m_search->start({kMagnet, u"second"_s, 0});
    });
    const quint64 firstId = m_search->start({kSite, u"first"_s, 0});
    QVERIFY(reports.wait());

    QCOMPARE(reportedBefore, 0);
    QVERIFY(secondId > firstId);
    QVERIFY(m_proxy->waitForAnswers(2));
    QCoreApplication::processEvents();
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.requestOf(reports.ready).id, secondId);
    QCOMPARE(titles(reports.ready.first().at(1).value<SearchResults>()),
             expectedTitles(u"magnet"_s, u"second"_s, 2));
}

void TestSearch::failedLoad_reportsItsReasonAndNoRows_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("failureReason");

    HttpResponse serverError = HttpResponse::html(resultPage("win7", 2));
    serverError.status = 500;
    QTest::newRow("500 page holding results") << serverError << u"HTTP 500"_s;
    HttpResponse notFound = HttpResponse::html(resultPage("win7", 2));
    notFound.status = 404;
    notFound.gzip = true;
    QTest::newRow("404 page holding results") << notFound << u"HTTP 404"_s;
    HttpResponse hangUp;
    hangUp.hangUp = true;
    QTest::newRow("no page at all") << hangUp << u"无法连接服务器"_s;
    // The rows of the first half would look like a whole result list.
    const QByteArray gzip = TestHttpServer::gzip(resultPage("win7", 40));
    HttpResponse cut;
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n"
              "Content-Length: " +
              QByteArray::number(gzip.size() / 2) + "\r\n\r\n" + gzip.left(gzip.size() / 2);
    QTest::newRow("results cut in half") << cut << u"页面不完整"_s;
}

void TestSearch::failedLoad_reportsItsReasonAndNoRows()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, failureReason);

    m_proxy->setHandler([&](const HttpRequest&, HttpResponse& out) { out = response; });
    Reports reports(*m_search);
    const quint64 id = m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());

    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.failed.count(), 1);
    QCOMPARE(reports.requestOf(reports.failed).id, id);
    QCOMPARE(reports.failed.first().at(1).toString(), failureReason);
}

void TestSearch::verificationPage_isReportedAsBlocked_data()
{
    QTest::addColumn<QByteArray>("redirect"); // where the search address sends us, if anywhere
    QTest::addColumn<QByteArray>("page");     // what the last address serves
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("blocked");

    const QByteArray checkPage = ReadTestData(u"baidu-security-verify-2020-06.html"_s);
    const QByteArray plainPage = "<html><body>请稍候</body></html>";
    QTest::newRow("the engine's check page")
        << QByteArray() << checkPage << u"win7"_s << 200 << true;
    // Blocked, not failed, whatever status comes with it.
    QTest::newRow("the engine's check page, 403")
        << QByteArray() << checkPage << u"win7"_s << 403 << true;
    QTest::newRow("redirect to the verification host")
        << "http://wappass.baidu.com/static/captcha/tuxing.html?&ak=c27bbc89afca0463650ac9bde68"
           "ebe06&backurl=http%3A%2F%2Fwww.baidu.com%2Fs%3Fwd%3Dwin7"_ba
        << plainPage << u"win7"_s << 200 << true;
    QTest::newRow("redirect to a captcha address")
        << "http://www.baidu.com/captcha/check?from=s"_ba << plainPage << u"win7"_s << 200 << true;
    QTest::newRow("a results page titled with the same words")
        << QByteArray()
        << "<html><head><title>百度安全验证_百度搜索</title></head>" + resultPage("win7", 2)
        << u"win7"_s << 200 << false;
    QTest::newRow("a search for captcha, redirected within the engine")
        << "http://www.baidu.com/s?wd=captcha&ie=utf-8"_ba << resultPage("captcha", 2)
        << u"captcha"_s << 200 << false;
}

void TestSearch::verificationPage_isReportedAsBlocked()
{
    QFETCH(QByteArray, redirect);
    QFETCH(QByteArray, page);
    QFETCH(QString, keyword);
    QFETCH(int, status);
    QFETCH(bool, blocked);

    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        if (!redirect.isEmpty() && request.target.startsWith("http://www.baidu.com/s?word=")) {
            out = HttpResponse::redirect(302, redirect);
        } else {
            out = HttpResponse::html(page, "text/html; charset=utf-8");
            out.status = status;
        }
    });
    Reports reports(*m_search);
    const quint64 id = m_search->start({kSite, keyword, 0});
    QVERIFY(reports.wait());
    QCOMPARE(reports.count(), 1);

    // What the user opens in a browser to pass the check: the search itself.
    const QUrl searchAddress(u"http://www.baidu.com/s?word="_s + keyword +
                             u"+site:pan.baidu.com&rn=100&lm=0&ct=0"_s);
    if (blocked) {
        QCOMPARE(reports.blocked.count(), 1);
        QCOMPARE(reports.requestOf(reports.blocked).id, id);
        QCOMPARE(reports.blocked.first().at(1).toUrl(), searchAddress);
    } else {
        QCOMPARE(reports.ready.count(), 1);
        QCOMPARE(titles(reports.ready.first().at(1).value<SearchResults>()),
                 expectedTitles(u"site"_s, keyword, 2));
    }
    if (!redirect.isEmpty())
        QCOMPARE(m_proxy->requests().last().target, redirect);
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
