#include "FakeShareService.h"

#include "TestData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace sarnivo::test {

namespace {

// The token Quark's captured answer hands out, as its detail request must carry it back.
const QString kQuarkToken = u"cfjgadhIf/LffF9DWXhLyNJ9DA7hByrxezNns/tmAMQ="_s;

void json(HttpResponse& out, const QByteArray& body, int status = 200)
{
    out = HttpResponse::html(body, "application/json");
    out.status = status;
}

void page(HttpResponse& out, const QByteArray& body)
{
    out = HttpResponse::html(body, "text/html; charset=utf-8");
}

void tooMany(HttpResponse& out, const QByteArray& retryAfter)
{
    json(out, R"({"code":"TooManyRequests"})", 429);
    if (!retryAfter.isEmpty())
        out.header("Retry-After", retryAfter);
}

void answerQuark(const QString& path, const HttpRequest& request, const QString& id,
                 const QString& token, HttpResponse& out)
{
    if (path == u"/1/clouddrive/share/sharepage/token") {
        const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
        const QString shareId = asked.value(u"pwd_id").toString();
        const QString code = asked.value(u"passcode").toString();
        const bool siteHeaders = request.header("Origin") == "https://pan.quark.cn";
        if (request.method != "POST" || !siteHeaders)
            json(out, R"({"status":400,"code":40001,"message":"bad request"})", 400);
        else if (shareId == u"live" || shareId == u"empty"
                 || (shareId == u"code" && code == u"right"))
            json(out, ReadTestData("quark-token-0-2026-01.json"));
        else if (shareId == u"code")
            json(out, ReadTestData("quark-token-41008-2026-01.json"), 404);
        else if (shareId.startsWith(u"toomany"))
            tooMany(out, shareId.mid(7).toLatin1());
        else
            json(out, ReadTestData("quark-token-41004-2026-01.json"), 404);
    } else if (path == u"/1/clouddrive/share/sharepage/detail" && token == kQuarkToken) {
        if (id == u"empty")
            json(out, R"({"status":200,"code":0,"data":{"list":[]}})");
        else
            json(out, ReadTestData("quark-detail-0-2026-01.json"));
    } else {
        json(out, R"({"status":400,"code":41099,"message":"bad token"})", 400);
    }
}

void answerAliyun(const QString& id, HttpResponse& out)
{
    if (id == u"live")
        json(out, R"({"share_name":"电影","share_id":"live","file_count":2})");
    else if (id.startsWith(u"toomany"))
        json(out, R"({"code":"TooManyRequests","message":"Too Many Requests"})");
    else
        json(out, R"({"code":"NotFound.ShareLink","message":"not found"})", 404);
}

void answer115(const QString& id, const QString& code, HttpResponse& out)
{
    if (id.startsWith(u"toomany"))
        tooMany(out, id.mid(7).toLatin1());
    else if (code != u"right")
        json(out, R"({"state":false,"error":"请输入访问码","errno":4100012})");
    else if (id == u"live")
        json(out, R"({"state":true,"errno":0,"data":{"share_state":1,"list":[{"n":"a"}]}})");
    else
        json(out, R"({"state":true,"errno":0,"data":{"share_state":7,)"
                  R"("shareinfo":{"forbid_reason":"链接已过期"},"list":[{"n":"a"}]}})");
}

void answer123(const QString& id, HttpResponse& out)
{
    if (id == u"live")
        json(out, R"({"code":0,"message":"ok","data":{"HasPwd":false}})");
    else if (id == u"code")
        json(out, R"({"code":0,"message":"ok","data":{"HasPwd":true}})");
    else if (id.startsWith(u"toomany"))
        tooMany(out, id.mid(7).toLatin1());
    else
        json(out, R"({"code":5103,"message":"分享页面不存在"})");
}

void answerBaidu(const HttpRequest& request, const QString& path, const QUrlQuery& query,
                 HttpResponse& out)
{
    const bool list = path == u"/share/list";
    QString id;
    if (path.startsWith(u"/s/1"))
        id = path.mid(4);
    else if (list)
        id = query.queryItemValue(u"shorturl"_s);
    else if (path == u"/share/link")
        id = u"live"_s; // every pair of these tests names the live share

    if (path == u"/share/verify") {
        // The code is right only for the share that needs one.
        const bool right = request.method == "POST" && request.body.startsWith("pwd=right&")
                           && query.queryItemValue(u"surl"_s) == u"code";
        json(out, ReadTestData(right ? "baidu-share-verify-ok-errno0-2026-01.json"
                                     : "baidu-share-verify-wrong-code-errno-9-2026-01.json"));
    } else if (id == u"live") {
        list ? json(out, R"({"errno":0,"list":[{"server_filename":"a.mp4"}]})")
             : page(out, ReadTestData("baidu-share-page-alive-2026-01.html"));
    } else if (id == u"deleted") {
        list ? json(out, R"({"errno":145,"list":[]})")
             : page(out, ReadTestData("baidu-share-page-deleted-errno145-2026-01.html"));
    } else if (id == u"cancelled") {
        list ? json(out, R"({"errno":-7})")
             : page(out, ReadTestData("baidu-share-page-cancelled-errno-7-2026-01.html"));
    } else if (id == u"code") {
        if (list)
            json(out, ReadTestData("baidu-share-verify-wrong-code-errno-9-2026-01.json"));
        else
            out = HttpResponse::redirect(302, "/share/init?surl=code");
    } else if (id == u"gone") {
        if (list)
            json(out, R"({"errno":117})");
        else
            out = HttpResponse::redirect(302, "/error/404.html");
    } else if (id == u"empty") {
        list ? json(out, R"({"errno":0,"list":[]})")
             : page(out,
                    R"(<title>x</title><script>locals.mset({"errno":0,"file_list":[]});</script>)");
    } else if (id == u"throttle") {
        json(out, R"({"errno":-62})");
    } else if (id == u"throttlepage") {
        // The page of a share in error, as a throttled client is served it.
        QByteArray body = ReadTestData("baidu-share-page-deleted-errno145-2026-01.html");
        body.replace("\"errno\":145", "\"errno\":-62");
        list ? json(out, R"({"errno":-62,"share_page_type":"error","list":[]})") : page(out, body);
    } else if (id.startsWith(u"toomany")) {
        tooMany(out, id.mid(7).toLatin1());
    } else if (id == u"verify") {
        page(out, ReadTestData("baidu-security-verify-2020-06.html"));
    } else if (id == u"broken") {
        page(out, ReadTestData("baidu-share-page-alive-2026-01.html"));
        out.status = 500;
    } else if (id == u"silent") {
        out.neverAnswer = true;
    } else if (id == u"hangup") {
        out.hangUp = true;
    } else if (path == u"/share/init" || path == u"/error/404.html") {
        // Only a checker that followed the redirect would come here.
        page(out, "<title>followed</title>");
    } else {
        out.status = 404;
    }
}

} // namespace

