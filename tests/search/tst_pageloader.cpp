/*
 * Drives PageLoader against loopback TestHttpServer instances, whose handlers choose each answer,
 * and checks the LoadedPage carried by the loader's finished signal: body bytes, HTTP status,
 * failure reason, requested and final address. Each test builds its own QNetworkAccessManager and
 * PageLoader, so cookies and limits live only within one test. The loadToEnd helpers start a load
 * and spin the event loop until exactly one finish arrives. Data functions feed rows through
 * QFETCH, and raw answers built by answer and chunkedAnswer bypass the server's own framing and
 * coding to reach decoding edge cases. initTestCase first clears proxy variables, and the address
 * test sets http_proxy itself and unsets it on the way out.
 */
#include "TestCertificate.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include "engines/Engine.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "sources/SourcesFile.h"

#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <optional>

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
// The reference page (45 bytes) that every decoding row must reproduce exactly; the cut-body rows
// check that what survives is a prefix of it.
const QByteArray kWholePage = "<html><body><h3>whole page</h3></body></html>";

// Both spellings are cleared, because either one may be set in the environment that runs the
// tests.
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// Loads and runs the event loop until the load ends: the page it gave, or
// nothing when it did not end or ended more than once.
std::optional<LoadedPage> loadToEnd(PageLoader& loader, const QUrl& url)
{
    // The spy is attached before load is called, so every emission that belongs to this load is
    // counted.
    QSignalSpy finished(&loader, &PageLoader::finished);
    loader.load(url);
    // A timeout returns nullopt, which makes the caller's QVERIFY(page) fail instead of reading an
    // empty spy.
    if (!finished.wait(kWaitMs))
        return std::nullopt;
    // Without this pass a queued duplicate finish would go unseen, and the count check below could
    // not catch a load that ended twice.
    QCoreApplication::processEvents(); // a second notification would come now
    if (finished.count() != 1)
        return std::nullopt;
    // The first emission, then its first argument, converted from QVariant back to LoadedPage.
    return finished.first().first().value<LoadedPage>();
}

// The same for a request of its own.
std::optional<LoadedPage> loadToEnd(PageLoader& loader, const PageRequest& request)
{
    // The same waiting and counting as the URL overload, but the PageRequest can carry a method, a
    // body, headers and its own limits.
    QSignalSpy finished(&loader, &PageLoader::finished);
    loader.load(request);
    if (!finished.wait(kWaitMs))
        return std::nullopt;
    QCoreApplication::processEvents();
    if (finished.count() != 1)
        return std::nullopt;
    return finished.first().first().value<LoadedPage>();
}

// A whole answer as it goes on the wire, with a Content-Length that matches
// the body sent.
QByteArray answer(const QByteArray& headers, const QByteArray& body)
{
    // The headers argument must end in "\r\n" because it is spliced in before Content-Length; for
    // example, answer("", kWholePage) declares "Content-Length: 45".
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + headers
           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray chunkedAnswer(const QByteArray& headers, const QByteArray& chunks)
{
    // No Content-Length is sent, so the chunks argument must hold the complete chunk framing,
    // including the final "0\r\n\r\n" when the body is meant to end properly.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n" + headers
           + "\r\n" + chunks;
}

// The zlib format, as "deflate" is meant to be sent.
QByteArray zlibStream(const QByteArray& data)
{
    // qCompress puts a 4-byte length of the uncompressed data in front of the zlib stream;
    // dropping it leaves zlib header, deflate data and Adler-32 trailer.
    return qCompress(data).mid(4);
}

} // namespace

// A Qt Test class: each private slot is one test function, and a slot whose name ends in _data
// supplies the rows that its namesake reads with QFETCH.
class TestPageLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void page_isTheBodyAsSent_data();
    void page_isTheBodyAsSent();
    void request_looksLikeADesktopBrowser();
    void redirects_data();
    void redirects();
    void post_sendsTheFormAndFollowsRedirectsAsQtDoes_data();
    void post_sendsTheFormAndFollowsRedirectsAsQtDoes();
    void cookies_areKeptAcrossRedirectsAndLoads();
    void failures_endOnceWithAReason_data();
    void failures_endOnceWithAReason();
    void httpError_keepsTheBodyItSent();
    void cutOrUndecodableBody_fails_data();
    void cutOrUndecodableBody_fails();
    void silentServer_timesOut();
    void tricklingServer_timesOutAtTheTotalLimit();
    void largeBody_isCutAtTheLimit_data();
    void largeBody_isCutAtTheLimit();
    void secondLoad_givesUpTheFirst();
    void searchAddress_arrivesAsEncoded_data();
    void searchAddress_arrivesAsEncoded();
    void tls_certificateIsVerified_data();
    void tls_certificateIsVerified();
    void ownHeaders_goBesidesTheLoaders();
    void redirectNotFollowed_isTheAnswer_data();
    void redirectNotFollowed_isTheAnswer();
    void requestLimits_narrowTheLoaders_data();
    void requestLimits_narrowTheLoaders();
    void requestFields_holdForTheirLoadOnly();
    void retryAfter_isKept();
};

// Qt Test runs this once, before any test function.
void TestPageLoader::initTestCase()
{
    // The loopback server must be reached directly, whatever the machine's
    // own proxy settings say.
    for (const char* name : kProxyVariables)
        qunsetenv(name);
}

