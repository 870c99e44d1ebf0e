#include "TestData.h"
#include "TestHttpServer.h"

#include "common/Keyword.h"
#include "engines/EngineSettings.h"
#include "engines/NextForm.h"
#include "search/EngineRest.h"
#include "search/NewRows.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "sources/SourcesFile.h"

#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QUrlQuery>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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
// "<id> <n>" (n from `first`), each link giving its destination the engine's
// way. DuckDuckGo's page ends with its next form when `nextForm` is given.
QByteArray enginePage(const QString& id, int count, int first = 1,
                      const QByteArray& nextForm = QByteArray())
{
    QByteArray rows;
    for (int n = first; n < first + count; ++n) {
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
        rows = "<div id=\"links\">" + rows + "</div>" + nextForm;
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

// DuckDuckGo's form that asks for the results after the first `offset`, as
// its page without JavaScript writes it: the button is no field.
QByteArray ddgNavForm(const QString& query, int offset, const QByteArray& button = "Next",
                      const QByteArray& action = "/html/")
{
    const QByteArray n = QByteArray::number(offset);
    return "<div class=\"nav-link\"><form action=\"" + action
           + "\" method=\"post\">"
             "<input type=\"submit\" class='btn btn--alt' value=\""
           + button
           + "\" />"
             "<input type=\"hidden\" name=\"q\" value=\""
           + query.toHtmlEscaped().toUtf8()
           + "\" />"
             "<input type=\"hidden\" name=\"s\" value=\""
           + n
           + "\" />"
             "<input type=\"hidden\" name=\"nextParams\" value=\"\" />"
             "<input type=\"hidden\" name=\"v\" value=\"l\" />"
             "<input type=\"hidden\" name=\"o\" value=\"json\" />"
             "<input type=\"hidden\" name=\"dc\" value=\""
           + QByteArray::number(offset + 1)
           + "\" />"
             "<input type=\"hidden\" name=\"api\" value=\"d.js\" />"
             "<input type=\"hidden\" name=\"vqd\" value=\"4-abc\" />"
             "<input name=\"kl\" value=\"wt-wt\" type=\"hidden\" />"
             "</form></div>";
}

// The page a request asks for, by its engine's page parameter (the magnet
// site: the path's last segment; DuckDuckGo: the offset its form sent).
int pageAsked(const HttpRequest& request)
{
    const QUrl address = addressOf(request);
    const QUrlQuery query(address);
    const auto number = [](const QString& text, int absent) {
        bool ok = false;
        const int n = text.toInt(&ok);
        return ok ? n : absent;
    };
    if (address.path().startsWith(u"/list/"))
        return number(address.path().section(u'/', -1), 1);
    const QString id = engineAsked(request);
    if (id == u"baidu")
        return number(query.queryItemValue(u"pn"_s), 0) / 100 + 1;
    if (id == u"bing")
        return (number(query.queryItemValue(u"first"_s), 1) - 1) / 10 + 1;
    if (id == u"sogou")
        return number(query.queryItemValue(u"page"_s), 1);
    if (id == u"so360")
        return number(query.queryItemValue(u"pn"_s), 1);
    if (id == u"duckduckgo")
        return number(QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(u"s"_s), 0) / 30
               + 1;
    return 1;
}

// Page p of the engine (or the magnet site) asked: three rows of its own,
// the 3p-2nd to the 3p-th (Baidu's and the magnet site's tagged "p<p>"),
// and on DuckDuckGo's page its form for the page after.
HttpResponse pagedAnswer(const HttpRequest& request)
{
    const QString id = engineAsked(request);
    const int page = pageAsked(request);
    if (id.isEmpty() || id == u"baidu")
        return HttpResponse::html(resultPage("p" + QByteArray::number(page), 3),
                                  "text/html; charset=utf-8");
    const QByteArray form =
        id == u"duckduckgo" ? ddgNavForm(queryAsked(request), page * 30) : QByteArray();
    return HttpResponse::html(enginePage(id, 3, (page - 1) * 3 + 1, form),
                              "text/html; charset=utf-8");
}

// A request as the server saw it: its target, and a POST's method and body.
QByteArray described(const HttpRequest& request)
{
    return request.method == "POST" ? "POST " + request.target + ' ' + request.body
                                    : request.target;
}

// The titles "<id> <n>" of the engine's rows n in [first, last].
QStringList engineTitles(const QString& id, int first, int last)
{
    QStringList list;
    for (int n = first; n <= last; ++n)
        list.append(id + u' ' + QString::number(n));
    return list;
}

// Pages read as the engine reads them, except those whose address holds
// `marker`: their read waits until the test lets it go.
class HeldReader
{
public:
    explicit HeldReader(QByteArray marker) : m_state(std::make_shared<State>())
    {
        m_state->marker = std::move(marker);
    }
    // Never leaves a read waiting, whatever became of the test.
    ~HeldReader() { release(); }

    Search::Reader reader() const
    {
        return [state = m_state](const Engine& engine, const LoadedPage& page) {
            if (!page.requestedUrl.toEncoded().contains(state->marker))
                return engine.read(page);
            state->entered.release();
            state->gate.acquire();
            const EngineAnswer answer = engine.read(page);
            state->left.release();
            return answer;
        };
    }
    // Runs the event loop until `count` held reads have begun.
    bool waitUntilEntered(int count)
    {
        return QTest::qWaitFor([&] { return m_state->entered.available() >= count; }, kWaitMs);
    }
    // Lets every held read go, and those still to come.
    void release() { m_state->gate.release(1'000'000); }
    // Runs the event loop until `count` held reads have ended.
    bool waitUntilLeft(int count)
    {
        return QTest::qWaitFor([&] { return m_state->left.available() >= count; }, kWaitMs);
    }

private:
    struct State
    {
        QByteArray marker;
        QSemaphore entered;
        QSemaphore gate;
        QSemaphore left;
    };
    std::shared_ptr<State> m_state;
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
    void paging_asksTheNextPagesOfTheEngineThatAnswered_data();
    void paging_asksTheNextPagesOfTheEngineThatAnswered();
    void paging_reportOfAFurtherPage_data();
    void paging_reportOfAFurtherPage();
    void paging_endsWithANewerSearch_data();
    void paging_endsWithANewerSearch();
    void paging_nextFormOfDuckDuckGosPage_data();
    void paging_nextFormOfDuckDuckGosPage();
    void listedRows_dropsRowsTheListHolds_data();
    void listedRows_dropsRowsTheListHolds();
    void read_leavesTheOwnersThreadFree();
    void deadline_endsTheSearch_data();
    void deadline_endsTheSearch();
    void refusedKeyword_failsAtOnce_data();
    void refusedKeyword_failsAtOnce();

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

// More results: each engine's next pages by its own rule, from the engine
// (or the magnet site) that answered; the first page's address as always.
void TestSearch::paging_asksTheNextPagesOfTheEngineThatAnswered_data()
{
    QTest::addColumn<QString>("engine"); // an engine's id, or "magnet"
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("third");

    QTest::newRow("baidu")
        << u"baidu"_s
        << "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0&pn=100"_ba
        << "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0&pn=200"_ba;
    QTest::newRow("bing") << u"bing"_s << "/search?q=win7%20site%3Apan.baidu.com&first=11"_ba
                          << "/search?q=win7%20site%3Apan.baidu.com&first=21"_ba;
    QTest::newRow("sogou") << u"sogou"_s << "/web?query=win7%20site%3Apan.baidu.com&page=2"_ba
                           << "/web?query=win7%20site%3Apan.baidu.com&page=3"_ba;
    QTest::newRow("so360") << u"so360"_s << "/s?q=win7%20site%3Apan.baidu.com&pn=2"_ba
                           << "/s?q=win7%20site%3Apan.baidu.com&pn=3"_ba;
    // Its page's own next form, posted as it stands: the second page's form
    // for the third.
    QTest::newRow("duckduckgo")
        << u"duckduckgo"_s
        << "POST /html/ q=win7%20site%3Apan.baidu.com&s=30&nextParams=&v=l&o=json&dc=31&api=d.js"
           "&vqd=4-abc&kl=wt-wt"_ba
        << "POST /html/ q=win7%20site%3Apan.baidu.com&s=60&nextParams=&v=l&o=json&dc=61&api=d.js"
           "&vqd=4-abc&kl=wt-wt"_ba;
    QTest::newRow("magnet site") << u"magnet"_s << "http://www.cilimao.info/list/win7/2"_ba
                                 << "http://www.cilimao.info/list/win7/3"_ba;
}

void TestSearch::paging_asksTheNextPagesOfTheEngineThatAnswered()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, third);

    const bool magnet = engine == u"magnet";
    const SearchSource source = magnet ? kMagnet : kSite;
    // Sogou blocks first: the pages after come from the engine that answered.
    if (!magnet)
        m_search->setEngines(
            {{builtIn(u"sogou"_s), TestHttpServer::refusedUrl()},
             {builtIn(engine), engine == u"baidu" ? kBaiduOverHttp : m_proxy->url()}});
    m_search->setPageInterval(0ms);
    m_proxy->setHandler(
        [](const HttpRequest& request, HttpResponse& out) { out = pagedAnswer(request); });
    Reports reports(*m_search);
    QSignalSpy started(m_search.get(), &Search::started);
    const qsizetype before = m_proxy->requests().size();

    QVERIFY(!m_search->canAskMore());
    QCOMPARE(m_search->more(), 0u); // nothing answered yet
    const quint64 first = m_search->start({source, u"win7"_s});
    QVERIFY(!m_search->canAskMore());
    QVERIFY(reports.wait());
    QCOMPARE(reports.ready.count(), 1);
    QVERIFY(m_search->canAskMore());
    const QString answeredBy = reports.ready.first().at(3).toString();

    quint64 previous = first;
    for (int page = 2; page <= 3; ++page) {
        const quint64 id = m_search->more();
        QVERIFY(id > previous);
        previous = id;
        QVERIFY(m_search->isRunning());
        QVERIFY(!m_search->canAskMore());
        QVERIFY(reports.wait());
        QCOMPARE(reports.count(), page);
        QCOMPARE(reports.ready.count(), page);
        const SearchRequest request = reports.requestOf(reports.ready);
        QCOMPARE(request.id, id);
        QCOMPARE(request.page, page);
        QCOMPARE(request.keyword, u"win7"_s);
        QCOMPARE(request.source.caption, source.caption);
        QCOMPARE(reports.ready.last().at(3).toString(), answeredBy);
        const QStringList rows = titles(reports.ready.last().at(1).value<SearchResults>());
        const QString tag = u"p"_s + QString::number(page);
        if (magnet)
            QCOMPARE(rows, expectedTitles(u"magnet"_s, tag, 3));
        else if (engine == u"baidu")
            QCOMPARE(rows, expectedTitles(u"site"_s, tag, 3));
        else
            QCOMPARE(rows, engineTitles(engine, page * 3 - 2, page * 3));
        QVERIFY(m_search->canAskMore());
    }

    // The pages after the first went to the one that answered, and only to it.
    const QList<HttpRequest> asked = m_proxy->requests().mid(before);
    QCOMPARE(asked.size(), 3);
    QCOMPARE(described(asked.at(1)), second);
    QCOMPARE(described(asked.at(2)), third);
    QCOMPARE(started.count(), 3);
    QCOMPARE(started.at(2).at(0).value<SearchRequest>().page, 3);
    QCOMPARE(started.at(2).at(1).toUrl(), addressOf(asked.at(2)));
}

// What a further page reports, and whether the paging goes on after it.
void TestSearch::paging_reportOfAFurtherPage_data()
{
    // Bing's second page: "rows <first>" (its rows first to first+2), "none"
    // (its page of none), "500", "check", "changed" (not understood), "hang".
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("report"); // ready, noMore, failed or blocked
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("goesOn"); // canAskMore() after it

    QTest::newRow("new rows") << u"rows 4"_s << u"ready"_s << engineTitles(u"bing"_s, 4, 6)
                              << QString() << true;
    QTest::newRow("rows listed already are left out")
        << u"rows 2"_s << u"ready"_s << engineTitles(u"bing"_s, 4, 4) << QString() << true;
    QTest::newRow("no new row ends it")
        << u"rows 1"_s << u"noMore"_s << QStringList() << QString() << false;
    QTest::newRow("a page of none ends it")
        << u"none"_s << u"noMore"_s << QStringList() << QString() << false;
    // The same page may come when asked again.
    QTest::newRow("a page that did not load")
        << u"500"_s << u"failed"_s << QStringList() << u"HTTP 500"_s << true;
    QTest::newRow("no page in time")
        << u"hang"_s << u"failed"_s << QStringList() << SearchTimedOutMessage() << true;
    QTest::newRow("the engine's check ends it")
        << u"check"_s << u"blocked"_s << QStringList() << QString() << false;
    QTest::newRow("a page not understood ends it")
        << u"changed"_s << u"failed"_s << QStringList() << u"必应：页面无法识别"_s << false;
}

void TestSearch::paging_reportOfAFurtherPage()
{
    QFETCH(QString, answer);
    QFETCH(QString, report);
    QFETCH(QStringList, rows);
    QFETCH(QString, reason);
    QFETCH(bool, goesOn);

    QTemporaryDir state;
    QVERIFY(state.isValid());
    TestClock time;
    EngineRest rest(state.filePath(u"engines.ini"_s), time.clock());
    m_search->setRest(&rest);
    m_search->setEngines({{builtIn(u"bing"_s), m_proxy->url()}});
    m_search->setPageInterval(0ms);
    int secondPages = 0; // asked so far
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        const int page = pageAsked(request);
        out =
            HttpResponse::html(enginePage(u"bing"_s, 3, page * 3 - 2), "text/html; charset=utf-8");
        // Asked again, the second page comes.
        if (page != 2 || ++secondPages > 1)
            return;
        if (answer.startsWith(u"rows"))
            out = HttpResponse::html(enginePage(u"bing"_s, 3, answer.section(u' ', 1).toInt()),
                                     "text/html; charset=utf-8");
        else if (answer == u"none")
            out = HttpResponse::html(enginePage(u"bing"_s, 0), "text/html; charset=utf-8");
        else if (answer == u"500")
            out.status = 500;
        else if (answer == u"check")
            out = checkAnswer(u"bing"_s);
        else if (answer == u"changed")
            out = HttpResponse::html("<html><body><div class=\"new-results\"></div></body></html>");
        else if (answer == u"hang")
            out.neverAnswer = true;
    });
    Reports reports(*m_search);
    QSignalSpy noMore(m_search.get(), &Search::noMoreResults);
    QSignalSpy unread(m_search.get(), &Search::pageNotUnderstood);
    m_search->start({kSite, u"win7"_s});
    QVERIFY(reports.wait());
    QCOMPARE(reports.ready.count(), 1);

    // Only a further page that hangs waits for its time to run out.
    if (answer == u"hang")
        m_search->setDeadline(300ms);
    const quint64 id = m_search->more();
    QVERIFY(QTest::qWaitFor([&] { return reports.count() + noMore.count() > 1; }, kWaitMs));
    QCoreApplication::processEvents();
    QCOMPARE(reports.count() + noMore.count(), 2);
    QVERIFY(!m_search->isRunning());
    QCOMPARE(m_search->canAskMore(), goesOn);
    if (report == u"ready") {
        QCOMPARE(reports.ready.count(), 2);
        QCOMPARE(reports.requestOf(reports.ready).id, id);
        QCOMPARE(titles(reports.ready.last().at(1).value<SearchResults>()), rows);
    } else if (report == u"noMore") {
        QCOMPARE(noMore.count(), 1);
        QCOMPARE(noMore.first().first().value<SearchRequest>().id, id);
        QCOMPARE(noMore.first().first().value<SearchRequest>().page, 2);
    } else if (report == u"failed") {
        QCOMPARE(reports.failed.count(), 1);
        QCOMPARE(reports.requestOf(reports.failed).id, id);
        QCOMPARE(reports.failed.first().at(1).toString(), reason);
        QCOMPARE(unread.count(), answer == u"changed" ? 1 : 0);
    } else {
        QCOMPARE(reports.blocked.count(), 1);
        QCOMPARE(reports.requestOf(reports.blocked).id, id);
        QCOMPARE(reports.blocked.first().at(2).toString(), u"必应"_s);
        QVERIFY(rest.restsUntil(u"bing"_s).isValid());
    }
    if (!goesOn) {
        QCOMPARE(m_search->more(), 0u);
        return;
    }

    // The next more() asks for the page after the last one that came: the
    // same page again after a failure.
    m_search->setDeadline(Search::kDefaultDeadline);
    const qsizetype before = m_proxy->requests().size();
    const quint64 next = m_search->more();
    QVERIFY(next > id);
    QVERIFY(reports.wait());
    QCOMPARE(m_proxy->requests().size(), before + 1);
    const int expectedPage = report == u"ready" ? 3 : 2;
    QCOMPARE(pageAsked(m_proxy->requests().last()), expectedPage);
    QCOMPARE(reports.requestOf(reports.ready).page, expectedPage);
}

