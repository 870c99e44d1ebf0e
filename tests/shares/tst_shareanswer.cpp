/*
 * Table-driven tests of the functions that turn a share service's answer into a ShareVerdict,
 * which holds a state, a throttled flag and a reason. Each _data slot builds rows through
 * addColumns, row and throttledRow. Its test slot calls check, which builds a LoadedPage from the
 * row and sends it to the matching classifier through verdictOf. The rows mix captured answers
 * read with ReadTestData and built answers with the shapes the services give. retryAfter
 * separately checks RetryAfterMs on Retry-After header values against a fixed clock.
 */
#include "TestData.h"

#include "shares/BaiduShare.h"
#include "shares/OtherDiskShares.h"
#include "shares/QuarkShare.h"
#include "shares/ShareVerdict.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::ReadTestData;

namespace {

// The rules the tables below try, one a column value.
enum class Rule {
    BaiduPage,
    BaiduList,
    BaiduVerify,
    // Unlike the other rules, its classifier may return no verdict at all, when the answer holds a
    // token; verdictOf then reports Checking.
    QuarkToken,
    QuarkDetail,
    Aliyun,
    Pan115,
    Pan123,
};

// The requested URL of every row except the BaiduList rows. Redirect rows put their target in the
// final URL instead.
const QUrl kPage(u"https://pan.baidu.com/s/1AbC"_s);
// The requested URL of the BaiduList rows.
const QUrl kList(u"https://pan.baidu.com/share/list?web=1&page=1&num=20&order=time&desc=1"
                 "&showempty=0&shorturl=AbC&root=1&clienttype=0"_s);

// A share page as small as it can be: the service's title and its data call.
QByteArray sharePage(const QByteArray& title, const QByteArray& data)
{
    // The data text is inserted raw, so a row can pass broken data or close this call and open
    // another.
    return "<!DOCTYPE html><html><head><title>" + title
           + "</title></head><body><script>locals.mset(" + data + ");</script></body></html>";
}

// What the rule says; a Quark token that goes on is "Checking".
ShareVerdict verdictOf(Rule rule, const LoadedPage& page)
{
    switch (rule) {
    case Rule::BaiduPage:
        return ClassifyBaiduAnswer(ShareEndpoint::SharePage, page);
    case Rule::BaiduList:
        return ClassifyBaiduAnswer(ShareEndpoint::ListApi, page);
    case Rule::BaiduVerify:
        return ClassifyBaiduVerify(page);
    case Rule::QuarkToken: {
        const QuarkToken token = ReadQuarkToken(page);
        // Without a verdict, the state is Checking and the token itself becomes the reason. That
        // is why the live-token row looks for the token in the reason.
        if (token.verdict)
            return *token.verdict;
        return {ShareState::Checking, token.token, false};
    }
    case Rule::QuarkDetail:
        return ClassifyQuarkDetail(page);
    case Rule::Aliyun:
        return ClassifyAliyunAnswer(page);
    case Rule::Pan115:
        return ClassifyPan115Answer(page);
    case Rule::Pan123:
        return ClassifyPan123Answer(page);
    }
    // Reached only for a value outside the enum.
    return {};
}

// A row of a table: an answer as the loader gives it, and what it says.
struct Answer
{
    int status = 200;
    QByteArray body;
    QString landed;  // where a redirect points; empty: where it was asked
    QString failure; // the loader's reason; "HTTP n" from 400 on unless given
    // Marks a body that the loader cut at its size limit.
    bool overLimit = false;
};

void addColumns()
{
    // The rule is stored as an int because Rule has no declared metatype, and check casts it back.
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("landed");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("overLimit");
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<bool>("throttled");
    QTest::addColumn<QString>("reasonHas"); // a part of the reason that shows why
}

void row(const char* name, Rule rule, const Answer& answer, ShareState state,
         const QString& reasonHas = {}, bool throttled = false)
{
    QString failure = answer.failure;
    // For example, status 503 with no failure text gives "HTTP 503". Status 0 keeps the loader's
    // own text, and any text given in the row overrides the derived one.
    if (failure.isEmpty() && answer.status >= 400)
        failure = u"HTTP %1"_s.arg(answer.status);
    QTest::newRow(name) << int(rule) << answer.status << answer.body << answer.landed << failure
                        << answer.overLimit << state << throttled << reasonHas;
}

void throttledRow(const char* name, Rule rule, const Answer& answer, const QString& reasonHas)
{
    // A throttled answer always has state Unknown, whatever the body would otherwise say.
    row(name, rule, answer, ShareState::Unknown, reasonHas, true);
}

Answer json(const QByteArray& body, int status = 200)
{
    // A direct answer with no redirect, no loader failure and no cut.
    return {status, body, {}, {}, false};
}

} // namespace