FakeShareService::FakeShareService(TestHttpServer::Handler other)
    : m_other(std::move(other)), m_server([this](const HttpRequest& request, HttpResponse& out) {
          m_arrivals.append(m_clock.elapsed());
          answer(request, out);
      })
{
    m_clock.start();
}

ShareServices FakeShareService::services() const
{
    ShareServices services;
    for (const ShareDisk disk : kShareDisks)
        services.moveTo(disk, m_server.url(disk == ShareDisk::Quark ? u"/quark"_s : u"/"_s));
    return services;
}

ShareServices FakeShareService::servicesFor(ShareDisk disk) const
{
    ShareServices services;
    for (const ShareDisk other : kShareDisks)
        services.moveTo(other, TestHttpServer::refusedUrl());
    services.moveTo(disk, this->services().movedTo(disk));
    return services;
}

QByteArray FakeShareService::configSection() const
{
    QByteArray section = "[Shares]\n";
    const ShareServices moved = services();
    for (const ShareDisk disk : kShareDisks)
        section += ShareDiskWord(disk).toLatin1() + '=' + moved.movedTo(disk).toEncoded() + '\n';
    return section;
}

QByteArrayList FakeShareService::targets() const
{
    QByteArrayList targets;
    for (const HttpRequest& request : requests())
        targets.append(request.target);
    return targets;
}

void FakeShareService::answer(const HttpRequest& request, HttpResponse& out)
{
    const QUrl url(QString::fromLatin1(request.target));
    const QString path = url.path();
    const QUrlQuery query(url);
    const auto item = [&](const char* name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    if (path.startsWith(u"/quark/"))
        return answerQuark(path.mid(6), request, item("pwd_id"), item("stoken"), out);
    if (path == u"/adrive/v3/share_link/get_share_by_anonymous")
        return answerAliyun(item("share_id"), out);
    if (path == u"/webapi/share/snap")
        return answer115(item("share_code"), item("receive_code"), out);
    if (path == u"/api/share/info")
        return answer123(item("shareKey"), out);
    const bool baidu =
        path.startsWith(u"/s/1") || path.startsWith(u"/share/") || path.startsWith(u"/error/");
    if (!baidu && m_other)
        return m_other(request, out);
    answerBaidu(request, path, query, out);
}

QByteArrayList WithoutRepeats(const QByteArrayList& targets)
{
    QByteArrayList out;
    for (const QByteArray& target : targets) {
        if (out.isEmpty() || out.last() != target)
            out.append(target);
    }
    return out;
}

} // namespace sarnivo::test