// Every row expects the same decoded bytes, whatever charset, transfer framing or content coding
// carried them.
void TestPageLoader::page_isTheBodyAsSent_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QByteArray>("body");

    const QByteArray gbkPage = "<html><body><h3>" + kGbkTitle + "</h3></body></html>";
    QTest::newRow("utf-8") << HttpResponse::html(kWholePage, "text/html; charset=utf-8")
                           << kWholePage;
    // The declared charset must not change the bytes: the loader hands back the GBK body as it was
    // sent, without converting it.
    QTest::newRow("gbk, bytes untouched")
        << HttpResponse::html(gbkPage, "text/html; charset=GBK") << gbkPage;

    // The server compresses the body itself; the expected value stays uncompressed, so the loader
    // must decode it.
    HttpResponse gzipped = HttpResponse::html(gbkPage);
    gzipped.gzip = true;
    QTest::newRow("gzip") << gzipped << gbkPage;

    // Chunk and piece sizes differ, so chunk headers and compressed bytes straddle the server's
    // separate writes.
    HttpResponse chunked = HttpResponse::html(kWholePage);
    chunked.gzip = true;
    chunked.chunkSize = 7;
    chunked.pieceBytes = 5;
    QTest::newRow("gzip, chunked, in small pieces") << chunked << kWholePage;

    // A response whose raw bytes go out as they are, so the test controls the head and the coding
    // completely.
    const auto raw = [](const QByteArray& bytes) {
        HttpResponse response;
        response.raw = bytes;
        return response;
    };
    QTest::newRow("deflate, zlib format")
        << raw(answer("Content-Encoding: deflate\r\n", zlibStream(kWholePage))) << kWholePage;
    // Stripping the 2-byte zlib header and the 4-byte Adler-32 trailer leaves a bare deflate
    // stream, which must be accepted as well.
    QTest::newRow("deflate, bare stream")
        << raw(answer("Content-Encoding: deflate\r\n", zlibStream(kWholePage).mid(2).chopped(4)))
        << kWholePage;
    // Codings are undone in reverse order of listing; here both are gzip, so the body must go
    // through two decodings.
    QTest::newRow("gzip twice, both named") << raw(answer(
        "Content-Encoding: gzip, gzip\r\n", TestHttpServer::gzip(TestHttpServer::gzip(kWholePage))))
                                            << kWholePage;
    // Two gzip members back to back, split after the first 10 bytes of the page; decoding must go
    // on past the end of the first member.
    QTest::newRow("gzip, two members")
        << raw(answer("Content-Encoding: gzip\r\n", TestHttpServer::gzip(kWholePage.left(10))
                                                        + TestHttpServer::gzip(kWholePage.mid(10))))
        << kWholePage;
    // identity names no coding at all, so the bytes are taken as they arrive.
    QTest::newRow("identity") << raw(answer("Content-Encoding: identity\r\n", kWholePage))
                              << kWholePage;
}

// The handler copies the row's response for every request, and no redirect happens, so the
// requested and final addresses must match.
void TestPageLoader::page_isTheBodyAsSent()
{
    QFETCH(HttpResponse, response);
    QFETCH(QByteArray, body);

    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) { out = response; });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url(u"/page"_s));
    QVERIFY(page);
    QCOMPARE(page->failureReason, QString());
    QVERIFY(page->loaded());
    QCOMPARE(page->body, body);
    QCOMPARE(page->httpStatus, 200);
    QCOMPARE(page->requestedUrl, server.url(u"/page"_s));
    QCOMPARE(page->finalUrl, server.url(u"/page"_s));
}

// Checks the headers of the single GET against the browser-like set the loader sends.
void TestPageLoader::request_looksLikeADesktopBrowser()
{
    TestHttpServer server(
        [](const HttpRequest&, HttpResponse& out) { out = HttpResponse::html("<body>ok</body>"); });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    QVERIFY(loadToEnd(loader, server.url(u"/s?wd=x"_s)));

    // Exactly one request must reach the server: no preflight and no retry.
    QCOMPARE(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    QCOMPARE(request.method, "GET"_ba);
    // The target is the path and query as they went on the wire.
    QCOMPARE(request.target, "/s?wd=x"_ba);
    // On failure, QVERIFY2 prints the User-Agent that was actually sent.
    QVERIFY2(request.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT"),
             request.header("User-Agent").constData());
    QVERIFY(request.header("Accept").startsWith("text/html,"));
    QCOMPARE(request.header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8"_ba);
    // Compressed pages are welcome, in the codings whose end can be checked.
    QSet<QByteArray> codings;
    // Splitting on commas and trimming each item makes order and spacing irrelevant; the set must
    // then equal exactly gzip and deflate, so advertising any further coding fails.
    for (const QByteArray& coding : request.header("Accept-Encoding").split(','))
        codings.insert(coding.trimmed());
    QCOMPARE(codings, (QSet<QByteArray>{"gzip", "deflate"}));
}

// An empty failure reason means success; the end path is only checked when the load succeeds.
void TestPageLoader::redirects_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("failureReason");
    QTest::addColumn<QString>("endPath");

    // /chain/5 walks 5 to 0, and the status is statuses[left % 5]: 5 gives 301, 4 gives 308, 3
    // gives 307, 2 gives 303, 1 gives 302, so each status is used once.
    QTest::newRow("301, 302, 303, 307, 308") << u"/chain/5"_s << QString() << u"/chain/0"_s;
    // Ten hops succeed and eleven fail, which pins the loader's redirect limit between those two
    // counts.
    QTest::newRow("ten hops") << u"/chain/10"_s << QString() << u"/chain/0"_s;
    QTest::newRow("eleven hops") << u"/chain/11"_s << u"重定向次数过多"_s << QString();
    // A page that redirects to itself must end with the same reason instead of looping forever.
    QTest::newRow("loop") << u"/loop"_s << u"重定向次数过多"_s << QString();
}

void TestPageLoader::redirects()
{
    QFETCH(QString, start);
    QFETCH(QString, failureReason);
    QFETCH(QString, endPath);

    // Static, so the captureless handler can use it.
    static const int statuses[] = {301, 302, 303, 307, 308};
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        if (request.target == "/loop") {
            out = HttpResponse::redirect(302, "/loop");
        } else if (request.target == "/chain/0") {
            out = HttpResponse::html("<body>arrived</body>");
        } else {
            // mid(7) skips "/chain/", so "/chain/11" gives 11, which redirects with statuses[1] =
            // 302 to /chain/10.
            const int left = request.target.mid(7).toInt();
            out = HttpResponse::redirect(statuses[left % 5],
                                         "/chain/" + QByteArray::number(left - 1));
        }
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url(start));
    QVERIFY(page);
    QCOMPARE(page->failureReason, failureReason);
    QCOMPARE(page->requestedUrl, server.url(start));
    // On failure the body and final address are left unchecked; only the reason and the requested
    // address count.
    if (failureReason.isEmpty()) {
        QCOMPARE(page->body, "<body>arrived</body>"_ba);
        QCOMPARE(page->finalUrl, server.url(endPath));
    }
    // Qt at times sends a hop twice; what counts is how far it went.
    QSet<QByteArray> visited;
    for (const HttpRequest& request : server.requests())
        visited.insert(request.target);
    // /chain/0 is reached only when a chain load succeeds; the eleven-hop load must stop before
    // it, and the loop never has that target.
    QCOMPARE(visited.contains("/chain/0"),
             failureReason.isEmpty() && start.startsWith(u"/chain/"_s));
    // At most the start plus kMaxRedirects distinct targets may be asked.
    QVERIFY(visited.size() <= PageLoader::kMaxRedirects + 1);
}