// What each disk's answers say of a share: the captured answers, and built
// ones of the shapes the services are known to give.
class TestShareAnswer : public QObject
{
    Q_OBJECT

private slots:
    void baidu_data();
    void baidu();
    void quark_data();
    void quark();
    void aliyun_data();
    void aliyun();
    void pan115_data();
    void pan115();
    void pan123_data();
    void pan123();
    void retryAfter_data();
    void retryAfter();

private:
    void check();
};

void TestShareAnswer::check()
{
    QFETCH(int, rule);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, landed);
    QFETCH(QString, failure);
    QFETCH(bool, overLimit);
    QFETCH(ShareState, state);
    QFETCH(bool, throttled);
    QFETCH(QString, reasonHas);

    LoadedPage page;
    page.requestedUrl = Rule(rule) == Rule::BaiduList ? kList : kPage;
    // Without a landed URL the request counts as not redirected.
    page.finalUrl = landed.isEmpty() ? page.requestedUrl : QUrl(landed);
    page.httpStatus = status;
    page.body = body;
    page.failureReason = failure;
    page.overLimit = overLimit;

    const ShareVerdict verdict = verdictOf(Rule(rule), page);
    QCOMPARE(verdict.state, state);
    QCOMPARE(verdict.throttled, throttled);
    // Every verdict must give a reason, Valid ones included. A row with an empty reasonHas checks
    // only this.
    QVERIFY(!verdict.reason.isEmpty());
    QVERIFY2(verdict.reason.contains(reasonHas), qPrintable(verdict.reason));
}

