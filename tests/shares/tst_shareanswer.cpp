#include "TestData.h"

#include "shares/ShareAnswer.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::ReadTestData;

Q_DECLARE_METATYPE(sarnivo::ShareEndpoint)

namespace {

const QUrl kPage(u"https://pan.baidu.com/s/1AbC"_s);
const QUrl kList(u"https://pan.baidu.com/share/list?web=1&page=1&num=20&order=time&desc=1"
                 "&showempty=0&shorturl=AbC&root=1&clienttype=0"_s);

// A share page as small as it can be: the service's title and its data call.
QByteArray sharePage(const QByteArray& title, const QByteArray& data)
{
    return "<!DOCTYPE html><html><head><title>" + title
           + "</title></head><body><script>locals.mset(" + data + ");</script></body></html>";
}

} // namespace

// What the service's answers say of a share: the captured pages and answers,
// and small made-up ones for what was not captured.
class TestShareAnswer : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
};

void TestShareAnswer::classify_data()
{
    QTest::addColumn<ShareEndpoint>("asked");
    QTest::addColumn<QString>("landed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<bool>("throttled");
    QTest::addColumn<QString>("reasonHas"); // a part of the reason that shows why

    const auto page = [](const char* name, const QString& landed, int status,
                         const QByteArray& body, ShareState state, const QString& reasonHas = {}) {
        QTest::newRow(name) << ShareEndpoint::SharePage << landed << status << body << QString()
                            << state << false << reasonHas;
    };
    const auto list = [](const char* name, const QByteArray& body, ShareState state,
                         bool throttled = false, const QString& reasonHas = {}) {
        QTest::newRow(name) << ShareEndpoint::ListApi << QString() << 200 << body << QString()
                            << state << throttled << reasonHas;
    };
    using S = ShareState;

    const QByteArray alive = ReadTestData("baidu-share-page-alive-2026-01.html");
    const QByteArray deleted = ReadTestData("baidu-share-page-deleted-errno145-2026-01.html");
    const QByteArray cancelled = ReadTestData("baidu-share-page-cancelled-errno-7-2026-01.html");
    const QByteArray wrongCode = ReadTestData("baidu-share-verify-wrong-code-errno-9-2026-01.json");
    const QByteArray verification = ReadTestData("baidu-security-verify-2020-06.html");

    // Captured answers.
    page("live share page", {}, 200, alive, S::Valid);
    page("deleted share page", {}, 200, deleted, S::Dead, u"145"_s);
    page("cancelled share page", {}, 200, cancelled, S::Dead, u"-7"_s);
    list("wrong code answer", wrongCode, S::NeedsCode, false, u"-9"_s);
    page("verification page", {}, 200, verification, S::Unknown);

    // The live page proves nothing when the service did not serve it whole
    // or served it as an error.
    page("live page cut before its data ends", {}, 200,
         alive.left(alive.indexOf("\"file_list\"") + 20), S::Unknown);
    page("live page with HTTP 500", {}, 500, alive, S::Unknown, u"500"_s);
    page("deleted page with HTTP 503", {}, 503, deleted, S::Unknown, u"503"_s);

    // Where the share page sends us.
    page("redirect to the code page", u"https://pan.baidu.com/share/init?surl=AbC"_s, 302, {},
         S::NeedsCode);
    page("redirect to the error page", u"https://pan.baidu.com/error/404.html"_s, 302, {}, S::Dead);
    page("followed to the error page", u"https://pan.baidu.com/error/404.html"_s, 200,
         "<html><body>404</body></html>", S::Dead);
    page("redirect to an error page of another host", u"https://wappass.baidu.com/error/404.html"_s,
         302, {}, S::Unknown);
    page("redirect to the code page without an id", u"https://pan.baidu.com/share/init"_s, 302, {},
         S::Unknown);
    page("redirect elsewhere", u"https://pan.baidu.com/disk/home"_s, 302, {}, S::Unknown);

    // Made-up pages of the captured shape.
    page("missing-share title, no data", {}, 200, "<title>百度网盘-链接不存在</title>", S::Dead);
    page("missing-share title, data without a dead number", {}, 200,
         sharePage("百度网盘-链接不存在", R"({"errno":2,"file_list":[]})"), S::Dead);
    page("data with braces in its strings", {}, 200,
         sharePage("x", R"({"t":"}{\"}","errno":0,"file_list":[{"a":"}"}]})"), S::Valid);
    page("data with an empty file list", {}, 200, sharePage("x", R"({"errno":0,"file_list":[]})"),
         S::Dead);
    page("data without a file list", {}, 200, sharePage("x", R"({"errno":0})"), S::Unknown);
    page("data asking for a code", {}, 200, sharePage("x", R"({"errno":-9,"file_list":[]})"),
         S::NeedsCode);
    page("data with the errno as text", {}, 200,
         sharePage("x", R"({"errno":"117","file_list":[]})"), S::Dead, u"117"_s);
    page("a later data call holds the errno", {}, 200,
         sharePage("x", R"({"csrf":"a"});locals.mset({"errno":0,"file_list":[{}]})"), S::Valid);
    page("data calls that never close", {}, 200,
         QByteArray("locals.mset({\"errno\":0,").repeated(5000), S::Unknown);
    page("page without data", {}, 200, "<html><title>百度网盘</title></html>", S::Unknown);
    page("empty body", {}, 200, {}, S::Unknown);

    // The list endpoint's answers.
    list("list with files", R"({"errno":0,"list":[{"server_filename":"a"}]})", S::Valid);
    list("empty list", R"({"errno":0,"list":[]})", S::Dead);
    list("no list", R"({"errno":0})", S::Unknown);
    list("code needed", R"( {"errno":-12} )", S::NeedsCode, false, u"-12"_s);
    list("cancelled", R"({"errno":-7})", S::Dead, false, u"-7"_s);
    list("invalid", R"({"errno":105})", S::Dead, false, u"105"_s);
    list("banned", R"({"errno":115})", S::Dead, false, u"115"_s);
    list("expired", R"({"errno":117})", S::Dead, false, u"117"_s);
    list("deleted", R"({"errno":145})", S::Dead, false, u"145"_s);
    list("throttled -62", R"({"errno":-62,"list":[]})", S::Unknown, true, u"-62"_s);
    list("throttled -64", R"({"errno":-64})", S::Unknown, true, u"-64"_s);
    list("throttled -65", R"({"errno":-65})", S::Unknown, true, u"-65"_s);
    list("other errno with an empty list", R"({"errno":2,"list":[]})", S::Unknown, false, u"2"_s);
    list("JSON without errno", R"({"list":[]})", S::Unknown);
    list("broken JSON", R"({"errno":145,)", S::Unknown);
    list("verification page instead of JSON", verification, S::Unknown);

    // No answer at all.
    QTest::newRow("timed out") << ShareEndpoint::SharePage << QString() << 0 << QByteArray()
                               << u"连接超时"_s << S::Unknown << false << u"连接超时"_s;
    QTest::newRow("refused, with a stale body")
        << ShareEndpoint::ListApi << QString() << 0 << QByteArray(R"({"errno":145})")
        << u"无法连接服务器"_s << S::Unknown << false << u"无法连接服务器"_s;
}

void TestShareAnswer::classify()
{
    QFETCH(ShareEndpoint, asked);
    QFETCH(QString, landed);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    QFETCH(ShareState, state);
    QFETCH(bool, throttled);
    QFETCH(QString, reasonHas);

    ShareResponse response;
    response.requestedUrl = asked == ShareEndpoint::ListApi ? kList : kPage;
    response.landedUrl = QUrl(landed);
    response.httpStatus = status;
    response.body = body;
    response.failureReason = failure;

    const ShareVerdict verdict = ClassifyShareResponse(asked, response);
    QCOMPARE(verdict.state, state);
    QCOMPARE(verdict.throttled, throttled);
    QVERIFY(!verdict.reason.isEmpty());
    QVERIFY2(verdict.reason.contains(reasonHas), qPrintable(verdict.reason));
}

QTEST_GUILESS_MAIN(TestShareAnswer)
#include "tst_shareanswer.moc"