// Each row gives the redirect status, the method the landing page must see, and whether the form
// travels with it.
void TestPageLoader::post_sendsTheFormAndFollowsRedirectsAsQtDoes_data()
{
    QTest::addColumn<int>("redirect");      // the status that sends the form on, 0 for none
    QTest::addColumn<QByteArray>("method"); // what the page it lands on is asked with
    QTest::addColumn<bool>("formAgain");    // that ask carries the form

    // Without a redirect, the landing request is the original POST itself.
    QTest::newRow("no redirect") << 0 << "POST"_ba << true;
    // As browsers do: the form is not sent again after these ...
    QTest::newRow("301") << 301 << "GET"_ba << false;
    QTest::newRow("302") << 302 << "GET"_ba << false;
    QTest::newRow("303") << 303 << "GET"_ba << false;
    // ... and these say the request goes again as it was.
    QTest::newRow("307") << 307 << "POST"_ba << true;
    QTest::newRow("308") << 308 << "POST"_ba << true;
}

// The landing page echoes its method and body, so the final page shows exactly what the last hop
// carried.
void TestPageLoader::post_sendsTheFormAndFollowsRedirectsAsQtDoes()
{
    QFETCH(int, redirect);
    QFETCH(QByteArray, method);
    QFETCH(bool, formAgain);

    // Already form-encoded: the loader must send these bytes unchanged as the body.
    const QByteArray form = "q=win7%20site%3Apan.baidu.com";
    const QByteArray formType = "application/x-www-form-urlencoded";
    TestHttpServer server([&](const HttpRequest& request, HttpResponse& out) {
        if (redirect != 0 && request.target == "/html/")
            out = HttpResponse::redirect(redirect, "/landed");
        else
            out = HttpResponse::html("<body>" + request.method + ' ' + request.body + "</body>");
    });
    QNetworkAccessManager network;
    // Counts the manager's replies, to prove that each hop got a reply of its own.
    QSignalSpy replies(&network, &QNetworkAccessManager::finished);
    PageLoader loader(&network);
    QSignalSpy finished(&loader, &PageLoader::finished);
    // Positional PageRequest fields: method, address, body, content type.
    loader.load(PageRequest{"POST"_ba, server.url(u"/html/"_s), form, formType});
    QVERIFY(finished.wait(kWaitMs));

    const auto page = finished.first().first().value<LoadedPage>();
    QCOMPARE(page.failureReason, QString());
    QCOMPARE(page.requestedUrl, server.url(u"/html/"_s));
    // The first request is always the original POST, whatever the row.
    const HttpRequest& first = server.requests().first();
    QCOMPARE(first.method, "POST"_ba);
    QCOMPARE(first.body, form);
    QCOMPARE(first.header("Content-Type"), formType);
    // Everything else is what a GET sends.
    QVERIFY(first.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT"));
    QCOMPARE(first.header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8"_ba);

    // The last request is the landing hop, or the same POST when nothing redirected.
    const HttpRequest& last = server.requests().last();
    QCOMPARE(last.method, method);
    QCOMPARE(last.body, formAgain ? form : QByteArray());
    QCOMPARE(last.header("Content-Type"), formAgain ? formType : QByteArray());
    // Each hop is asked once, by a reply of its own. When Qt follows a
    // redirect inside one reply, the worker of the first hop can still be
    // alive as the second starts and send the form once more, and the load
    // then fails as "网络错误" (one run in twenty, one in five under load).
    QCOMPARE(server.requests().size(), redirect != 0 ? 2 : 1);
    QCOMPARE(replies.size(), server.requests().size());
    // For example, row 303 expects "<body>GET </body>": method, one space and an empty form.
    QCOMPARE(page.body, "<body>" + method + ' ' + (formAgain ? form : QByteArray()) + "</body>");
    if (redirect != 0)
        QCOMPARE(page.finalUrl, server.url(u"/landed"_s));
}

void TestPageLoader::cookies_areKeptAcrossRedirectsAndLoads()
{
    // The search engine sets its cookie on a redirect and expects it back
    // on every later request.
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        if (request.target == "/start") {
            out = HttpResponse::redirect(302, "/page");
            // The cookie is set on the redirect answer itself, before the page the load ends on.
            out.header("Set-Cookie", "BAIDUID=abc123; Path=/");
        } else {
            // The page echoes the Cookie header it received, so the body shows what the client
            // sent.
            out = HttpResponse::html(request.header("Cookie"));
        }
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    std::optional<LoadedPage> page = loadToEnd(loader, server.url(u"/start"_s));
    QVERIFY(page);
    // The cookie set by the redirect went out on the next hop of the same load.
    QCOMPARE(page->body, "BAIDUID=abc123"_ba);
    // A separate later load to another path must still send it: cookies outlive a single load of
    // the same loader.
    page = loadToEnd(loader, server.url(u"/other"_s));
    QVERIFY(page);
    QCOMPARE(page->body, "BAIDUID=abc123"_ba);
}

// Each row gives an address that cannot give a page and the reason the loader must report.
void TestPageLoader::failures_endOnceWithAReason_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<QString>("failureReason");

    QTest::newRow("connection refused") << TestHttpServer::refusedUrl() << u"无法连接服务器"_s;
    // "hangup" is a marker that the test replaces with the hang-up server's address, which is
    // unknown while rows are built.
    QTest::newRow("hung up without an answer") << QUrl(u"hangup"_s) << u"无法连接服务器"_s;
    QTest::newRow("empty address") << QUrl() << u"地址无效"_s;
    QTest::newRow("not an address") << QUrl(u"www baidu com"_s) << u"地址无效"_s;
    // A well-formed address with a scheme the loader does not load is treated as invalid, like the
    // malformed ones.
    QTest::newRow("other scheme") << QUrl(u"ftp://127.0.0.1/x"_s) << u"地址无效"_s;
}

void TestPageLoader::failures_endOnceWithAReason()
{
    QFETCH(QUrl, address);
    QFETCH(QString, failureReason);

    // This server closes every connection without answering.
    TestHttpServer server([](const HttpRequest&, HttpResponse& out) { out.hangUp = true; });
    if (address == QUrl(u"hangup"_s))
        address = server.url();
    QNetworkAccessManager network;
    PageLoader loader(&network);

    // A good page first, so that nothing of it may survive the failure.
    TestHttpServer goodServer([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<body>earlier page</body>");
    });
    QVERIFY(loadToEnd(loader, goodServer.url()));

    const std::optional<LoadedPage> page = loadToEnd(loader, address);
    QVERIFY(page);
    QCOMPARE(page->failureReason, failureReason);
    // Neither a body nor success may be carried over from the earlier good page.
    QVERIFY(!page->loaded());
    QCOMPARE(page->body, QByteArray());
    // The requested address is echoed even when it is empty or malformed.
    QCOMPARE(page->requestedUrl, address);
}

// An HTTP error status still yields a page: the reason names the status, and the body that came
// with it is kept.
void TestPageLoader::httpError_keepsTheBodyItSent()
{
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html("<body>no such page: " + request.target + "</body>");
        // /gone gets 404 and every other path 503; only /busy is also gzipped, so error bodies are
        // decoded too.
        out.status = request.target == "/gone" ? 404 : 503;
        out.gzip = request.target == "/busy";
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    std::optional<LoadedPage> page = loadToEnd(loader, server.url(u"/gone"_s));
    QVERIFY(page);
    // The reason is "HTTP " followed by the status number.
    QCOMPARE(page->failureReason, u"HTTP 404"_s);
    QCOMPARE(page->httpStatus, 404);
    QCOMPARE(page->body, "<body>no such page: /gone</body>"_ba);

    page = loadToEnd(loader, server.url(u"/busy"_s));
    QVERIFY(page);
    QCOMPARE(page->failureReason, u"HTTP 503"_s);
    QCOMPARE(page->body, "<body>no such page: /busy</body>"_ba);
}

// Each answer carries a matching Content-Length, so only the coded stream itself can show that the
// body is cut or broken.
void TestPageLoader::cutOrUndecodableBody_fails_data()
{
    QTest::addColumn<QByteArray>("answer"); // head and body as sent
    QTest::addColumn<QString>("failureReason");

    const QByteArray gzip = TestHttpServer::gzip(kWholePage);
    const QByteArray deflate = zlibStream(kWholePage);
    // Made by the brotli and zstd tools from kWholePage.
    const QByteArray br = QByteArray::fromHex(
        "1b2c0000c4318e74b0416ef2e1d661030e1c9a7e5c6cf090957485e99725a1363dd84fa2f1f1aceb4ea46114");
    const QByteArray zstd = QByteArray::fromHex(
        "28b52ffd00686901003c68746d6c3e3c626f64793e3c68333e77686f6c6520706167653c2f68333e3c2f"
        "626f64793e3c2f68746d6c3e");
    // Keeps the first half, rounded down: for example, 9 bytes become 4.
    const auto half = [](const QByteArray& bytes) { return bytes.left(bytes.size() / 2); };

    const QString incomplete = u"页面不完整"_s;
    const QString unknownCoding = u"页面压缩格式不受支持"_s;

    // Cut where the length says the body ends: only the coded stream can tell.
    QTest::newRow("gzip, cut in half")
        << answer("Content-Encoding: gzip\r\n", half(gzip)) << incomplete;
    // Dropping the 8-byte gzip trailer (CRC-32 and length) leaves a stream whose end cannot be
    // confirmed.
    QTest::newRow("gzip, without its trailer")
        << answer("Content-Encoding: gzip\r\n", gzip.chopped(8)) << incomplete;
    QTest::newRow("deflate, cut in half")
        << answer("Content-Encoding: deflate\r\n", half(deflate)) << incomplete;
    // The 10-byte gzip header stays, followed by bytes that are no deflate data.
    QTest::newRow("gzip, damaged")
        << answer("Content-Encoding: gzip\r\n", gzip.left(10) + "garbage!") << incomplete;
    // An empty body declared as gzip counts as incomplete, not as an empty page.
    QTest::newRow("gzip, empty body") << answer("Content-Encoding: gzip\r\n", {}) << incomplete;
    // One byte is only part of the zlib header.
    QTest::newRow("deflate, one byte")
        << answer("Content-Encoding: deflate\r\n", deflate.left(1)) << incomplete;
    // Named twice but coded once: the second decoding finds no gzip stream.
    QTest::newRow("gzip, gzip on a body gzipped once")
        << answer("Content-Encoding: gzip, gzip\r\n", gzip) << incomplete;
    // A chunk size that is no hexadecimal number ends the body for Qt as if
    // it were the last chunk; the coded stream is then cut.
    QTest::newRow("chunked gzip, size not hexadecimal")
        << chunkedAnswer("Content-Encoding: gzip\r\n",
                         "10\r\n" + gzip.left(16) + "\r\nzz\r\n" + gzip.mid(16) + "\r\n0\r\n\r\n")
        << incomplete;
    // The very first size is broken, so not one compressed byte arrives.
    QTest::newRow("chunked gzip, first size not hexadecimal")
        << chunkedAnswer("Content-Encoding: gzip\r\n", "zz\r\n" + gzip + "\r\n0\r\n\r\n")
        << incomplete;
    // Codings we never asked for cannot be checked or read.
    QTest::newRow("br, cut in half")
        << answer("Content-Encoding: br\r\n", half(br)) << unknownCoding;
    QTest::newRow("zstd, cut in half")
        << answer("Content-Encoding: zstd\r\n", half(zstd)) << unknownCoding;
    // Even a complete br body fails, because the loader cannot decode it.
    QTest::newRow("br, whole") << answer("Content-Encoding: br\r\n", br) << unknownCoding;
    QTest::newRow("unknown name") << answer("Content-Encoding: x-foo\r\n", kWholePage)
                                  << unknownCoding;
    // An unknown coding anywhere in the list fails the load, even when the gzip layer is sound.
    QTest::newRow("gzip then an unknown one")
        << answer("Content-Encoding: gzip, x-foo\r\n", gzip) << unknownCoding;
}

void TestPageLoader::cutOrUndecodableBody_fails()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, failureReason);

    // Every request gets the row's bytes exactly as written.
    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) { out.raw = answer; });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url());
    QVERIFY(page);
    QCOMPARE(page->failureReason, failureReason);
    QVERIFY(!page->loaded());
    // What could be decoded stays, for what it is worth.
    QVERIFY(kWholePage.startsWith(page->body));
}

