#include "TestCertificate.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include "search/PageLoader.h"
#include "search/SourceCatalogue.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

using sarnivo::test::ReadTestData;

namespace {

// Enough for any load of these tests on a busy machine; none should get near.
constexpr int kWaitMs = 20'000;

const QByteArray kGbkTitle = QByteArrayLiteral("\xB1\xEA\xCC\xE2"); // "标题" in GBK

const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// Navigates and runs the event loop until the load ends. False when it did
// not end, or ended with more than one notification.
bool loadToEnd(PageLoader& loader, const QString& address)
{
    QSignalSpy completed(&loader, &PageLoader::DocumentComplete);
    loader.Navigate(address);
    if (!loader.Busy())
        return false;
    if (!completed.wait(kWaitMs))
        return false;
    QCoreApplication::processEvents(); // a second notification would come now
    return completed.count() == 1 && !loader.Busy();
}

bool loadToEnd(PageLoader& loader, const QUrl& url)
{
    return loadToEnd(loader, url.toString(QUrl::FullyEncoded));
}

} // namespace

class TestPageLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void page_isDecodedByItsCharset_data();
    void page_isDecodedByItsCharset();
    void request_looksLikeADesktopBrowser();
    void redirects_data();
    void redirects();
    void cookies_areKeptAcrossRedirectsAndLoads();
    void failures_completeOnceWithAReason_data();
    void failures_completeOnceWithAReason();
    void httpError_keepsTheBodyItSent();
    void silentServer_timesOut();
    void tricklingServer_timesOutAtTheTotalLimit();
    void largeBody_isCutAtTheLimit_data();
    void largeBody_isCutAtTheLimit();
    void secondNavigate_givesUpTheFirst();
    void address_arrivesAsEncoded_data();
    void address_arrivesAsEncoded();
    void tls_certificateIsVerified_data();
    void tls_certificateIsVerified();
    void httpProxy_carriesSearchEngineRequests();
};

void TestPageLoader::initTestCase()
{
    // The loopback server must be reached directly, whatever the machine's
    // own proxy settings say.
    for (const char* name : kProxyVariables)
        qunsetenv(name);
}

void TestPageLoader::page_isDecodedByItsCharset_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("body");

    const QByteArray utf8Page = "<html><head><title>x</title></head><body><h3>标题</h3></body></html>";
    const QByteArray gbkPage = "<html><body><h3>" + kGbkTitle + "</h3></body></html>";
    const QByteArray gbkMetaPage = "<html><head><meta http-equiv=\"Content-Type\" "
                                   "content=\"text/html; charset=gb2312\"></head><body><h3>"
                                   + kGbkTitle + "</h3></body></html>";

    QTest::newRow("utf-8, header") << HttpResponse::html(utf8Page, "text/html; charset=utf-8")
                                   << u"<h3>标题</h3>"_s;
    QTest::newRow("gbk, header") << HttpResponse::html(gbkPage, "text/html; charset=GBK")
                                 << u"<h3>标题</h3>"_s;
    QTest::newRow("gbk, only in a meta") << HttpResponse::html(gbkMetaPage) << u"<h3>标题</h3>"_s;

    HttpResponse gzipped = HttpResponse::html(gbkMetaPage);
    gzipped.gzip = true;
    QTest::newRow("gzip") << gzipped << u"<h3>标题</h3>"_s;

    HttpResponse chunked = HttpResponse::html(utf8Page, "text/html; charset=utf-8");
    chunked.gzip = true;
    chunked.chunkSize = 7;
    chunked.pieceBytes = 5;
    QTest::newRow("gzip, chunked, in small pieces") << chunked << u"<h3>标题</h3>"_s;
}

void TestPageLoader::page_isDecodedByItsCharset()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, body);

    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) { out = response; });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    QVERIFY(loadToEnd(loader, server.url(u"/page"_s)));
    QCOMPARE(loader.FailureReason(), QString());
    QCOMPARE(loader.BodyText(), body);
    QCOMPARE(loader.Url(), server.url(u"/page"_s));
}

