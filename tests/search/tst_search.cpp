#include "TestData.h"
#include "TestHttpServer.h"

#include "engines/EngineSettings.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "search/SourceCatalogue.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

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
        body += "<div data-tools='{\"title\":\"site " + tag + n
                + "\",\"url\":\"x\"}'><a href=\"http://www.baidu.com/link?url=" + tag + n + "\">"
                + "</a></div>\n<a class=\"title\" href=\"/d/" + n + "\">magnet " + tag + n
                + "</a> magnet:?xt=urn:btih:" + tag + n + "\n";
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

const QString kSiteQuery = u"win7 site:pan.baidu.com"_s;

// The request's address, whether it came to us as the proxy or directly.
QUrl addressOf(const HttpRequest& request)
{
    return request.target.startsWith("http")
               ? QUrl::fromEncoded(request.target)
               : QUrl::fromEncoded("http://" + request.header("Host") + request.target);
}

// Which engine a request was meant for, by the path and the query it asks;
// empty for anything else (a page a redirect led to).
QString engineAsked(const HttpRequest& request)
{
    const QUrl address = addressOf(request);
    const QUrlQuery query(address);
    const QString path = address.path();
    if (path == u"/s")
        return query.hasQueryItem(u"word"_s) ? u"baidu"_s : u"so360"_s;
    for (const SearchEngine& engine : SearchEngines()) {
        if (!engine.builtInBaidu && engine.path == path && engine.path != u"/s")
            return engine.id;
    }
    return QString();
}

// The keyword (with its site) an engine request carries.
QString queryAsked(const HttpRequest& request)
{
    const QString id = engineAsked(request);
    if (id == u"baidu")
        return QUrl::fromPercentEncoding(keywordOf(request)) + u" site:pan.baidu.com"_s;
    const SearchEngine* engine = FindSearchEngine(id);
    if (!engine)
        return QString();
    const QUrlQuery query(engine->method == "POST" ? QString::fromLatin1(request.body)
                                                   : addressOf(request).query());
    return query.queryItemValue(engine->queryKey, QUrl::FullyDecoded);
}

// Where the engine's row number n leads.
QString targetOf(const QString& id, int n)
{
    return u"https://example.org/"_s + id + u'/' + QString::number(n);
}

// A small result page of the engine, in its own markup: rows titled
// "<id> <n>", each link giving its destination the engine's way.
QByteArray enginePage(const QString& id, int count)
{
    QByteArray rows;
    for (int n = 1; n <= count; ++n) {
        const QByteArray title = (id + u' ' + QString::number(n)).toUtf8();
        const QByteArray target = targetOf(id, n).toUtf8();
        if (id == u"bing")
            rows +=
                "<li class=\"b_algo\"><h2><a href=\"https://www.bing.com/ck/a?u=a1"
                + target.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                + "\">" + title + "</a></h2></li>";
        else if (id == u"sogou")
            rows += "<div class=\"vrwrap\"><h3><a href=\"/link?url=" + QByteArray::number(n) + "\">"
                    + title + "</a></h3><div data-url=\"" + target + "\"></div></div>";
        else if (id == u"so360")
            rows += "<li class=\"res-list\"><h3><a href=\"https://www.so.com/link?m="
                    + QByteArray::number(n) + "\" data-mdurl=\"" + target + "\">" + title
                    + "</a></h3></li>";
        else
            rows += "<div class=\"result web-result\"><h2><a href=\"//duckduckgo.com/l/?uddg="
                    + QUrl::toPercentEncoding(QString::fromUtf8(target)) + "\">" + title
                    + "</a></h2></div>";
    }
    if (id == u"bing")
        rows = "<ol id=\"b_results\">" + rows + "</ol>";
    else if (id == u"duckduckgo")
        rows = "<div id=\"links\">" + rows + "</div>";
    return "<html><head><title>results</title></head><body>" + rows + "</body></html>";
}