// The first argument of SetTimeouts is the idle limit and the second the total limit; 300 ms of
// silence must end the load long before a minute.
void TestPageLoader::silentServer_timesOut()
{
    TestHttpServer server([](const HttpRequest&, HttpResponse& out) { out.neverAnswer = true; });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    loader.SetTimeouts(300, 60'000);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url());
    QVERIFY(page);
    QCOMPARE(page->failureReason, u"连接超时"_s);
    // Nothing arrived, so the body stays empty.
    QCOMPARE(page->body, QByteArray());
}

void TestPageLoader::tricklingServer_timesOutAtTheTotalLimit()
{
    // Every byte restarts the idle limit, so only the total limit ends this
    // load; what came until then is the body.
    const QByteArray body(200, 'x');
    // 200 bytes at one byte per 100 ms would take about 20 seconds, far beyond the 3-second total
    // limit.
    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(body);
        out.pieceBytes = 1;
        out.pieceDelayMs = 100;
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    // Each byte comes well within the 1-second idle limit, so only the 3-second total can end the
    // load.
    loader.SetTimeouts(1'000, 3'000);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url());
    QVERIFY(page);
    QCOMPARE(page->failureReason, u"连接超时"_s);
    QVERIFY(body.startsWith(page->body));
    // Far more than the idle limit alone would have let through.
    QVERIFY2(page->body.size() > 12, qPrintable(QString::number(page->body.size())));
    // Fewer than all 200 bytes arrived, so the load really was cut off and did not simply finish.
    QVERIFY(page->body.size() < body.size());
}