void TestSearch::paging_endsWithANewerSearch_data()
{
    // When the newer search starts: while the older one's next page loads,
    // or while it waits to be asked.
    QTest::addColumn<bool>("loading");
    QTest::newRow("while its next page loads") << true;
    QTest::newRow("while its next page waits its turn") << false;
}

void TestSearch::paging_endsWithANewerSearch()
{
    QFETCH(bool, loading);

    m_search->setEngines({{builtIn(u"bing"_s), m_proxy->url()}});
    m_proxy->setHandler(
        [](const HttpRequest& request, HttpResponse& out) { out = pagedAnswer(request); });
    Reports reports(*m_search);
    QSignalSpy noMore(m_search.get(), &Search::noMoreResults);
    m_search->start({kSite, u"first"_s});
    QVERIFY(reports.wait());

    quint64 newer = 0;
    if (loading) {
        // The newer search goes out once the older one's second page is out,
        // before the search has read it.
        m_search->setPageInterval(0ms);
        m_proxy->setAnswerWrittenHandler([&] {
            if (newer == 0 && pageAsked(m_proxy->requests().last()) == 2)
                newer = m_search->start({kSite, u"second"_s});
        });
    } else {
        m_search->setPageInterval(1h);
    }
    const qsizetype before = m_proxy->requests().size();
    const int answered = m_proxy->answersWritten();
    const quint64 older = m_search->more();
    QVERIFY(older != 0);
    if (!loading)
        newer = m_search->start({kSite, u"second"_s});
    QVERIFY(reports.wait());
    QVERIFY(m_proxy->waitForAnswers(answered + (loading ? 2 : 1)));
    QCoreApplication::processEvents();

    // Only the newer search reported: its first page.
    QCOMPARE(reports.count(), 2);
    QCOMPARE(noMore.count(), 0);
    const SearchRequest reported = reports.requestOf(reports.ready);
    QCOMPARE(reported.id, newer);
    QCOMPARE(reported.page, 1);
    QStringList asked;
    for (const HttpRequest& request : m_proxy->requests().mid(before))
        asked.append(queryAsked(request) + u" p"_s + QString::number(pageAsked(request)));
    const QStringList firstAsked{u"first site:pan.baidu.com p2"_s};
    QCOMPARE(asked, (loading ? firstAsked : QStringList())
                        + QStringList{u"second site:pan.baidu.com p1"_s});

    // Its own paging has begun: its next page, not the older one's.
    m_search->setPageInterval(0ms);
    QVERIFY(m_search->more() > newer);
    QVERIFY(reports.wait());
    QCOMPARE(queryAsked(m_proxy->requests().last()), u"second site:pan.baidu.com"_s);
    QCOMPARE(pageAsked(m_proxy->requests().last()), 2);
}