void TestPageLoader::request_looksLikeADesktopBrowser()
{
    TestHttpServer server([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<body>ok</body>");
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    QVERIFY(loadToEnd(loader, server.url(u"/s?wd=x"_s)));

    QCOMPARE(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    QCOMPARE(request.method, "GET"_ba);
    QCOMPARE(request.target, "/s?wd=x"_ba);
    QVERIFY2(request.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT"),
             request.header("User-Agent").constData());
    QVERIFY(request.header("Accept").startsWith("text/html,"));
    QCOMPARE(request.header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8"_ba);
    QList<QByteArray> codings = request.header("Accept-Encoding").split(',');
    for (QByteArray& coding : codings)
        coding = coding.trimmed();
    QVERIFY(codings.contains("gzip"));
}

void TestPageLoader::redirects_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("failureReason");
    QTest::addColumn<QString>("endPath");

    QTest::newRow("301, 302, 303, 307, 308") << u"/chain/5"_s << QString() << u"/chain/0"_s;
    QTest::newRow("ten hops") << u"/chain/10"_s << QString() << u"/chain/0"_s;
    QTest::newRow("eleven hops") << u"/chain/11"_s << u"重定向次数过多"_s << QString();
    QTest::newRow("loop") << u"/loop"_s << u"重定向次数过多"_s << QString();
}

void TestPageLoader::redirects()
{
    QFETCH(QString, start);
    QFETCH(QString, failureReason);
    QFETCH(QString, endPath);

    static const int statuses[] = {301, 302, 303, 307, 308};
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        if (request.target == "/loop") {
            out = HttpResponse::redirect(302, "/loop");
        } else if (request.target == "/chain/0") {
            out = HttpResponse::html("<body>arrived</body>");
        } else {
            const int left = request.target.mid(7).toInt();
            out = HttpResponse::redirect(statuses[left % 5], "/chain/" + QByteArray::number(left - 1));
        }
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    QVERIFY(loadToEnd(loader, server.url(start)));
    QCOMPARE(loader.FailureReason(), failureReason);
    if (failureReason.isEmpty()) {
        QCOMPARE(loader.BodyText(), u"arrived"_s);
        QCOMPARE(loader.Url(), server.url(endPath));
    }
    // Qt at times sends a hop twice; what counts is how far it went.
    QSet<QByteArray> visited;
    for (const HttpRequest& request : server.requests())
        visited.insert(request.target);
    QCOMPARE(visited.contains("/chain/0"), failureReason.isEmpty() && start.startsWith(u"/chain/"_s));
    QVERIFY(visited.size() <= PageLoader::kMaxRedirects + 1);
}

void TestPageLoader::cookies_areKeptAcrossRedirectsAndLoads()
{
    // The search engine sets its cookie on a redirect and expects it back
    // on every later request.
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        if (request.target == "/start") {
            out = HttpResponse::redirect(302, "/page");
            out.header("Set-Cookie", "BAIDUID=abc123; Path=/");
        } else {
            out = HttpResponse::html("<body>" + request.header("Cookie") + "</body>");
        }
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    QVERIFY(loadToEnd(loader, server.url(u"/start"_s)));
    QCOMPARE(loader.BodyText(), u"BAIDUID=abc123"_s);
    QVERIFY(loadToEnd(loader, server.url(u"/other"_s)));
    QCOMPARE(loader.BodyText(), u"BAIDUID=abc123"_s);
}

void TestPageLoader::failures_completeOnceWithAReason_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("failureReason");

    QTest::newRow("connection refused") << TestHttpServer::refusedUrl().toString() << u"无法连接服务器"_s;
    QTest::newRow("hung up without an answer") << u"hangup"_s << u"无法连接服务器"_s;
    QTest::newRow("empty address") << QString() << u"地址无效"_s;
    QTest::newRow("not an address") << u"www baidu com"_s << u"地址无效"_s;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/x"_s << u"地址无效"_s;
}

void TestPageLoader::failures_completeOnceWithAReason()
{
    QFETCH(QString, address);
    QFETCH(QString, failureReason);

    TestHttpServer server([](const HttpRequest&, HttpResponse& out) { out.hangUp = true; });
    if (address == u"hangup"_s)
        address = server.url().toString();
    QNetworkAccessManager network;
    PageLoader loader(&network);

    // A good page first, so that nothing of it may survive the failure.
    TestHttpServer goodServer([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<body>earlier page</body>");
    });
    QVERIFY(loadToEnd(loader, goodServer.url()));
    QCOMPARE(loader.BodyText(), u"earlier page"_s);

    QVERIFY(loadToEnd(loader, address));
    QCOMPARE(loader.FailureReason(), failureReason);
    QCOMPARE(loader.BodyText(), QString());
}

void TestPageLoader::httpError_keepsTheBodyItSent()
{
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html("<body>no such page: " + request.target + "</body>");
        out.status = request.target == "/gone" ? 404 : 503;
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    QVERIFY(loadToEnd(loader, server.url(u"/gone"_s)));
    QCOMPARE(loader.FailureReason(), u"HTTP 404"_s);
    QCOMPARE(loader.BodyText(), u"no such page: /gone"_s);

    QVERIFY(loadToEnd(loader, server.url(u"/busy"_s)));
    QCOMPARE(loader.FailureReason(), u"HTTP 503"_s);
    QCOMPARE(loader.BodyText(), u"no such page: /busy"_s);
}

void TestPageLoader::silentServer_timesOut()
{
    TestHttpServer server([](const HttpRequest&, HttpResponse& out) { out.neverAnswer = true; });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    loader.SetTimeouts(300, 60'000);

    QVERIFY(loadToEnd(loader, server.url()));
    QCOMPARE(loader.FailureReason(), u"连接超时"_s);
    QCOMPARE(loader.BodyText(), QString());
}

void TestPageLoader::tricklingServer_timesOutAtTheTotalLimit()
{
    // Every byte restarts the idle limit, so only the total limit ends this
    // load; what came until then is the body.
    const QByteArray body(200, 'x');
    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(body);
        out.pieceBytes = 1;
        out.pieceDelayMs = 100;
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    loader.SetTimeouts(1'000, 3'000);

    QVERIFY(loadToEnd(loader, server.url()));
    QCOMPARE(loader.FailureReason(), u"连接超时"_s);
    const QString received = loader.BodyText();
    QVERIFY(QString::fromLatin1(body).startsWith(received));
    // Far more than the idle limit alone would have let through.
    QVERIFY2(received.size() > 12, qPrintable(QString::number(received.size())));
    QVERIFY(received.size() < body.size());
}

void TestPageLoader::largeBody_isCutAtTheLimit_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<qint64>("limit");

    const qint64 limit = 64 * 1024;
    QTest::newRow("with a length") << HttpResponse::html(QByteArray(1024 * 1024, 'a')) << limit;

    HttpResponse chunked = HttpResponse::html(QByteArray(1024 * 1024, 'a'));
    chunked.chunkSize = 4096;
    QTest::newRow("chunked") << chunked << limit;

    // 64 MiB that travel as 64 KiB: what is counted is the decoded body.
    HttpResponse bomb = HttpResponse::html(QByteArray(64 * 1024 * 1024, 'a'));
    bomb.gzip = true;
    QTest::newRow("gzip bomb") << bomb << qint64(1024 * 1024);
}

void TestPageLoader::largeBody_isCutAtTheLimit()
{
    QFETCH(HttpResponse, response);
    QFETCH(qint64, limit);

    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) { out = response; });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    loader.SetMaxBodyBytes(limit);

    QVERIFY(loadToEnd(loader, server.url()));
    QCOMPARE(loader.FailureReason(), u"页面过大，已截断"_s);
    QCOMPARE(loader.BodyText(), QString(limit, u'a'));
}