void TestPageLoader::largeBody_isCutAtTheLimit_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<qint64>("limit");

    // 64 KiB allowed out of a 1 MiB body, sent with a Content-Length.
    const qint64 limit = 64 * 1024;
    QTest::newRow("with a length") << HttpResponse::html(QByteArray(1024 * 1024, 'a')) << limit;

    HttpResponse chunked = HttpResponse::html(QByteArray(1024 * 1024, 'a'));
    // Chunked, so the size is not known in advance and the limit must be enforced while reading.
    chunked.chunkSize = 4096;
    QTest::newRow("chunked") << chunked << limit;

    // 64 MiB that travel as 64 KiB: what is counted is the decoded body.
    HttpResponse bomb = HttpResponse::html(QByteArray(64 * 1024 * 1024, 'a'));
    bomb.gzip = true;
    // The limit is 1 MiB of decoded output, although far less than that travels.
    QTest::newRow("gzip bomb") << bomb << qint64(1024 * 1024);

    // The same, coded twice: the limit holds for the last decoding's output.
    const QByteArray once = TestHttpServer::gzip(QByteArray(64 * 1024 * 1024, 'a'));
    HttpResponse doubleBomb;
    // Raw bytes, because the server's gzip flag codes the body only once.
    doubleBomb.raw = answer("Content-Encoding: gzip, gzip\r\n", TestHttpServer::gzip(once));
    QTest::newRow("gzip bomb, coded twice") << doubleBomb << qint64(1024 * 1024);
}