// DuckDuckGo's page without JavaScript asks for its next page with a form:
// the search posts that form as it stands, and only to the same site.
void TestSearch::paging_nextFormOfDuckDuckGosPage_data()
{
    QTest::addColumn<QByteArray>("forms"); // the navigation of the page
    QTest::addColumn<QByteArray>("next");  // the next request, described; empty: none

    const QByteArray fields = "q=win7%20site%3Apan.baidu.com&s=30&nextParams=&v=l&o=json&dc=31"
                              "&api=d.js&vqd=4-abc&kl=wt-wt";
    const QString query = u"win7 site:pan.baidu.com"_s;
    QTest::newRow("the first page's next form")
        << ddgNavForm(query, 30) << "POST http://127.0.0.1/html/ " + fields;
    QTest::newRow("a later page: its previous and its next form")
        << ddgNavForm(query, 0, "Previous") + ddgNavForm(query, 30)
        << "POST http://127.0.0.1/html/ " + fields;
    QTest::newRow("the last page: only its previous form")
        << ddgNavForm(query, 0, "Previous") << QByteArray();
    QTest::newRow("no form at all") << QByteArray() << QByteArray();
    QTest::newRow("a form that leaves the site")
        << ddgNavForm(query, 30, "Next", "https://elsewhere.example/html/") << QByteArray();
    QTest::newRow("a form that leaves for another port")
        << ddgNavForm(query, 30, "Next", "http://127.0.0.1:8/html/") << QByteArray();
    QTest::newRow("a relative action") << ddgNavForm(query, 30, "Next", "next?x=1#top")
                                       << "POST http://127.0.0.1/html/next?x=1 " + fields;
    QByteArray huge = ddgNavForm(query, 30);
    huge.replace("4-abc", QByteArray(kMaxFormBytes, 'v'));
    QTest::newRow("a form larger than a search's") << huge << QByteArray();
    // Sent as a browser sends it: checked boxes, chosen options and text
    // areas too; no buttons, nothing disabled; a GET's fields make the query.
    QTest::newRow("a form sent with GET")
        << "<div class=\"nav-link\"><form action=\"/html/?old=1\">"
           "<input type=\"hidden\" name=\"q\" value=\"a b&amp;c\">"
           "<input type=\"checkbox\" name=\"c\" checked><input type=\"checkbox\" name=\"u\">"
           "<input type=\"radio\" name=\"r\" value=\"2\" checked>"
           "<input type=\"text\" name=\"off\" value=\"x\" disabled>"
           "<select name=\"kl\"><option value=\"a\">A<option value=\"b\" selected>B</select>"
           "<textarea name=\"t\">三</textarea><button name=\"b\">Next</button>"
           "<input type=\"image\" name=\"i\"></form></div>"_ba
        << "http://127.0.0.1/html/?q=a%20b%26c&c=on&r=2&kl=b&t=%E4%B8%89"_ba;
}

