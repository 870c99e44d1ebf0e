#include "TestData.h"
#include "TestHttpServer.h"

#include "engines/EngineSettings.h"
#include "search/EngineRest.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "sources/SourcesFile.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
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
const SearchSource kMagnet = BuiltInSources().at(2);

Engine builtIn(const QString& id)
{
    return FindEngine(BuiltInEngines(), id);
}

// Baidu as these tests reach it: at its plain-http address, through the
// loopback server posing as the proxy.
const QUrl kBaiduOverHttp(u"http://www.baidu.com"_s);

// A result page that both Baidu's rules and the magnet site's can read, each
// finding its own titles: web search results named "site <tag><n>", magnet
// entries "magnet <tag><n>". Without results, Baidu's own page of none.
QByteArray resultPage(const QByteArray& tag, int count)
{
    QByteArray body = "<html><head><title>x</title></head><body>\n";
    if (count == 0)
        body += "<div class=\"content_none\"><div class=\"nors\"><p>抱歉没有找到与" + tag
                + "相关的网页。</p></div></div>\n";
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
    for (const Engine& each : BuiltInEngines()) {
        if (each.rules().request.path.section(u'?', 0, 0) == path)
            return each.id();
    }
    return QString();
}

// The query parameter or form field of the keyword in the engine's request rule.
QString queryKeyOf(const Engine& asked)
{
    const RequestRule& rule = asked.rules().request;
    const QString fields = rule.method == "POST" ? rule.form : rule.path.section(u'?', 1);
    for (const QString& field : fields.split(u'&')) {
        if (field.contains(u"{q}"_s))
            return field.section(u'=', 0, 0);
    }
    return QString();
}

// The keyword (with its site) an engine request carries.
QString queryAsked(const HttpRequest& request)
{
    const QString id = engineAsked(request);
    if (id == u"baidu")
        return QUrl::fromPercentEncoding(keywordOf(request)) + u" site:pan.baidu.com"_s;
    const Engine asked = builtIn(id);
    if (asked.isNull())
        return QString();
    const QUrlQuery query(asked.rules().request.method == "POST" ? QString::fromLatin1(request.body)
                                                                 : addressOf(request).query());
    return query.queryItemValue(queryKeyOf(asked), QUrl::FullyDecoded);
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
    if (count == 0) { // each engine's own page of none
        if (id == u"bing")
            rows = "<li class=\"b_no\"><h1>There are no results</h1></li>";
        else if (id == u"sogou")
            rows = "<div id=\"noresult_part1_container\">抱歉</div>";
        else if (id == u"so360")
            rows = "<span class=\"nums\">找到相关结果约0个</span>";
        else
            rows = "<div class=\"no-results\">No results.</div>";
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
    EngineRules rules;
    rules.caption = u"列表站"_s;
    rules.baseAddress = bases.value(0);
    rules.mirrors = bases.mid(1);
    rules.request.path = u"/search/{k}/{p}"_s;
    rules.results.xpath.group = u"//tr[td]"_s;
    rules.results.xpath.title = u"./td[1]/a"_s;
    rules.results.xpath.link = u"./td[2]/a/@href"_s;
    rules.results.xpath.size = u"./td[3]"_s;
    rules.results.xpath.date = u"./td[4]"_s;
    return SearchSource{u"列表站"_s, SourceKind::ListSearch, QString(), rules};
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
    void engines_withoutOne_nothingStarts();
    void engines_askedInTurnUntilOneAnswers_data();
    void engines_askedInTurnUntilOneAnswers();
    void engines_capturedPagesArriveWithTheirTargets_data();
    void engines_capturedPagesArriveWithTheirTargets();
    void engines_newerRequestEndsTheOlderChain();
    void engines_baiduBaseMovesItsAddress();
    void list_readsTheFirstBaseThatLoads_data();
    void list_readsTheFirstBaseThatLoads();
    void notUnderstood_goesOnAndIsNamed_data();
    void notUnderstood_goesOnAndIsNamed();
    void rest_blockedEngineWaitsItsTurn();
    void rest_chosenEngineIsAskedAtOnce();
    void rest_whileAllRest_theOneBackFirstIsAsked();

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
    m_search->setEngines({{builtIn(u"baidu"_s), kBaiduOverHttp}});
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
                            << u"www.cilimao.info"_s;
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

void TestSearch::engines_withoutOne_nothingStarts()
{
    QNetworkAccessManager network;
    PageLoader loader(&network);
    Search search(loader);
    // An entry without an engine is no engine to search with.
    search.setEngines({{Engine(), QUrl(u"http://127.0.0.1:1"_s)}});
    QCOMPARE(search.engines().size(), 0);
    QCOMPARE(search.start({kSite, u"win7"_s, 0}), 0u);
    QVERIFY(!search.isRunning());
    // A list source asks its own site.
    QVERIFY(search.start({kMagnet, u"win7"_s, 0}) != 0);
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
        const Engine known = builtIn(id);
        QVERIFY(!known.isNull());
        const QUrl base = answer == u"refused" ? TestHttpServer::refusedUrl() : m_proxy->url();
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
        const Engine blocking = builtIn(engine);
        QCOMPARE(address, BrowserAddress(blocking.request({kSite, u"win7"_s}, m_proxy->url())));
        QCOMPARE(reports.blocked.first().at(2).toString(), blocking.caption());
        if (engine != u"baidu")
            QCOMPARE(QUrlQuery(address).queryItemValue(queryKeyOf(blocking), QUrl::FullyDecoded),
                     kSiteQuery);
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
    const Engine answering = builtIn(engine);
    m_search->setEngines({{builtIn(u"baidu"_s), kBaiduOverHttp}, {answering, m_proxy->url()}});
    Reports reports(*m_search);
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.ready.first().at(3).toString(), engine);

    // Every row of the engine's own reading of that answer, links resolved
    // against the address it came from, destination included.
    LoadedPage asked;
    asked.requestedUrl = answering.request({kSite, u"win7"_s}, m_proxy->url()).url;
    asked.finalUrl = asked.requestedUrl;
    asked.httpStatus = 200;
    asked.contentType = contentType;
    asked.body = body;
    const SearchResults expected = answering.read(asked).rows;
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
    m_search->setEngines(
        {{builtIn(u"bing"_s), m_proxy->url()}, {builtIn(u"sogou"_s), m_proxy->url()}});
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
    m_search->setEngines({{builtIn(u"baidu"_s), m_proxy->url()}});
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());

    QUrl moved(u"https://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0"_s);
    moved.setScheme(u"http"_s);
    moved.setPort(m_proxy->port());
    moved.setHost(u"127.0.0.1"_s);
    QCOMPARE(started.first().at(1).toUrl(), moved);
    QCOMPARE(addressOf(m_proxy->requests().last()), moved);
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.ready.first().at(3).toString(), u"baidu"_s);
    QCOMPARE(titles(reports.ready.first().at(1).value<SearchResults>()),
             expectedTitles(u"site"_s, u"win7"_s, 3));
}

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