// The engine's answer that it took us for a robot, each its own way.
HttpResponse checkAnswer(const QString& id)
{
    if (id == u"baidu")
        return HttpResponse::html(ReadTestData(u"baidu-security-verify-2020-06.html"_s),
                                  "text/html; charset=utf-8");
    if (id == u"bing")
        return HttpResponse::html(
            "<html><body><form id=\"challenge\" action=\"/challenge\"></form></body></html>");
    if (id == u"sogou")
        return HttpResponse::redirect(302, "/antispider/?from=%2Fweb");
    if (id == u"so360")
        return HttpResponse::html("<html><head><title>360安全验证</title></head></html>",
                                  "text/html; charset=utf-8");
    return HttpResponse::html("<html><body><form id=\"challenge-form\"></form></body></html>");
}

// Everything a search reported, in the order it came.
struct Reports
{
    explicit Reports(Search& search)
        : ready(&search, &Search::resultsReady), failed(&search, &Search::searchFailed),
          blocked(&search, &Search::searchBlocked)
    {}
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

// A list site's page: a header row, then rows of title, magnet link, size
// and date, the way magnet sites lay them out.
const QByteArray kListPage = R"html(<html><body><table>
<tr><th>名称</th><th>链接</th><th>大小</th><th>时间</th></tr>
<tr><td><a href="/d/1">Win7 旗舰版</a></td><td><a href="magnet:?xt=urn:btih:aa">磁力</a></td>
    <td>4.2 GB</td><td>2024-05-01</td></tr>
<tr><td><a href="/d/2"> Win7  精简 </a></td><td><a href="/get/2">下载</a></td>
    <td>1.1 GB</td><td>2023-12-31</td></tr>
</table></body></html>)html";

SearchSource listSource(const QList<QUrl>& bases)
{
    ListRule rule;
    rule.baseUrl = bases.value(0);
    rule.mirrors = bases.mid(1);
    rule.pathTemplate = u"/search/{k}/{p}"_s;
    rule.groupXPath = u"//tr[td]"_s;
    rule.titleXPath = u"./td[1]/a"_s;
    rule.linkXPath = u"./td[2]/a/@href"_s;
    rule.sizeXPath = u"./td[3]"_s;
    rule.dateXPath = u"./td[4]"_s;
    return SearchSource{u"列表站"_s, SourceKind::ListSearch, QString(), rule};
}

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
    void engines_defaultIsEveryEngineAtItsOwnAddress();
    void engines_askedInTurnUntilOneAnswers_data();
    void engines_askedInTurnUntilOneAnswers();
    void engines_capturedPagesArriveWithTheirTargets_data();
    void engines_capturedPagesArriveWithTheirTargets();
    void engines_newerRequestEndsTheOlderChain();
    void engines_baiduBaseMovesItsAddress();
    void list_readsTheFirstBaseThatLoads_data();
    void list_readsTheFirstBaseThatLoads();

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
    // Engines moved to the loopback address are asked directly; a refused
    // port must stay refused.
    qputenv("no_proxy", "127.0.0.1");
}

void TestSearch::cleanupTestCase()
{
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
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
    // Baidu alone unless a test says otherwise: no other engine's address
    // leaves the machine.
    m_search->setEngines({{FindSearchEngine(u"baidu"), FindSearchEngine(u"baidu")->baseAddress}});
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
    QTest::addColumn<QString>("engineId");

    QTest::newRow("site")
        << kSite << "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0"_ba
        << u"site"_s << u"baidu"_s;
    QTest::newRow("another site")
        << kOtherSite
        << "http://www.baidu.com/s?word=win7+site:xiazai.zol.com.cn&rn=100&lm=0&ct=0"_ba
        << u"site"_s << u"baidu"_s;
    QTest::newRow("magnet") << kMagnet << "http://www.cilimao.info/list/win7/1"_ba << u"magnet"_s
                            << QString();
}