void TestPageLoader::secondNavigate_givesUpTheFirst()
{
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html("<body>" + request.target + "</body>");
        if (request.target == "/first")
            out.delayMs = 300;
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    QSignalSpy completed(&loader, &PageLoader::DocumentComplete);

    loader.Navigate(server.url(u"/first"_s).toString());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, kWaitMs);
    loader.Navigate(server.url(u"/second"_s).toString());
    QVERIFY(loader.Busy());
    QVERIFY(completed.wait(kWaitMs));
    QCOMPARE(loader.BodyText(), u"/second"_s);

    // Well past the first page's answer: it must not complete, late or not.
    QTest::qWait(600);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(loader.BodyText(), u"/second"_s);
    QVERIFY(!loader.Busy());
}

void TestPageLoader::address_arrivesAsEncoded_data()
{
    QTest::addColumn<QString>("addressText"); // with "http://HOST" for the server
    QTest::addColumn<QByteArray>("target");

    // The keywords of the address tests: each arrives exactly as composed.
    const QStringList keywords = {u"C#"_s,      u"AT&T"_s,        u"100%"_s,
                                  u"a/b"_s,     u"c++ 入门"_s,     u"a?b=c"_s,
                                  u"电影 下载"_s, u"\u3000x"_s,      u".."_s,
                                  u"\U0001F600"_s, u"\"<x>\" [y] {z}"_s};
    for (const QString& keyword : keywords) {
        for (const QString& address : {SiteSearchAddress(keyword, u"115.com"_s), MagnetSearchAddress(keyword)}) {
            QString joined = address;
            joined.remove(u'\r').remove(u'\n');
            const qsizetype pathStart = joined.indexOf(u'/', 7);
            QTest::addRow("%s %s", qPrintable(joined.mid(7, pathStart - 7)), qPrintable(keyword))
                << u"http://HOST"_s + address.mid(pathStart) << joined.mid(pathStart).toLatin1();
        }
    }

    // Text that was not encoded beforehand gets encoded on the way.
    QTest::newRow("raw space and Chinese") << u"http://HOST/s?word=a b中"_s << "/s?word=a%20b%E4%B8%AD"_ba;
    QTest::newRow("lines joined") << u"http://HOST/s?wd=1\r\n&rn=100\r\n"_s << "/s?wd=1&rn=100"_ba;
    QTest::newRow("stray percent") << u"http://HOST/s?wd=100%"_s << "/s?wd=100%25"_ba;
}