// Each engine in turn, as "<id>:<answer>": rows, changed (a page of its with
// neither rows nor its own page of none), stub (Baidu's page that sends the
// browser back to plain http).
void TestSearch::notUnderstood_goesOnAndIsNamed_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("answeredBy"); // empty: the search failed
    QTest::addColumn<QStringList>("notUnderstood");
    QTest::addColumn<QString>("reason");

    QTest::newRow("bing not understood, sogou answers")
        << QStringList{u"bing:changed"_s, u"sogou:rows"_s} << u"sogou"_s << QStringList{u"必应"_s}
        << QString();
    QTest::newRow("none understood: the first one's page is the reason")
        << QStringList{u"sogou:changed"_s, u"bing:changed"_s} << QString()
        << QStringList{u"搜狗"_s, u"必应"_s} << u"搜狗：页面无法识别"_s;
    QTest::newRow("baidu's way back to http is a failure, bing answers")
        << QStringList{u"baidu:stub"_s, u"bing:rows"_s} << u"bing"_s << QStringList() << QString();
    QTest::newRow("a page not understood outweighs a page that did not load")
        << QStringList{u"bing:500"_s, u"sogou:changed"_s} << QString() << QStringList{u"搜狗"_s}
        << u"搜狗：页面无法识别"_s;
}

// A page its rules do not understand is no answer: the search goes on, and
// says whose page it was.
void TestSearch::notUnderstood_goesOnAndIsNamed()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, answeredBy);
    QFETCH(QStringList, notUnderstood);
    QFETCH(QString, reason);

    QHash<QString, QString> answerOf;
    QList<ConfiguredEngine> engines;
    for (const QString& entry : answers) {
        answerOf.insert(entry.section(u':', 0, 0), entry.section(u':', 1));
        engines.append({builtIn(entry.section(u':', 0, 0)), m_proxy->url()});
    }
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        const QString id = engineAsked(request);
        const QString answer = answerOf.value(id);
        out = HttpResponse::html(enginePage(id, 3), "text/html; charset=utf-8");
        if (answer == u"changed")
            out = HttpResponse::html("<html><body><div class=\"new-results\"></div></body></html>");
        else if (answer == u"stub")
            out = HttpResponse::html(ReadTestData(u"baidu-https-redirect-stub-2018-03.html"_s));
        else if (answer == u"500")
            out.status = 500;
    });
    m_search->setEngines(engines);
    Reports reports(*m_search);
    QSignalSpy unread(m_search.get(), &Search::pageNotUnderstood);
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());

    QStringList named;
    for (const QList<QVariant>& signal : std::as_const(unread))
        named.append(signal.at(1).toString());
    QCOMPARE(named, notUnderstood);
    if (answeredBy.isEmpty()) {
        QCOMPARE(reports.failed.count(), 1);
        QCOMPARE(reports.failed.first().at(1).toString(), reason);
    } else {
        QCOMPARE(reports.ready.count(), 1);
        QCOMPARE(reports.ready.first().at(3).toString(), answeredBy);
        QCOMPARE(reports.ready.first().at(1).value<SearchResults>().size(), 3);
    }
}