void TestSearch::paging_nextFormOfDuckDuckGosPage()
{
    QFETCH(QByteArray, forms);
    QFETCH(QByteArray, next);

    const Engine ddg = builtIn(u"duckduckgo"_s);
    const QUrl base(u"http://127.0.0.1"_s);
    const SearchRequest request{kSite, u"win7"_s};
    LoadedPage page;
    page.requestedUrl = ddg.request(request, base).url;
    page.finalUrl = page.requestedUrl;
    page.httpStatus = 200;
    page.contentType = "text/html; charset=utf-8";
    page.body = enginePage(u"duckduckgo"_s, 3, 1, forms);
    QCOMPARE(ddg.read(page).rowCount, 3);

    // DuckDuckGo's second page has no address of its own.
    QCOMPARE(ddg.request(request, base, 2).url, QUrl());
    const PageRequest asked = ddg.nextRequest(request, base, 2, page);
    if (next.isEmpty()) {
        QCOMPARE(asked.url, QUrl());
        return;
    }
    QCOMPARE(asked.method == "POST" ? "POST " + asked.url.toEncoded() + ' ' + asked.body
                                    : asked.url.toEncoded(),
             next);
    if (asked.method == "POST")
        QCOMPARE(asked.contentType, "application/x-www-form-urlencoded"_ba);
}