void TestPageLoader::address_arrivesAsEncoded()
{
    QFETCH(QString, addressText);
    QFETCH(QByteArray, target);

    TestHttpServer server([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<body></body>");
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    addressText.replace(u"HOST"_s, u"127.0.0.1:"_s + QString::number(server.port()));
    QVERIFY(loadToEnd(loader, addressText));
    QCOMPARE(loader.FailureReason(), QString());
    QCOMPARE(server.requests().size(), 1);
    QEXPECT_FAIL("www.cilimao.info ..", "a \"..\" path segment is resolved away by every HTTP client, "
                                        "so this keyword cannot reach the magnet site as composed",
                 Abort);
    QCOMPARE(server.requests().first().target, target);
}

void TestPageLoader::tls_certificateIsVerified_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("failureReason");

    QTest::newRow("self-signed, not trusted") << false << u"安全连接失败"_s;
    QTest::newRow("trusted") << true << QString();
}

void TestPageLoader::tls_certificateIsVerified()
{
    QFETCH(bool, trusted);
    QFETCH(QString, failureReason);

    // Reached through a redirect from http, which must be followed.
    TestHttpServer tlsServer([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<body>secure</body>");
    }, test::LoopbackTlsConfiguration());
    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::redirect(301, tlsServer.url(u"/s"_s).toEncoded());
    });

    const QSslConfiguration systemTls = QSslConfiguration::defaultConfiguration();
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(systemTls); });
    if (trusted) {
        QSslConfiguration withOurs = systemTls;
        withOurs.addCaCertificate(test::LoopbackCertificate());
        QSslConfiguration::setDefaultConfiguration(withOurs);
    }
    QNetworkAccessManager network;
    PageLoader loader(&network);

    QVERIFY(loadToEnd(loader, server.url()));
    QCOMPARE(tlsServer.tlsHandshakes(), 1);
    QCOMPARE(loader.FailureReason(), failureReason);
    QCOMPARE(loader.BodyText(), trusted ? u"secure"_s : QString());
}

void TestPageLoader::httpProxy_carriesSearchEngineRequests()
{
    // How whole-program tests run without the internet: the search engine's
    // address goes to a loopback server that poses as the proxy.
    const QByteArray page = ReadTestData(u"baidu-serp-2015-01-a-page9.html"_s);
    TestHttpServer proxy([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html;charset=utf-8");
    });
    const auto restore = qScopeGuard([] { qunsetenv("http_proxy"); });
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));

    QNetworkAccessManager network;
    PageLoader loader(&network);
    const QString address = SiteSearchAddress(u"win7"_s, u"pan.baidu.com"_s);
    QVERIFY(loadToEnd(loader, address));

    QCOMPARE(loader.FailureReason(), QString());
    QCOMPARE(proxy.requests().size(), 1);
    const HttpRequest& request = proxy.requests().first();
    QCOMPARE(request.target, PageLoader::RequestUrl(address).toEncoded());
    QCOMPARE(request.header("Host"), "www.baidu.com"_ba);
    QVERIFY(loader.BodyText().startsWith(u"<div id=\"wrapper\""_s));
}

QTEST_GUILESS_MAIN(TestPageLoader)
#include "tst_pageloader.moc"