namespace {

// A clock the test moves by hand.
struct TestClock
{
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    EngineRest::Clock clock()
    {
        return [this] { return now; };
    }
};

} // namespace

// An engine that blocked is skipped by the next search until its rest is
// over; then it is asked again, and a further block rests it twice as long.
void TestSearch::rest_blockedEngineWaitsItsTurn()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    TestClock time;
    EngineRest rest(state.filePath(u"engines.ini"_s), time.clock());
    m_search->setRest(&rest);
    m_search->setEngines(
        {{builtIn(u"bing"_s), m_proxy->url()}, {builtIn(u"sogou"_s), m_proxy->url()}});
    bool bingBlocks = true;
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        const QString id = engineAsked(request);
        out = id == u"bing" && bingBlocks
                  ? checkAnswer(id)
                  : HttpResponse::html(enginePage(id, 2), "text/html; charset=utf-8");
    });
    const auto search = [&] {
        Reports reports(*m_search);
        const qsizetype before = m_proxy->requests().size();
        m_search->start({kSite, u"win7"_s, 0});
        QStringList asked;
        if (!reports.wait())
            return QStringList{u"no report"_s};
        for (const HttpRequest& request : m_proxy->requests().mid(before))
            asked.append(engineAsked(request));
        asked.append(
            u"→ "_s
            + (reports.ready.isEmpty() ? QString() : reports.ready.first().at(3).toString()));
        return asked;
    };

    QCOMPARE(search(), (QStringList{u"bing"_s, u"sogou"_s, u"→ sogou"_s}));
    QCOMPARE(rest.restsUntil(u"bing"_s), time.now.addSecs(10 * 60));
    QCOMPARE(search(), (QStringList{u"sogou"_s, u"→ sogou"_s}));
    time.now = time.now.addSecs(9 * 60);
    QCOMPARE(search(), (QStringList{u"sogou"_s, u"→ sogou"_s}));

    time.now = time.now.addSecs(60); // ten minutes after the block
    QCOMPARE(search(), (QStringList{u"bing"_s, u"sogou"_s, u"→ sogou"_s}));
    QCOMPARE(rest.restsUntil(u"bing"_s), time.now.addSecs(20 * 60));

    // An answer it knows ends the rest, and the count with it.
    time.now = time.now.addSecs(20 * 60);
    bingBlocks = false;
    QCOMPARE(search(), (QStringList{u"bing"_s, u"→ bing"_s}));
    QVERIFY(!rest.restsUntil(u"bing"_s).isValid());
    bingBlocks = true;
    QCOMPARE(search(), (QStringList{u"bing"_s, u"sogou"_s, u"→ sogou"_s}));
    QCOMPARE(rest.restsUntil(u"bing"_s), time.now.addSecs(10 * 60));
}

// The engine the user chose is asked whatever its rest.
void TestSearch::rest_chosenEngineIsAskedAtOnce()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    TestClock time;
    EngineRest rest(state.filePath(u"engines.ini"_s), time.clock());
    QVERIFY(rest.blocked(u"bing"_s));
    m_search->setRest(&rest);
    m_search->setEngines(
        {{builtIn(u"bing"_s), m_proxy->url()}, {builtIn(u"sogou"_s), m_proxy->url()}});
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html(enginePage(engineAsked(request), 2), "text/html; charset=utf-8");
    });
    m_search->setChosenEngine(u"bing"_s);
    Reports reports(*m_search);
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());
    QCOMPARE(reports.ready.count(), 1);
    QCOMPARE(reports.ready.first().at(3).toString(), u"bing"_s);
    QVERIFY(!rest.restsUntil(u"bing"_s).isValid()); // it answered
}

// While every engine rests, a search asks the one back first rather than none.
void TestSearch::rest_whileAllRest_theOneBackFirstIsAsked()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    TestClock time;
    EngineRest rest(state.filePath(u"engines.ini"_s), time.clock());
    QVERIFY(rest.blocked(u"bing"_s));
    QVERIFY(rest.blocked(u"bing"_s)); // twenty minutes
    time.now = time.now.addSecs(60);
    QVERIFY(rest.blocked(u"sogou"_s)); // back at 10:11, before bing's 10:20
    m_search->setRest(&rest);
    m_search->setEngines(
        {{builtIn(u"bing"_s), m_proxy->url()}, {builtIn(u"sogou"_s), m_proxy->url()}});
    m_proxy->setHandler([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html(enginePage(engineAsked(request), 2), "text/html; charset=utf-8");
    });
    Reports reports(*m_search);
    const qsizetype before = m_proxy->requests().size();
    m_search->start({kSite, u"win7"_s, 0});
    QVERIFY(reports.wait());
    QCOMPARE(m_proxy->requests().size(), before + 1);
    QCOMPARE(reports.ready.first().at(3).toString(), u"sogou"_s);
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