void TestSearch::listedRows_dropsRowsTheListHolds_data()
{
    // Rows as "link>target" (no ">": no target).
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("new rows") << QStringList{u"l1>t1"_s} << QStringList{u"l2>t2"_s, u"l3"_s}
                              << QStringList{u"l2>t2"_s, u"l3"_s};
    QTest::newRow("the same link")
        << QStringList{u"l1>t1"_s} << QStringList{u"l1>t9"_s, u"l2"_s} << QStringList{u"l2"_s};
    // An engine's redirect differs from page to page; where it leads does not.
    QTest::newRow("another link to the same destination")
        << QStringList{u"l1>t1"_s} << QStringList{u"l9>t1"_s} << QStringList();
    QTest::newRow("a link that is a listed destination")
        << QStringList{u"l1>t1"_s} << QStringList{u"t1"_s} << QStringList();
    QTest::newRow("twice on the page")
        << QStringList() << QStringList{u"l1>t1"_s, u"l2>t1"_s} << QStringList{u"l1>t1"_s};
    QTest::newRow("rows without a destination are told by their link")
        << QStringList{u"l1"_s} << QStringList{u"l1"_s, u"l2"_s} << QStringList{u"l2"_s};
}

void TestSearch::listedRows_dropsRowsTheListHolds()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, page);
    QFETCH(QStringList, kept);

    const auto rows = [](const QStringList& list) {
        SearchResults out;
        for (const QString& row : list)
            out.append({u"title"_s, row.section(u'>', 0, 0), row.section(u'>', 1)});
        return out;
    };
    ListedRows known;
    AddListedRows(known, rows(listed));
    QCOMPARE(DropListedRows(rows(page), known), rows(kept));
    // What was kept is listed now: the same page again brings nothing new.
    QCOMPARE(DropListedRows(rows(page), known), SearchResults());
}