void TestSearch::search_loadsAndParsesByTheRequestsKind()
{
    QFETCH(SearchSource, source);
    QFETCH(QByteArray, address);
    QFETCH(QString, kind);
    QFETCH(QString, engineId);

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
    QCOMPARE(reports.ready.first().at(3).toString(), engineId);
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
              "Content-Length: "
              + QByteArray::number(gzip.size() / 2) + "\r\n\r\n" + gzip.left(gzip.size() / 2);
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
    const QUrl searchAddress(u"http://www.baidu.com/s?word="_s + keyword
                             + u"+site:pan.baidu.com&rn=100&lm=0&ct=0"_s);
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

void TestSearch::engines_defaultIsEveryEngineAtItsOwnAddress()
{
    QNetworkAccessManager network;
    PageLoader loader(&network);
    Search search(loader);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QList<ConfiguredEngine> noSettings = ReadEngineSettings(dir.filePath(u"Config.ini"_s));
    QCOMPARE(search.engines(), noSettings);
    // An empty list, or one of nothing known, is no list to search with.
    search.setEngines({{FindSearchEngine(u"bing"), QUrl(u"http://127.0.0.1:1"_s)}});
    search.setEngines({{nullptr, QUrl(u"http://127.0.0.1:1"_s)}});
    QCOMPARE(search.engines(), noSettings);
}

void TestSearch::engines_askedInTurnUntilOneAnswers_data()
{
    // Each engine in the order asked, as "<id>:<its answer>": rows, empty (a
    // result page without rows), check (its check for a human), 429 (rows,
    // under that status), 500 (rows, under that status), hangup, refused.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("outcome"); // rows, blocked or failed
    QTest::addColumn<QString>("engine");  // the one that answered, or the first blocked
    QTest::addColumn<QString>("reason");  // of a failed search

    QTest::newRow("baidu's check, bing answers")
        << QStringList{u"baidu:check"_s, u"bing:rows"_s, u"sogou:rows"_s} << u"rows"_s << u"bing"_s
        << QString();
    QTest::newRow("bing refuses, sogou answers")
        << QStringList{u"bing:refused"_s, u"sogou:rows"_s, u"so360:rows"_s} << u"rows"_s
        << u"sogou"_s << QString();
    QTest::newRow("baidu refuses, so360 answers")
        << QStringList{u"baidu:refused"_s, u"so360:rows"_s} << u"rows"_s << u"so360"_s << QString();
    QTest::newRow("so360 hangs up, duckduckgo answers the form")
        << QStringList{u"so360:hangup"_s, u"duckduckgo:rows"_s} << u"rows"_s << u"duckduckgo"_s
        << QString();
    QTest::newRow("bing says 429, sogou answers")
        << QStringList{u"bing:429"_s, u"sogou:rows"_s} << u"rows"_s << u"sogou"_s << QString();
    QTest::newRow("a page without rows is an answer")
        << QStringList{u"bing:check"_s, u"sogou:empty"_s, u"so360:rows"_s} << u"rows"_s
        << u"sogou"_s << QString();
    QTest::newRow("baidu answers first")
        << QStringList{u"baidu:rows"_s, u"bing:rows"_s} << u"rows"_s << u"baidu"_s << QString();
    QTest::newRow("every engine blocked")
        << QStringList{u"baidu:check"_s, u"bing:check"_s, u"sogou:check"_s, u"so360:check"_s,
                       u"duckduckgo:check"_s}
        << u"blocked"_s << u"baidu"_s << QString();
    QTest::newRow("every engine blocked, bing first")
        << QStringList{u"bing:check"_s, u"baidu:check"_s} << u"blocked"_s << u"bing"_s << QString();
    QTest::newRow("every load failed")
        << QStringList{u"bing:500"_s, u"sogou:hangup"_s, u"baidu:refused"_s} << u"failed"_s
        << QString() << u"HTTP 500"_s;
    QTest::newRow("failed, then blocked, then failed")
        << QStringList{u"bing:refused"_s, u"duckduckgo:check"_s, u"so360:500"_s} << u"blocked"_s
        << u"duckduckgo"_s << QString();
    QTest::newRow("one engine, blocked")
        << QStringList{u"sogou:check"_s} << u"blocked"_s << u"sogou"_s << QString();
    QTest::newRow("one engine, failed")
        << QStringList{u"baidu:500"_s} << u"failed"_s << QString() << u"HTTP 500"_s;
}

void TestSearch::engines_askedInTurnUntilOneAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, outcome);
    QFETCH(QString, engine);
    QFETCH(QString, reason);

    QHash<QString, QString> answerOf;
    QList<ConfiguredEngine> engines;
    QStringList expectedAsked; // by the server, in order
    for (const QString& entry : answers) {
        const QString id = entry.section(u':', 0, 0);
        const QString answer = entry.section(u':', 1);
        answerOf.insert(id, answer);
        const SearchEngine* known = FindSearchEngine(id);
        QVERIFY(known);
        // Baidu at its own address comes through the proxy, which is us.
        const QUrl base = answer == u"refused"  ? TestHttpServer::refusedUrl()
                          : known->builtInBaidu ? known->baseAddress
                                                : m_proxy->url();
        engines.append({known, base});
        const bool reached = outcome != u"rows" || !expectedAsked.contains(engine);
        if (reached && answer != u"refused")
            expectedAsked.append(id);
    }
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        const QString id = engineAsked(request);
        const QString answer = answerOf.value(id);
        const bool baidu = id == u"baidu";
        const int count = answer == u"empty" ? 0 : 3;
        out = HttpResponse::html(baidu ? resultPage("win7", count) : enginePage(id, count),
                                 "text/html; charset=utf-8");
        if (id.isEmpty()) { // where a redirect led: no results page
            out = HttpResponse::html("<html><body>...</body></html>");
        } else if (answer == u"check") {
            out = checkAnswer(id);
        } else if (answer == u"hangup") {
            out = HttpResponse();
            out.hangUp = true;
        } else if (answer == u"429" || answer == u"500") {
            out.status = answer.toInt();
        }
    });
    m_search->setEngines(engines);
    Reports reports(*m_search);
    QSignalSpy started(m_search.get(), &Search::started);
    const qsizetype before = m_proxy->requests().size();

    const quint64 id = m_search->start({kSite, u" win7 "_s, 0});
    QVERIFY(reports.wait());
    QCoreApplication::processEvents();
    QCOMPARE(reports.count(), 1);
    QCOMPARE(started.count(), 1);

    // The same request went to each engine in turn, and to none after the one
    // that answered.
    QStringList asked;
    for (const HttpRequest& request : m_proxy->requests().mid(before)) {
        const QString askedId = engineAsked(request);
        // Qt sends a request once more when the connection drops without an
        // answer: still one turn of that engine.
        if (askedId.isEmpty() || (!asked.isEmpty() && asked.last() == askedId))
            continue;
        asked.append(askedId);
        QCOMPARE(queryAsked(request), kSiteQuery);
    }
    QCOMPARE(asked, expectedAsked);

    if (outcome == u"rows") {
        QCOMPARE(reports.ready.count(), 1);
        QCOMPARE(reports.requestOf(reports.ready).id, id);
        QCOMPARE(reports.ready.first().at(3).toString(), engine);
        const auto rows = reports.ready.first().at(1).value<SearchResults>();
        const int count = answerOf.value(engine) == u"empty" ? 0 : 3;
        if (engine == u"baidu") {
            QCOMPARE(titles(rows), expectedTitles(u"site"_s, u"win7"_s, count));
            return;
        }
        QCOMPARE(titles(rows), expectedTitles(engine, QString(), count));
        for (int n = 1; n <= count; ++n) {
            const SearchResult& row = rows.at(n - 1);
            QCOMPARE(row.target, targetOf(engine, n));
            QCOMPARE(row.openAddress(), row.target);
            QVERIFY(row.link != row.target);
        }
    } else if (outcome == u"blocked") {
        QCOMPARE(reports.blocked.count(), 1);
        QCOMPARE(reports.requestOf(reports.blocked).id, id);
        // The first blocked engine's search, as a browser opens it.
        const QUrl address = reports.blocked.first().at(1).toUrl();
        if (engine == u"baidu") {
            QCOMPARE(address, SearchAddress({kSite, u"win7"_s, 0}));
        } else {
            QCOMPARE(address.authority(), m_proxy->url().authority());
            QCOMPARE(address.path(), FindSearchEngine(engine)->path);
            QCOMPARE(QUrlQuery(address).queryItemValue(FindSearchEngine(engine)->queryKey,
                                                       QUrl::FullyDecoded),
                     kSiteQuery);
        }
    } else {
        QCOMPARE(reports.failed.count(), 1);
        QCOMPARE(reports.requestOf(reports.failed).id, id);
        QCOMPARE(reports.failed.first().at(1).toString(), reason);
    }
}