void TestShareAnswer::baidu_data()
{
    addColumns();
    using S = ShareState;
    const auto page = [](const char* name, const Answer& answer, S state,
                         const QString& reasonHas = {}) {
        row(name, Rule::BaiduPage, answer, state, reasonHas);
    };
    const auto list = [](const char* name, const QByteArray& body, S state,
                         const QString& reasonHas = {}) {
        row(name, Rule::BaiduList, json(body), state, reasonHas);
    };
    const auto verify = [](const char* name, const QByteArray& body, S state,
                           const QString& reasonHas = {}) {
        row(name, Rule::BaiduVerify, json(body), state, reasonHas);
    };
    // Builds the same kind of answer as json, named for HTML bodies.
    const auto html = [](const QByteArray& body, int status = 200) {
        return Answer{status, body, {}, {}, false};
    };
    // A redirect answer carries no body. The classifier sees the target only as the final URL.
    const auto redirect = [](const QString& to, int status = 302) {
        return Answer{status, {}, to, {}, false};
    };

    const QByteArray alive = ReadTestData("baidu-share-page-alive-2026-01.html");
    const QByteArray deleted = ReadTestData("baidu-share-page-deleted-errno145-2026-01.html");
    const QByteArray cancelled = ReadTestData("baidu-share-page-cancelled-errno-7-2026-01.html");
    const QByteArray wrongCode = ReadTestData("baidu-share-verify-wrong-code-errno-9-2026-01.json");
    const QByteArray verification = ReadTestData("baidu-security-verify-2020-06.html");

    // Captured answers.
    page("live share page", html(alive), S::Valid);
    page("deleted share page", html(deleted), S::Dead, u"145"_s);
    page("cancelled share page", html(cancelled), S::Dead, u"-7"_s);
    list("wrong code answer", wrongCode, S::NeedsCode, u"-9"_s);
    page("verification page", html(verification), S::Unknown);
    verify("code right", ReadTestData("baidu-share-verify-ok-errno0-2026-01.json"), S::Valid);
    verify("code wrong", wrongCode, S::NeedsCode, u"-9"_s);
    verify("code of an invalid share", ReadTestData("baidu-share-verify-errno105-2026-01.json"),
           S::Dead, u"105"_s);

    // The live page proves nothing when the service did not serve it whole
    // or served it as an error; its first part, cut by the size limit, does.
    page("live page cut before its data ends",
         html(alive.left(alive.indexOf("\"file_list\"") + 20)), S::Unknown);
    // The body is complete, but a loader failure text is enough to make the verdict Unknown, and
    // the reason quotes that text.
    page("live page ended early", {200, alive, {}, u"页面不完整"_s, false}, S::Unknown,
         u"页面不完整"_s);
    page("live page over the size limit", {200, alive, {}, u"页面过大，已截断"_s, true}, S::Valid);
    // An error status outweighs even a live page. The reason shows the derived "HTTP 500".
    page("live page with HTTP 500", html(alive, 500), S::Unknown, u"500"_s);
    page("deleted page with HTTP 503", html(deleted, 503), S::Unknown, u"503"_s);

    // Where the share page sends us.
    page("redirect to the code page", redirect(u"https://pan.baidu.com/share/init?surl=AbC"_s),
         S::NeedsCode);
    page("redirect to the error page", redirect(u"https://pan.baidu.com/error/404.html"_s),
         S::Dead);
    // Status 200 with a body, but the final URL is the error page. The final URL is judged even
    // after a redirect was followed.
    page("followed to the error page",
         {200,
          "<html><body>404</body></html>",
          u"https://pan.baidu.com/error/404.html"_s,
          {},
          false},
         S::Dead);
    // A lookalike path on another host, or the code path without an id, settles nothing.
    page("redirect to an error page of another host",
         redirect(u"https://wappass.baidu.com/error/404.html"_s), S::Unknown);
    page("redirect to the code page without an id", redirect(u"https://pan.baidu.com/share/init"_s),
         S::Unknown);
    page("redirect elsewhere", redirect(u"https://pan.baidu.com/disk/home"_s), S::Unknown);

    // Made-up pages of the captured shape.
    page("missing-share title, no data", html("<title>百度网盘-链接不存在</title>"), S::Dead);
    // The title decides even when the errno, 2, is not one of the dead numbers.
    page("missing-share title, data without a dead number",
         html(sharePage("百度网盘-链接不存在", R"({"errno":2,"file_list":[]})")), S::Dead);
    // Braces and escaped quotes inside JSON strings must not end the data early. The file list
    // still counts as non-empty.
    page("data with braces in its strings",
         html(sharePage("x", R"({"t":"}{\"}","errno":0,"file_list":[{"a":"}"}]})")), S::Valid);
    page("data with an empty file list", html(sharePage("x", R"({"errno":0,"file_list":[]})")),
         S::Dead);
    page("data without a file list", html(sharePage("x", R"({"errno":0})")), S::Unknown);
    page("data asking for a code", html(sharePage("x", R"({"errno":-9,"file_list":[]})")),
         S::NeedsCode);
    page("data with the errno as text", html(sharePage("x", R"({"errno":"117","file_list":[]})")),
         S::Dead, u"117"_s);
    // The first call has no errno. A later call holds errno 0 and a non-empty list, so calls after
    // the first are read too.
    page("a later data call holds the errno",
         html(sharePage("x", R"({"csrf":"a"});locals.mset({"errno":0,"file_list":[{}]})")),
         S::Valid);
    // 5000 openings, none of them closed. The test expects a result, Unknown, rather than a parse
    // that never ends.
    page("data calls that never close",
         html(QByteArray("locals.mset({\"errno\":0,").repeated(5000)), S::Unknown);
    page("page without data", html("<html><title>百度网盘</title></html>"), S::Unknown);
    page("empty body", html({}), S::Unknown);

    // The service throttling us: never a dead share, always a pause, in
    // whatever shape the page or answer comes.
    QByteArray throttledPage = deleted;
    // Without this check, replace could quietly change nothing and the row would test the deleted
    // page instead.
    QVERIFY(throttledPage.contains("\"errno\":145"));
    throttledPage.replace("\"errno\":145", "\"errno\":-62");
    throttledRow("captured error page carrying -62", Rule::BaiduPage, html(throttledPage),
                 u"-62"_s);
    // The fields of a dead-share page, so the throttling numbers below arrive in a page that
    // otherwise looks dead.
    const QByteArray errorShape = R"("share_page_type":"error","file_list":[])";
    throttledRow("error page -62", Rule::BaiduPage,
                 html(sharePage("百度网盘-链接不存在", R"({"errno":-62,)" + errorShape + "}")),
                 u"-62"_s);
    throttledRow("error page -64", Rule::BaiduPage,
                 html(sharePage("百度网盘-链接不存在", R"({"errno":-64,)" + errorShape + "}")),
                 u"-64"_s);
    // A throttling errno given as text still throttles.
    throttledRow("error page -65 as text", Rule::BaiduPage,
                 html(sharePage("x", R"({"errno":"-65",)" + errorShape + "}")), u"-65"_s);
    throttledRow("list -62 with the error shape", Rule::BaiduList,
                 json(R"({"errno":-62,"share_page_type":"error","list":[]})"), u"-62"_s);
    throttledRow("list -64", Rule::BaiduList, json(R"({"errno":-64})"), u"-64"_s);
    throttledRow("list -65", Rule::BaiduList, json(R"({"errno":-65})"), u"-65"_s);
    // 429 throttles even over a live page.
    throttledRow("page, HTTP 429", Rule::BaiduPage, html(alive, 429), u"429"_s);
    // 429 throttles even over a body that carries a dead errno.
    throttledRow("list, HTTP 429", Rule::BaiduList, json(R"({"errno":145})", 429), u"429"_s);
    throttledRow("code, -62", Rule::BaiduVerify, json(R"({"errno":-62})"), u"-62"_s);

    // The list endpoint's answers.
    list("list with files", R"({"errno":0,"list":[{"server_filename":"a"}]})", S::Valid);
    list("empty list", R"({"errno":0,"list":[]})", S::Dead);
    list("no list", R"({"errno":0})", S::Unknown);
    // Whitespace around the JSON is tolerated.
    list("code needed", R"( {"errno":-12} )", S::NeedsCode, u"-12"_s);
    list("cancelled", R"({"errno":-7})", S::Dead, u"-7"_s);
    list("invalid", R"({"errno":105})", S::Dead, u"105"_s);
    list("banned", R"({"errno":115})", S::Dead, u"115"_s);
    list("expired", R"({"errno":117})", S::Dead, u"117"_s);
    list("deleted", R"({"errno":145})", S::Dead, u"145"_s);
    // Not a known number, so the state is Unknown, but the reason still names the errno.
    list("other errno with an empty list", R"({"errno":2,"list":[]})", S::Unknown, u"2"_s);
    list("JSON without errno", R"({"list":[]})", S::Unknown);
    // The dead errno sits in JSON that does not parse, so it is not read.
    list("broken JSON", R"({"errno":145,)", S::Unknown);
    list("verification page instead of JSON", verification, S::Unknown);

    // An errno that is no integer says nothing, however much it looks like one.
    list("errno 105.5 beside a list", R"({"errno":105.5,"list":[{"a":1}]})", S::Unknown);
    list("errno 0.5 beside a list", R"({"errno":0.5,"list":[{"a":1}]})", S::Unknown);
    list("errno \"105.5\"", R"({"errno":"105.5","list":[]})", S::Unknown);
    list("errno true", R"({"errno":true,"list":[{"a":1}]})", S::Unknown);
    // A double far outside the integer range.
    list("errno 1e300", R"({"errno":1e300,"list":[{"a":1}]})", S::Unknown);
    page("page errno 105.5", html(sharePage("x", R"({"errno":105.5,"file_list":[{}]})")),
         S::Unknown);
    // Contrast with the row where the title and the integer errno 2 gave Dead. A fractional errno
    // cancels even the missing-share title.
    page("missing-share page, errno 145.5",
         html(sharePage("百度网盘-链接不存在", R"({"errno":145.5,"file_list":[]})")), S::Unknown);
    verify("code, errno 0.5", R"({"errno":0.5})", S::Unknown);

    // No answer at all.
    row("timed out", Rule::BaiduPage, {0, {}, {}, u"连接超时"_s, false}, S::Unknown, u"连接超时"_s);
    // A loader failure makes any body left behind irrelevant, even one with a dead errno.
    row("refused, with a stale body", Rule::BaiduList,
        {0, R"({"errno":145})", {}, u"无法连接服务器"_s, false}, S::Unknown, u"无法连接服务器"_s);
}

void TestShareAnswer::baidu()
{
    check();
}

void TestShareAnswer::quark_data()
{
    addColumns();
    using S = ShareState;
    const QByteArray token0 = ReadTestData("quark-token-0-2026-01.json");

    // Captured answers; the service sends its HTTP-like status as the answer's status too.
    row("token of a live share", Rule::QuarkToken, json(token0), S::Checking,
        u"cfjgadhIf/LffF9DWXhLyNJ9DA7hByrxezNns/tmAMQ="_s);
    // Here a 404 status, and so a failure text, does not force Unknown. The code in the body
    // decides, and the reason names it.
    row("token of a share that needs its code", Rule::QuarkToken,
        json(ReadTestData("quark-token-41008-2026-01.json"), 404), S::NeedsCode, u"41008"_s);
    row("token of a deleted share", Rule::QuarkToken,
        json(ReadTestData("quark-token-41004-2026-01.json"), 404), S::Dead, u"41004"_s);
    row("detail of a live share", Rule::QuarkDetail,
        json(ReadTestData("quark-detail-0-2026-01.json")), S::Valid);

    // Built answers of the documented shapes.
    row("token, share against the rules", Rule::QuarkToken,
        json(R"({"status":404,"code":41010,"message":"分享违规"})", 404), S::Dead, u"41010"_s);
    row("token, share expired", Rule::QuarkToken,
        json(R"({"status":404,"code":41011,"message":"分享已过期"})", 404), S::Dead, u"41011"_s);
    // An unknown code gives Unknown, with the service's own message in the reason.
    row("token, another code keeps its message", Rule::QuarkToken,
        json(R"({"status":400,"code":41099,"message":"请稍后再试"})", 400), S::Unknown,
        u"请稍后再试"_s);
    // Code 0 alone is not enough: without a token the share cannot be checked further.
    row("token, code 0 without a token", Rule::QuarkToken, json(R"({"code":0,"data":{}})"),
        S::Unknown);
    // A fractional code is not 0, so the token beside it is ignored.
    row("token, code 0 as a fraction", Rule::QuarkToken,
        json(R"({"code":0.5,"data":{"stoken":"x"}})"), S::Unknown);
    // The body is not JSON, so the reason falls back to the status.
    row("token, not JSON", Rule::QuarkToken, json("<html>busy</html>", 502), S::Unknown, u"502"_s);
    throttledRow("token, HTTP 429", Rule::QuarkToken, json({}, 429), u"429"_s);
    // A detail answer with an empty list means the share has nothing left in it.
    row("detail, empty list", Rule::QuarkDetail, json(R"({"code":0,"data":{"list":[]}})"), S::Dead);
    row("detail, no list", Rule::QuarkDetail, json(R"({"code":0,"data":{}})"), S::Unknown);
    // The share disappeared between the token request and the detail request.
    row("detail, share gone meanwhile", Rule::QuarkDetail,
        json(R"({"status":404,"code":41004,"message":"文件不存在"})", 404), S::Dead, u"41004"_s);
    throttledRow("detail, HTTP 429", Rule::QuarkDetail, json(R"({"code":0})", 429), u"429"_s);
    row("detail, timed out", Rule::QuarkDetail, {0, {}, {}, u"连接超时"_s, false}, S::Unknown,
        u"连接超时"_s);
}

void TestShareAnswer::quark()
{
    check();
}

void TestShareAnswer::aliyun_data()
{
    addColumns();
    using S = ShareState;
    const Rule r = Rule::Aliyun;
    // A share name or a share title on status 200 means the share is alive.
    row("share name", r, json(R"({"share_name":"电影","file_count":3,"share_id":"x"})"), S::Valid);
    row("share title", r, json(R"({"share_title":"电影"})"), S::Valid);
    row("not found", r, json(R"({"code":"NotFound.ShareLink","message":"not found"})", 404),
        S::Dead, u"NotFound"_s);
    row("cancelled", r, json(R"({"code":"ShareLink.Cancelled","message":"cancelled"})", 400),
        S::Dead, u"Cancelled"_s);
    throttledRow("too many requests", r, json(R"({"code":"TooManyRequests"})", 429), u"429"_s);
    // A throttling code counts even on status 200, and the reason names that code.
    throttledRow("too many requests, said with 200", r,
                 json(R"({"code":"TooManyRequests","message":"slow down"})"), u"TooManyRequests"_s);
    row("another code", r, json(R"({"code":"ShareLink.Forbidden"})", 403), S::Unknown,
        u"Forbidden"_s);
    // An error status outweighs a share name in the body.
    row("a name on an error status", r, json(R"({"share_name":"x"})", 500), S::Unknown, u"500"_s);
    row("empty object", r, json("{}"), S::Unknown);
    row("not JSON", r, json("<html>gateway</html>", 502), S::Unknown, u"502"_s);
}

void TestShareAnswer::aliyun()
{
    check();
}

void TestShareAnswer::pan115_data()
{
    addColumns();
    using S = ShareState;
    const Rule r = Rule::Pan115;
    row("alive", r,
        json(R"({"state":true,"error":"","errno":0,"data":{"share_state":1,)"
             R"("shareinfo":{"forbid_reason":""},"count":1,"list":[{"n":"a.mkv"}]}})"),
        S::Valid);
    // An expired share answers like a live one, but for its state.
    row("expired, files still listed", r,
        json(R"({"state":true,"error":"","errno":0,"data":{"share_state":7,)"
             R"("shareinfo":{"forbid_reason":"链接已过期"},"count":2,)"
             R"("list":[{"n":"a.mkv"},{"n":"b.mkv"}]}})"),
        S::Dead, u"链接已过期"_s);
    // A share state of "1" as text means alive, even with an empty list: the state decides, not
    // the list.
    row("state as text", r, json(R"({"state":true,"data":{"share_state":"1","list":[]}})"),
        S::Valid);
    // When data has no share state, the one inside the share info is used, and its forbid reason
    // becomes the reason.
    row("state in the share info", r,
        json(R"({"state":true,"data":{"shareinfo":{"share_state":4,"forbid_reason":"违规"}}})"),
        S::Dead, u"违规"_s);
    // A fractional state is no state.
    row("state 1.5", r, json(R"({"state":true,"data":{"share_state":1.5}})"), S::Unknown);
    // The reason carries the service's error text.
    row("receive code asked for", r,
        json(R"({"state":false,"error":"请输入访问码","errno":4100012,"data":[]})"), S::NeedsCode,
        u"访问码"_s);
    row("another error", r, json(R"({"state":false,"error":"系统繁忙","errno":1})"), S::Unknown,
        u"系统繁忙"_s);
    // A 429 with an empty body still throttles.
    throttledRow("HTTP 429", r, json({}, 429), u"429"_s);
    row("not JSON", r, json("<html></html>"), S::Unknown);
}

void TestShareAnswer::pan115()
{
    check();
}

void TestShareAnswer::pan123_data()
{
    addColumns();
    using S = ShareState;
    const Rule r = Rule::Pan123;
    // HasPwd decides between alive (false) and needs its code (true) when code is 0.
    row("alive", r, json(R"({"code":0,"message":"ok","data":{"HasPwd":false,"ShareKey":"k"}})"),
        S::Valid);
    row("needs its code", r, json(R"({"code":0,"message":"ok","data":{"HasPwd":true}})"),
        S::NeedsCode);
    row("gone", r, json(R"({"code":5103,"message":"分享页面不存在"})"), S::Dead, u"5103"_s);
    row("expired", r, json(R"({"code":5104,"message":"分享已过期"})"), S::Dead, u"5104"_s);
    row("busy", r, json(R"({"code":5113,"message":"服务繁忙，请稍后再试"})"), S::Unknown,
        u"服务繁忙"_s);
    // A fractional code is not 0.
    row("code as a fraction", r, json(R"({"code":0.25,"data":{}})"), S::Unknown);
    throttledRow("HTTP 429", r, json(R"({"code":0})", 429), u"429"_s);
    // The body is not JSON, so the reason falls back to the status.
    row("not JSON", r, json("<html></html>", 503), S::Unknown, u"503"_s);
}

void TestShareAnswer::pan123()
{
    check();
}

void TestShareAnswer::retryAfter_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("ms"); // -1: says nothing

    // The delay-seconds form is multiplied by 1000.
    QTest::newRow("seconds") << "120"_ba << qint64(120'000);
    // Spaces around the number are ignored.
    QTest::newRow("seconds with blanks") << " 5 "_ba << qint64(5'000);
    // An HTTP-date two minutes after the fixed clock in retryAfter gives 120000.
    QTest::newRow("HTTP date") << "Thu, 22 Jan 2026 05:02:00 GMT"_ba << qint64(120'000);
    // A date before the fixed clock gives 0, not a negative delay.
    QTest::newRow("HTTP date past") << "Thu, 22 Jan 2026 04:00:00 GMT"_ba << qint64(0);
    QTest::newRow("none") << QByteArray() << qint64(-1);
    // Negative, fractional and word values all give no delay. value_or maps that to -1.
    QTest::newRow("negative") << "-5"_ba << qint64(-1);
    QTest::newRow("fraction") << "1.5"_ba << qint64(-1);
    QTest::newRow("a word") << "soon"_ba << qint64(-1);
}

void TestShareAnswer::retryAfter()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, ms);

    // A fixed UTC clock, so the date rows give the same result whenever the test runs, and match
    // the GMT dates.
    const QDateTime now(QDate(2026, 1, 22), QTime(5, 0), Qt::UTC);
    QCOMPARE(RetryAfterMs(header, now).value_or(-1), ms);
}

// Creates a QCoreApplication, not a GUI application, and runs the test object.
QTEST_GUILESS_MAIN(TestShareAnswer)
#include "tst_shareanswer.moc"