// A page is read off the owner's thread: its event loop runs meanwhile, a
// newer search's rows come while older reads still run (more of them than
// the machine has cores), and an older read's rows never come.
void TestSearch::read_leavesTheOwnersThreadFree()
{
    HeldReader held("slow");
    m_search->setReader(held.reader());
    Reports reports(*m_search);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    const int older = QThread::idealThreadCount() + 1;
    for (int i = 1; i <= older; ++i) {
        QVERIFY(m_search->start({kSite, u"slow"_s + QString::number(i)}) != 0);
        QVERIFY(held.waitUntilEntered(i));
        // The owner's timer goes on firing while that read waits.
        const int before = ticks;
        QVERIFY(QTest::qWaitFor([&] { return ticks >= before + 3; }, kWaitMs));
    }
    const quint64 newer = m_search->start({kMagnet, u"quick"_s});
    QVERIFY(reports.wait());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.requestOf(reports.ready).id, newer);
    QCOMPARE(titles(reports.ready.first().at(1).value<SearchResults>()),
             expectedTitles(u"magnet"_s, u"quick"_s, 3));

    // The older reads end, and their rows go nowhere: not before a search
    // started after them has come and gone either.
    held.release();
    QVERIFY(held.waitUntilLeft(older));
    const quint64 last = m_search->start({kMagnet, u"last"_s});
    QVERIFY(reports.wait());
    QCoreApplication::processEvents();
    QCOMPARE(reports.count(), 2);
    QCOMPARE(reports.ready.count(), 2);
    QCOMPARE(reports.requestOf(reports.ready).id, last);
    QVERIFY(!m_search->isRunning());
}