void TestSearch::engines_capturedPagesArriveWithTheirTargets_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("targets"); // the page gives destinations

    QTest::newRow("bing") << u"bing"_s << u"bing-2024-03-q-microsoft-wikipedia.html"_s << true;
    // Its links are relative: they must resolve against where the page came from.
    QTest::newRow("sogou") << u"sogou"_s << u"sogou-2022-03-q-qiqiang.html"_s << false;
    QTest::newRow("so360") << u"so360"_s << u"so360-2019-03-q-site-chaxun-biz.html"_s << true;
    QTest::newRow("duckduckgo") << u"duckduckgo"_s << u"duckduckgo-html-2021-05-q-hello.html"_s
                                << true;
}

void TestSearch::engines_capturedPagesArriveWithTheirTargets()
{
    QFETCH(QString, engine);
    QFETCH(QString, page);
    QFETCH(bool, targets);

    const QByteArray body = ReadTestData(page);
    const QByteArray contentType = "text/html; charset=utf-8";
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        out = engineAsked(request) == u"baidu" ? checkAnswer(u"baidu"_s)
                                               : HttpResponse::html(body, contentType);
    });
    const SearchEngine* answering = FindSearchEngine(engine);
    m_search->setEngines({{FindSearchEngine(u"baidu"), FindSearchEngine(u"baidu")->baseAddress},
                          {answering, m_proxy->url()}});
    Reports reports(*m_search);
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.ready.first().at(3).toString(), engine);

    // Every row of the engine's own reading of that answer, links resolved
    // against the address it came from, destination included.
    const QUrl asked = BuildEngineRequest(*answering, u"win7"_s, kSite.domain, m_proxy->url()).url;
    SearchResults expected;
    for (const EngineResult& row :
         ReadEngineAnswer(*answering, asked, asked, 200, contentType, body).results)
        expected.append({row.title, row.link, row.target});
    const auto rows = reports.ready.first().at(1).value<SearchResults>();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows, expected);
    const auto withTarget = std::count_if(rows.cbegin(), rows.cend(), [](const SearchResult& row) {
        return row.target.startsWith(u"http"_s);
    });
    QCOMPARE(withTarget > 0, targets);
    if (!targets) // relative links: resolved against where the page came from
        QVERIFY(rows.first().link.startsWith(m_proxy->url().toString()));
}