void TestPageLoader::largeBody_isCutAtTheLimit()
{
    QFETCH(HttpResponse, response);
    QFETCH(qint64, limit);

    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) { out = response; });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    // The loader-wide body limit, used by every load without a limit of its own.
    loader.SetMaxBodyBytes(limit);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url());
    QVERIFY(page);
    // Crossing the limit still gives a page, with this reason, cut to exactly the limit: for
    // example, 65536 bytes of 'a' in the first row.
    QCOMPARE(page->failureReason, u"页面过大，已截断"_s);
    QCOMPARE(page->body, QByteArray(limit, 'a'));
}

// A load started while another is running replaces it: only the second one ever reports.
void TestPageLoader::secondLoad_givesUpTheFirst()
{
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html(request.target);
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    QSignalSpy finished(&loader, &PageLoader::finished);

    // The second load starts once the first answer is out: Qt reads it on
    // its own thread meanwhile, so its end may already wait in the queue.
    int reportedBefore = -1;
    server.setAnswerWrittenHandler([&] {
        if (reportedBefore >= 0)
            return;
        QTest::qSleep(50);
        // Must stay 0: the first load may not have reported before the second one starts.
        reportedBefore = int(finished.count());
        loader.load(server.url(u"/second"_s));
    });
    loader.load(server.url(u"/first"_s));

    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(reportedBefore, 0);
    // Waits until both answers are written, so any late finish of the first load has had its
    // chance to arrive.
    QVERIFY(server.waitForAnswers(2));
    // Delivers anything still queued before counting.
    QCoreApplication::processEvents();
    // One finish only, and it must carry the second page.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<LoadedPage>().body, "/second"_ba);
}

// Each keyword is tried against a site-search source and a list source; only the list source
// refuses dot segments.
void TestPageLoader::searchAddress_arrivesAsEncoded_data()
{
    QTest::addColumn<SearchSource>("source");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("refused");

    // A site-search source; its rows never expect a refusal.
    const SearchSource site{u"115网盘"_s, SourceKind::SiteSearch, u"115.com"_s};
    // The built-in source at index 2.
    const SearchSource magnet = BuiltInSources().at(2);
    // The keywords of the address tests: each arrives exactly as composed,
    // or, where no client can send it so, is refused.
    const QStringList keywords = {
        u"C#"_s,        u"AT&T"_s,    u"100%"_s, u"a/b"_s,        u"c++ 入门"_s,        u"a?b=c"_s,
        u"电影 下载"_s, u"\u3000x"_s, u".."_s,   u"\U0001F600"_s, u"\"<x>\" [y] {z}"_s, u"."_s,
        u"..."_s};
    for (const QString& keyword : keywords) {
        // As a whole path segment, "." and ".." are resolved away by every
        // HTTP client: Qt too, encoded or not (it decodes %2E).
        const bool dotSegment = keyword == u"." || keyword == u"..";
        QTest::addRow("site %s", qPrintable(keyword)) << site << keyword << false;
        QTest::addRow("magnet %s", qPrintable(keyword)) << magnet << keyword << dotSegment;
    }
}

// The proxy answers every request with an empty page and records it, so the test can see the exact
// target the client sent.
void TestPageLoader::searchAddress_arrivesAsEncoded()
{
    QFETCH(SearchSource, source);
    QFETCH(QString, keyword);
    QFETCH(bool, refused);

    // How whole-program tests run without the internet: the search's own
    // address goes to a loopback server that poses as the proxy.
    TestHttpServer proxy(
        [](const HttpRequest&, HttpResponse& out) { out = HttpResponse::html("<body></body>"); });
    // The guard unsets the variable on every exit, including the early return and a failed
    // QCOMPARE, which returns from the function.
    const auto restore = qScopeGuard([] { qunsetenv("http_proxy"); });
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
    QNetworkAccessManager network;
    PageLoader loader(&network);

    if (refused) {
        // Rather than ask another address, the search fails at once and
        // says why; nothing leaves the program.
        QCOMPARE(Engine(source.list).refusal({source, keyword}), DotKeywordRefusal());
        Search search(loader);
        QSignalSpy failed(&search, &Search::searchFailed);
        QSignalSpy ready(&search, &Search::resultsReady);
        // start gives a non-zero value even though the search is going to fail.
        QVERIFY(search.start({source, keyword}) != 0);
        QVERIFY(failed.wait(kWaitMs));
        // The second argument of searchFailed is the reason text.
        QCOMPARE(failed.first().at(1).toString(), DotKeywordRefusal());
        QCOMPARE(ready.count(), 0);
        // The refused search sent nothing, not even to the proxy.
        QCOMPARE(proxy.requests().size(), 0);
        return;
    }
    QCOMPARE(Engine(source.list).refusal({source, keyword}), QString());

    // Baidu at the plain-http address the tests pose as; the magnet site at its own.
    const QUrl address = source.kind == SourceKind::ListSearch
                             ? Engine(source.list).request({source, keyword}).url
                             : BuiltInEngines()
                                   .first()
                                   .request({source, keyword}, QUrl(u"http://www.baidu.com"_s))
                                   .url;
    const std::optional<LoadedPage> page = loadToEnd(loader, address);
    QVERIFY(page);
    QCOMPARE(page->failureReason, QString());
    QCOMPARE(proxy.requests().size(), 1);
    // Through a proxy the target is the whole absolute address, so comparing it with toEncoded
    // shows that the keyword's encoding arrived unchanged.
    QCOMPARE(proxy.requests().first().header("Host"), address.host().toLatin1());
    QCOMPARE(proxy.requests().first().target, address.toEncoded());
}