// Each row: the engines asked in turn as "<id>:<answer>" ("hang": no answer
// at all; "drip": a byte at a time, never done; "check"; "held": a page whose
// read does not end), or "list:<n>" (a list site whose n addresses hang),
// and the deadline.
void TestSearch::deadline_endsTheSearch_data()
{
    QTest::addColumn<QStringList>("engines");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("outcome"); // failed or blocked

    QTest::newRow("an engine that never answers")
        << QStringList{u"bing:hang"_s, u"sogou:hang"_s} << 300 << u"failed"_s;
    QTest::newRow("an engine that drips its page")
        << QStringList{u"bing:drip"_s} << 300 << u"failed"_s;
    QTest::newRow("five addresses of a list site that hang")
        << QStringList{u"list:5"_s} << 300 << u"failed"_s;
    QTest::newRow("a page whose read does not end")
        << QStringList{u"bing:held"_s} << 300 << u"failed"_s;
    // Time enough for the check to come; the hang takes the rest.
    QTest::newRow("an engine's check, then one that hangs")
        << QStringList{u"bing:check"_s, u"sogou:hang"_s} << 3000 << u"blocked"_s;
}

void TestSearch::deadline_endsTheSearch()
{
    QFETCH(QStringList, engines);
    QFETCH(int, deadlineMs);
    QFETCH(QString, outcome);

    QHash<QString, QString> answerOf;
    QList<ConfiguredEngine> configured;
    for (const QString& entry : engines) {
        answerOf.insert(entry.section(u':', 0, 0), entry.section(u':', 1));
        configured.append({builtIn(entry.section(u':', 0, 0)), m_proxy->url()});
    }
    m_proxy->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        const QString id = engineAsked(request);
        const QString answer = answerOf.value(id);
        out = HttpResponse::html(enginePage(id, 3), "text/html; charset=utf-8");
        if (answer == u"hang") {
            out.neverAnswer = true;
        } else if (answer == u"drip") {
            out.body = QByteArray(1'000'000, ' ') + out.body;
            out.pieceBytes = 1;
            out.pieceDelayMs = 50;
        } else if (answer == u"check") {
            out = checkAnswer(id);
        }
    });
    HeldReader held("win7");
    if (answerOf.value(u"bing"_s) == u"held")
        m_search->setReader(held.reader());
    std::vector<std::unique_ptr<TestHttpServer>> hanging;
    QList<QUrl> bases;
    for (int i = 0; i < answerOf.value(u"list"_s).toInt(); ++i) {
        hanging.push_back(std::make_unique<TestHttpServer>(
            [](const HttpRequest&, HttpResponse& out) { out.neverAnswer = true; }));
        bases.append(hanging.back()->url(QString()));
    }
    const SearchSource source = bases.isEmpty() ? kSite : listSource(bases);

    m_search->setEngines(configured);
    m_search->setDeadline(std::chrono::milliseconds(deadlineMs));
    Reports reports(*m_search);
    const quint64 id = m_search->start({source, u"win7"_s});
    QVERIFY(reports.wait());
    QCOMPARE(reports.count(), 1);
    QVERIFY(!m_search->isRunning());
    QVERIFY(!m_search->canAskMore());
    if (outcome == u"blocked") {
        QCOMPARE(reports.blocked.count(), 1);
        QCOMPARE(reports.requestOf(reports.blocked).id, id);
        QCOMPARE(reports.blocked.first().at(2).toString(), u"必应"_s);
    } else {
        QCOMPARE(reports.failed.count(), 1);
        QCOMPARE(reports.requestOf(reports.failed).id, id);
        QCOMPARE(reports.failed.first().at(1).toString(), SearchTimedOutMessage());
    }
    // Only the first address of the list site was asked before the time ran out.
    if (!hanging.empty())
        QCOMPARE(hanging.front()->requests().size(), 1);

    // A read given up ends in its own time, and says nothing: not before a
    // search started after it has come and gone either.
    held.release();
    if (answerOf.value(u"bing"_s) == u"held") {
        QVERIFY(held.waitUntilLeft(1));
        m_search->setDeadline(Search::kDefaultDeadline);
        const quint64 last = m_search->start({kMagnet, u"last"_s});
        QVERIFY(reports.wait());
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 2);
        QCOMPARE(reports.requestOf(reports.ready).id, last);
    }
}