void TestSearch::engines_newerRequestEndsTheOlderChain()
{
    // Bing takes "first" for a robot's and answers "second"; sogou would
    // answer anything.
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        const QString id = engineAsked(request);
        if (id == u"bing" && queryAsked(request).startsWith(u"first"))
            out = checkAnswer(id);
        else
            out = HttpResponse::html(enginePage(id, 2), "text/html; charset=utf-8");
    });
    m_search->setEngines({{FindSearchEngine(u"bing"), m_proxy->url()},
                          {FindSearchEngine(u"sogou"), m_proxy->url()}});
    Reports reports(*m_search);

    // The newer request goes out once bing's check for the older one is out,
    // before the search has read it.
    quint64 secondId = 0;
    m_proxy->setAnswerWrittenHandler([&] {
        if (secondId == 0)
            secondId = m_search->start({kSite, u"second"_s, 0});
    });
    const qsizetype before = m_proxy->requests().size();
    m_search->start({kSite, u"first"_s, 0});
    QVERIFY(reports.wait());
    QVERIFY(m_proxy->waitForAnswers(2));
    QCoreApplication::processEvents();

    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.requestOf(reports.ready).id, secondId);
    QCOMPARE(reports.ready.first().at(3).toString(), u"bing"_s);
    QStringList asked;
    for (const HttpRequest& request : m_proxy->requests().mid(before))
        asked.append(engineAsked(request) + u' ' + queryAsked(request));
    QCOMPARE(asked, QStringList({u"bing "_s + u"first site:pan.baidu.com"_s,
                                 u"bing "_s + u"second site:pan.baidu.com"_s}));
}