// Without the test CA the handshake must fail with the security reason; with it, the page loads.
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
    TestHttpServer tlsServer(
        [](const HttpRequest&, HttpResponse& out) {
            out = HttpResponse::html("<body>secure</body>");
        },
        test::LoopbackTlsConfiguration());
    // The plain-http server redirects every request to the TLS server's /s.
    TestHttpServer server([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::redirect(301, tlsServer.url(u"/s"_s).toEncoded());
    });

    // The process-wide default is saved and restored by the guard, so a trusted row cannot leak
    // into later tests.
    const QSslConfiguration systemTls = QSslConfiguration::defaultConfiguration();
    const auto restore =
        qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(systemTls); });
    // The loopback certificate is added as a CA to the default configuration before the manager
    // and loader are created.
    if (trusted) {
        QSslConfiguration withOurs = systemTls;
        withOurs.addCaCertificate(test::LoopbackCertificate());
        QSslConfiguration::setDefaultConfiguration(withOurs);
    }
    QNetworkAccessManager network;
    PageLoader loader(&network);

    const std::optional<LoadedPage> page = loadToEnd(loader, server.url());
    QVERIFY(page);
    // One handshake in both rows proves the http-to-https redirect was followed even when the
    // certificate is then rejected.
    QCOMPARE(tlsServer.tlsHandshakes(), 1);
    QCOMPARE(page->failureReason, failureReason);
    // A rejected certificate leaves no body.
    QCOMPARE(page->body, trusted ? "<body>secure</body>"_ba : QByteArray());
}

// The request's own headers are added to the loader's; where a name matches, the request's value
// wins.
void TestPageLoader::ownHeaders_goBesidesTheLoaders()
{
    TestHttpServer server(
        [](const HttpRequest&, HttpResponse& out) { out = HttpResponse::html("{}", "text/json"); });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    PageRequest request(QByteArrayLiteral("GET"), server.url(u"/api"_s));
    request.headers = {{"Accept", "application/json"}, {"X-Requested-With", "XMLHttpRequest"}};
    QVERIFY(loadToEnd(loader, request));

    const HttpRequest& sent = server.requests().first();
    // One of the same name replaces the loader's; the others stay.
    QCOMPARE(sent.header("Accept"), "application/json"_ba);
    QCOMPARE(sent.header("X-Requested-With"), "XMLHttpRequest"_ba);
    // Counted case-insensitively, so a second Accept differing only in case would still fail.
    int accepts = 0;
    for (const auto& header : sent.headers)
        accepts += header.first.compare("Accept", Qt::CaseInsensitive) == 0;
    QCOMPARE(accepts, 1);
    // The loader's other defaults still go out beside the request's own headers.
    QVERIFY(sent.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT"));
    QCOMPARE(sent.header("Accept-Language"), "zh-CN,zh;q=0.9,en;q=0.8"_ba);
}

// With redirects off, the redirect answer itself is the result, and its final address is the
// Location resolved against the request.
void TestPageLoader::redirectNotFollowed_isTheAnswer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("pointsTo"); // path on the server, or a whole address

    QTest::newRow("302, a path") << "GET"_ba << 302 << "/share/init?surl=x"_ba
                                 << u"/share/init?surl=x"_s;
    // A relative Location resolves against /s/1x, giving /s/error/404.html.
    QTest::newRow("301, relative")
        << "GET"_ba << 301 << "error/404.html"_ba << u"/s/error/404.html"_s;
    // An absolute Location on another host is kept as it is.
    QTest::newRow("302, another host")
        << "GET"_ba << 302 << "https://example.org/x"_ba << u"https://example.org/x"_s;
    // Even a 307 POST, which would be sent again if followed, must not be.
    QTest::newRow("307 of a POST, not sent again")
        << "POST"_ba << 307 << "/landed"_ba << u"/landed"_s;
}