void TestSearch::refusedKeyword_failsAtOnce_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("engines"); // the paths of list sites' rules
    QTest::addColumn<bool>("refused");

    QTest::newRow("..") << u" .. "_s << QStringList{u"/search/{k}/{p}"_s} << true;
    QTest::newRow(".") << u"."_s << QStringList{u"/search/{k}/{p}"_s} << true;
    QTest::newRow("two placeholders make ..")
        << u"."_s << QStringList{u"/search/{k}{k}/x"_s} << true;
    QTest::newRow("... is a name") << u"..."_s << QStringList{u"/search/{k}/{p}"_s} << false;
    QTest::newRow(".. within a segment") << u".."_s << QStringList{u"/search/{k}.html"_s} << false;
    QTest::newRow(".. in the query") << u".."_s << QStringList{u"/search?q={k}"_s} << false;
}

// A keyword that would be a whole "." or ".." segment of the address cannot
// reach the site as composed (no client sends such a segment); the search
// says so at once instead of asking another address.
void TestSearch::refusedKeyword_failsAtOnce()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, engines);
    QFETCH(bool, refused);

    std::vector<QByteArray> targets;
    TestHttpServer site([&](const HttpRequest& request, HttpResponse& out) {
        targets.push_back(request.target);
        out = HttpResponse::html(kListPage, "text/html; charset=utf-8");
    });
    SearchSource source = listSource({site.url(QString())});
    source.list.request.path = engines.first();
    Reports reports(*m_search);
    QSignalSpy started(m_search.get(), &Search::started);
    const quint64 id = m_search->start({source, keyword});
    QVERIFY(id != 0);
    QVERIFY(reports.wait());
    QCOMPARE(started.count(), 1);
    if (!refused) {
        QCOMPARE(reports.ready.count(), 1);
        QCOMPARE(targets.size(), size_t(1));
        QVERIFY(targets.front().contains(SearchKeyword(keyword).toUtf8()));
        return;
    }
    QCOMPARE(reports.failed.count(), 1);
    QCOMPARE(reports.requestOf(reports.failed).id, id);
    QCOMPARE(reports.failed.first().at(1).toString(), DotKeywordRefusal());
    QCOMPARE(started.first().at(1).toUrl(), QUrl());
    QVERIFY(targets.empty());
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