void TestSearch::engines_baiduBaseMovesItsAddress()
{
    QSignalSpy started(m_search.get(), &Search::started);
    Reports reports(*m_search);
    m_search->setEngines({{FindSearchEngine(u"baidu"), m_proxy->url()}});
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());

    QUrl moved = SearchAddress({kSite, u"win7"_s, 0});
    moved.setPort(m_proxy->port());
    moved.setHost(u"127.0.0.1"_s);
    QCOMPARE(started.first().at(1).toUrl(), moved);
    QCOMPARE(addressOf(m_proxy->requests().last()), moved);
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.ready.first().at(3).toString(), u"baidu"_s);
    QCOMPARE(titles(reports.ready.first().at(1).value<SearchResults>()),
             expectedTitles(u"site"_s, u"win7"_s, 3));
}

QTEST_GUILESS_MAIN(TestSearch)
// Each base is one of: "rows" (the list page), "empty" (a page without
// rows), "503" (an error status), "refused" (nothing listens).
void TestSearch::list_readsTheFirstBaseThatLoads_data()
{
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<int>("answering"); // index into bases; -1: none
    QTest::addColumn<QString>("failureReason");

    QTest::newRow("own address") << QStringList{u"rows"_s, u"503"_s} << 0 << QString();
    QTest::newRow("dead first mirror, then the second")
        << QStringList{u"refused"_s, u"503"_s, u"rows"_s} << 2 << QString();
    QTest::newRow("a page without rows ends the walk")
        << QStringList{u"empty"_s, u"rows"_s} << 0 << QString();
    QTest::newRow("every base failed: the first reason")
        << QStringList{u"503"_s, u"refused"_s} << -1 << u"HTTP 503"_s;
}

void TestSearch::list_readsTheFirstBaseThatLoads()
{
    QFETCH(QStringList, bases);
    QFETCH(int, answering);
    QFETCH(QString, failureReason);

    std::vector<std::unique_ptr<TestHttpServer>> servers;
    QList<QUrl> addresses;
    for (const QString& kind : bases) {
        if (kind == u"refused") {
            servers.push_back(nullptr);
            addresses.append(TestHttpServer::refusedUrl(QString()));
            continue;
        }
        servers.push_back(std::make_unique<TestHttpServer>([kind](const HttpRequest& request,
                                                                  HttpResponse& out) {
            QCOMPARE(request.target, "/search/win7%20x64/1"_ba);
            out = HttpResponse::html(kind == u"empty" ? "<html><body></body></html>"_ba : kListPage,
                                     "text/html; charset=utf-8");
            if (kind == u"503")
                out.status = 503;
        }));
        addresses.append(servers.back()->url(QString()));
    }

    Reports reports(*m_search);
    const qsizetype engineRequests = m_proxy->requests().size();
    const quint64 id = m_search->start({listSource(addresses), u" win7 x64 "_s, 0});
    QVERIFY(id != 0);
    QVERIFY(reports.wait());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(m_proxy->requests().size(), engineRequests); // never an engine

    // Bases after the one that answered are not asked.
    for (qsizetype i = 0; i < qsizetype(servers.size()); ++i) {
        if (servers.at(i))
            QCOMPARE(servers.at(i)->requests().size(), answering < 0 || i <= answering ? 1 : 0);
    }
    if (answering < 0) {
        QCOMPARE(reports.failed.count(), 1);
        QCOMPARE(reports.failed.first().at(1).toString(), failureReason);
        return;
    }
    QCOMPARE(reports.ready.count(), 1);
    const QList<QVariant> ready = reports.ready.first();
    QCOMPARE(ready.at(3).toString(),
             u"127.0.0.1:"_s + QString::number(servers.at(answering)->port()));
    const SearchResults rows = ready.at(1).value<SearchResults>();
    if (bases.at(answering) == u"empty") {
        QCOMPARE(rows.size(), 0);
        return;
    }
    const QString base = addresses.at(answering).toString();
    const SearchResults expected{
        {u"Win7 旗舰版"_s, u"magnet:?xt=urn:btih:aa"_s, QString(), u"4.2 GB"_s, u"2024-05-01"_s},
        {u"Win7 精简"_s, base + u"/get/2"_s, QString(), u"1.1 GB"_s, u"2023-12-31"_s},
    };
    QCOMPARE(rows, expected);
}

#include "tst_search.moc"