void TestPageLoader::redirectNotFollowed_isTheAnswer()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QString, pointsTo);

    // Only /s/ paths redirect; the "followed" page exists to be reached if the loader wrongly
    // follows.
    TestHttpServer server([&](const HttpRequest& request, HttpResponse& out) {
        if (request.target.startsWith("/s/"))
            out = HttpResponse::redirect(status, location);
        else
            out = HttpResponse::html("<body>followed</body>");
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    PageRequest request(method, server.url(u"/s/1x"_s), "pwd=1",
                        "application/x-www-form-urlencoded");
    request.followRedirects = false;
    const std::optional<LoadedPage> page = loadToEnd(loader, request);
    QVERIFY(page);
    // The unfollowed redirect counts as success, not as an HTTP error.
    QCOMPARE(page->failureReason, QString());
    QCOMPARE(page->httpStatus, status);
    QCOMPARE(page->requestedUrl, server.url(u"/s/1x"_s));
    QCOMPARE(page->finalUrl, pointsTo.startsWith(u'/') ? server.url(pointsTo) : QUrl(pointsTo));
    // A single request: nothing was followed.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, method);
}

// Whichever of the loader's and the request's body limits is smaller is the one that cuts.
void TestPageLoader::requestLimits_narrowTheLoaders_data()
{
    QTest::addColumn<qint64>("loaderLimit");
    QTest::addColumn<qint64>("requestLimit");
    QTest::addColumn<qint64>("cutAt");

    QTest::newRow("the request's, below the loader's")
        << qint64(64 * 1024) << qint64(1000) << qint64(1000);
    QTest::newRow("the loader's, below the request's")
        << qint64(500) << qint64(1000) << qint64(500);
}

void TestPageLoader::requestLimits_narrowTheLoaders()
{
    QFETCH(qint64, loaderLimit);
    QFETCH(qint64, requestLimit);
    QFETCH(qint64, cutAt);

    // /silent never answers; every other path gets 256 KiB, above both limits in each row.
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        if (request.target == "/silent")
            out.neverAnswer = true;
        else
            out = HttpResponse::html(QByteArray(256 * 1024, 'a'));
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);
    loader.SetMaxBodyBytes(loaderLimit);
    // Both loader limits are a minute, so only the request's own timeout can end the /silent load.
    loader.SetTimeouts(60'000, 60'000);

    PageRequest request(QByteArrayLiteral("GET"), server.url(u"/big"_s));
    request.maxBodyBytes = requestLimit;
    std::optional<LoadedPage> page = loadToEnd(loader, request);
    QVERIFY(page);
    QCOMPARE(page->failureReason, u"页面过大，已截断"_s);
    // overLimit marks the cut page besides the reason text.
    QVERIFY(page->overLimit);
    QCOMPARE(page->body, QByteArray(cutAt, 'a'));

    // The request's time limit ends a load the loader would wait a minute for.
    request.url = server.url(u"/silent"_s);
    // The request's 300 ms idle limit overrides the loader's minute.
    request.timeoutMs = 300;
    page = loadToEnd(loader, request);
    QVERIFY(page);
    QCOMPARE(page->failureReason, u"连接超时"_s);
}

void TestPageLoader::requestFields_holdForTheirLoadOnly()
{
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        if (request.target == "/moved") {
            out = HttpResponse::redirect(302, "/page");
        } else {
            out = HttpResponse::html(QByteArray(2000, 'a'));
            // /slow waits 600 ms, twice the 300 ms the narrow request allowed.
            out.delayMs = request.target == "/slow" ? 600 : 0;
        }
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    // Every override at once: no redirects, a 10-byte limit, a 300 ms timeout and one extra
    // header.
    PageRequest narrow(QByteArrayLiteral("GET"), server.url(u"/moved"_s));
    narrow.followRedirects = false;
    narrow.maxBodyBytes = 10;
    narrow.timeoutMs = 300;
    narrow.headers = {{"X-Requested-With", "XMLHttpRequest"}};
    std::optional<LoadedPage> page = loadToEnd(loader, narrow);
    QVERIFY(page);
    // The 302 itself came back, not followed.
    QCOMPARE(page->httpStatus, 302);

    // The next load is the loader's own again: redirects followed, no
    // small limits, none of the other request's headers.
    page = loadToEnd(loader, server.url(u"/moved"_s));
    QVERIFY(page);
    QCOMPARE(page->failureReason, QString());
    QCOMPARE(page->finalUrl, server.url(u"/page"_s));
    // The full 2000 bytes: the 10-byte limit did not carry over.
    QCOMPARE(page->body.size(), 2000);
    // The last request is the one to /page, and it lacks the narrow request's header.
    QCOMPARE(server.requests().last().header("X-Requested-With"), QByteArray());
    page = loadToEnd(loader, server.url(u"/slow"_s));
    QVERIFY(page);
    // A 600 ms wait succeeds because the 300 ms timeout ended with its own load.
    QCOMPARE(page->failureReason, QString());
}

void TestPageLoader::retryAfter_isKept()
{
    TestHttpServer server([](const HttpRequest& request, HttpResponse& out) {
        // Every path gets the same JSON body; only /busy adds status 429 and a Retry-After header.
        out = HttpResponse::html(R"({"errno":-62})", "application/json");
        if (request.target == "/busy") {
            out.status = 429;
            out.header("Retry-After", "120");
        }
    });
    QNetworkAccessManager network;
    PageLoader loader(&network);

    std::optional<LoadedPage> page = loadToEnd(loader, server.url(u"/busy"_s));
    QVERIFY(page);
    QCOMPARE(page->httpStatus, 429);
    QCOMPARE(page->failureReason, u"HTTP 429"_s);
    // The header value is kept as raw bytes, not parsed into seconds.
    QCOMPARE(page->retryAfter, "120"_ba);
    QCOMPARE(page->body, R"({"errno":-62})"_ba);

    page = loadToEnd(loader, server.url(u"/calm"_s));
    QVERIFY(page);
    // A later load without the header leaves retryAfter empty, so nothing carries over.
    QCOMPARE(page->retryAfter, QByteArray());
}

// Creates a QCoreApplication without GUI and runs every test slot; the moc include supplies the
// Q_OBJECT code for this class, which is declared in the .cpp.
QTEST_GUILESS_MAIN(TestPageLoader)
#include "tst_pageloader.moc"
