/*
 * Checks how share links of five disks are recognised and keyed, which first request each share
 * gets and which follow-up an answer leads to, how the settings file moves a disk's service, and
 * how share states and their counts read. Data-driven slots pair with a `_data` twin that fills
 * `QTest` columns in the order its `QFETCH` calls read them. The `movedTo` helper builds the
 * services for one row, and `ReadTestData` supplies captured answers. `FirstShareQuestion` and
 * `ReadShareAnswer` are checked separately: the first request alone, then the next request that
 * one answer gives.
 */
#include "TestData.h"

#include "shares/ShareLink.h"
#include "shares/ShareQuestion.h"
#include "shares/ShareService.h"
#include "shares/ShareState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::ReadTestData;

// Lets these enums travel through `QTest` columns and `QFETCH`, which need every column type to be
// a registered metatype.
Q_DECLARE_METATYPE(sarnivo::ShareLinkKind)
Q_DECLARE_METATYPE(sarnivo::ShareEndpoint)
Q_DECLARE_METATYPE(sarnivo::ShareDisk)

namespace {

// A test's services: the disk moved to `base`, the others at their own.
ShareServices movedTo(ShareDisk disk, const QString& base)
{
    // Default-constructed services leave every disk at its own service; `movedTo` on this object
    // is what `serviceAddress` reads back.
    ShareServices services;
    // An empty base means the row keeps the disk's own service, so no move is made.
    if (!base.isEmpty())
        services.moveTo(disk, QUrl(base));
    return services;
}

} // namespace

// Which links are shares we check and of which disk, what each check asks,
// what the settings say of the services, and how states read.
class TestShareLink : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formsOfOneShare_shareOneKey();
    void diskOfLink_data();
    void diskOfLink();
    void firstRequest_data();
    void firstRequest();
    void nextRequest_data();
    void nextRequest();
    void serviceAddress_data();
    void serviceAddress();
    void stateTexts_data();
    void stateTexts();
    void countsText_data();
    void countsText();
};

void TestShareLink::parse_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("isShare");
    QTest::addColumn<ShareDisk>("disk");
    QTest::addColumn<ShareLinkKind>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shareId");
    QTest::addColumn<QString>("uk");
    QTest::addColumn<QString>("code");

    using D = ShareDisk;
    using K = ShareLinkKind;
    // Takes code before shareId and uk because most rows give only a code, then reorders them into
    // the column order id, shareId, uk, code.
    const auto share = [](const char* name, const QString& link, D disk, K kind, const QString& id,
                          const QString& code = {}, const QString& shareId = {},
                          const QString& uk = {}) {
        QTest::newRow(name) << link << true << disk << kind << id << shareId << uk << code;
    };
    // Only `isShare` matters for these rows; the other columns are filled because every row needs
    // each column, and `parse` skips comparing them.
    const auto none = [](const char* name, const QString& link) {
        QTest::newRow(name) << link << false << D::Baidu << K::ShortLink << QString() << QString()
                            << QString() << QString();
    };

    // A short link drops the leading 1 of its path segment: "1AbC-d_9" gives the id "AbC-d_9".
    share("baidu short", u"https://pan.baidu.com/s/1AbC-d_9"_s, D::Baidu, K::ShortLink,
          u"AbC-d_9"_s);
    share("baidu short, http, host in capitals", u"http://PAN.Baidu.COM/s/1AbC"_s, D::Baidu,
          K::ShortLink, u"AbC"_s);
    share("baidu short, code and fragment after it",
          u"https://pan.baidu.com/s/1AbC?pwd=x1y2#list"_s, D::Baidu, K::ShortLink, u"AbC"_s,
          u"x1y2"_s);
    share("baidu short, slash after it", u"https://pan.baidu.com/s/1AbC/"_s, D::Baidu, K::ShortLink,
          u"AbC"_s);
    share("baidu short, explicit default port", u"https://pan.baidu.com:443/s/1AbC"_s, D::Baidu,
          K::ShortLink, u"AbC"_s);
    // Only one leading 1 is removed, so "11x" keeps "1x".
    share("baidu short id starting with 1", u"https://pan.baidu.com/s/11x"_s, D::Baidu,
          K::ShortLink, u"1x"_s);
    // An init link's surl is taken as it is, without dropping a 1, and its pwd becomes the code.
    share("baidu init keeps its id whole", u"https://pan.baidu.com/share/init?surl=1AbC&pwd=ab12"_s,
          D::Baidu, K::InitLink, u"1AbC"_s, u"ab12"_s);
    // A pair link has no id; the shareid and uk query values are read whatever their order in the
    // query.
    share("baidu pair", u"https://pan.baidu.com/share/link?uk=456&shareid=123"_s, D::Baidu,
          K::PairLink, QString(), QString(), u"123"_s, u"456"_s);
    // The percent-encoded pwd here is not accepted as a code, so the code stays empty while the
    // link still counts as a share.
    share("baidu, a code that is no code is left out",
          u"https://pan.baidu.com/s/1AbC?pwd=%3Cb%3E"_s, D::Baidu, K::ShortLink, u"AbC"_s);

    share("quark", u"https://pan.quark.cn/s/dd811422b7fb"_s, D::Quark, K::ShortLink,
          u"dd811422b7fb"_s);
    share("quark, code and the list fragment",
          u"https://pan.quark.cn/s/dd811422b7fb?pwd=Ab3d#/list/share"_s, D::Quark, K::ShortLink,
          u"dd811422b7fb"_s, u"Ab3d"_s);
    share("aliyun", u"https://www.alipan.com/s/tJ9TmgXWZ8C"_s, D::Aliyun, K::ShortLink,
          u"tJ9TmgXWZ8C"_s);
    share("aliyun, the older host", u"https://www.aliyundrive.com/s/tJ9TmgXWZ8C?pwd=9x8y"_s,
          D::Aliyun, K::ShortLink, u"tJ9TmgXWZ8C"_s, u"9x8y"_s);
    // 115 reads its code from "password" as well as from "pwd", as the next row shows.
    share("115 with its password", u"https://115.com/s/sw3abcd1234?password=a1b2#"_s, D::Pan115,
          K::ShortLink, u"sw3abcd1234"_s, u"a1b2"_s);
    share("115, cdn host, pwd", u"https://115cdn.com/s/sw3abcd1234?pwd=a1b2"_s, D::Pan115,
          K::ShortLink, u"sw3abcd1234"_s, u"a1b2"_s);
    share("123", u"https://www.123pan.com/s/iAsNVv-PZq3h"_s, D::Pan123, K::ShortLink,
          u"iAsNVv-PZq3h"_s);
    // A trailing ".html" on a 123 id is not part of the id.
    share("123, page name", u"https://www.123pan.com/s/iAsNVv-PZq3h.html"_s, D::Pan123,
          K::ShortLink, u"iAsNVv-PZq3h"_s);
    share("123, second host", u"https://www.123684.com/s/iAsNVv-PZq3h?pwd=QW12"_s, D::Pan123,
          K::ShortLink, u"iAsNVv-PZq3h"_s, u"QW12"_s);
    share("123, third host without www", u"https://123865.com/s/iAsNVv-PZq3h"_s, D::Pan123,
          K::ShortLink, u"iAsNVv-PZq3h"_s);

    none("another host", u"https://www.baidu.com/s/1AbC"_s);
    // The host must match a disk's host exactly; a suffix or a host named only in the query is not
    // enough.
    none("host that only starts alike", u"https://pan.baidu.com.example.org/s/1AbC"_s);
    none("share named in the query of another host",
         u"https://example.org/?u=https://pan.baidu.com/s/1AbC"_s);
    // Only the scheme's default port is accepted, as the explicit 443 row above shows; user info
    // and non-http schemes are refused too.
    none("other port", u"https://pan.baidu.com:8443/s/1AbC"_s);
    none("user info", u"https://someone@pan.baidu.com/s/1AbC"_s);
    none("ftp", u"ftp://pan.baidu.com/s/1AbC"_s);
    none("baidu short without its 1", u"https://pan.baidu.com/s/AbC"_s);
    none("baidu short with no id", u"https://pan.baidu.com/s/1"_s);
    // The id must be the last path segment; a single trailing slash is allowed, a further segment
    // is not.
    none("baidu short with a path after the id", u"https://pan.baidu.com/s/1AbC/more"_s);
    // Path matching is case-sensitive, unlike host matching.
    none("path in capitals", u"https://pan.baidu.com/S/1AbC"_s);
    none("baidu init without surl", u"https://pan.baidu.com/share/init?x=AbC"_s);
    none("baidu pair without uk", u"https://pan.baidu.com/share/link?shareid=123"_s);
    // Pair links need both shareid and uk, and shareid must be a number.
    none("baidu pair with a word for a number",
         u"https://pan.baidu.com/share/link?shareid=x&uk=1"_s);
    none("disk home", u"https://pan.baidu.com/"_s);
    none("quark, no id", u"https://pan.quark.cn/s/"_s);
    // Only the listed hosts of each disk are accepted; a host the disk's own API uses does not
    // count.
    none("quark, another host of the service", u"https://drive-h.quark.cn/s/dd811422b7fb"_s);
    none("aliyun without www", u"https://alipan.com.example/s/tJ9TmgXWZ8C"_s);
    none("aliyun, a folder rather than a share", u"https://www.alipan.com/drive/folder/x"_s);
    none("115, id with a dot", u"https://115.com/s/sw3.abc"_s);
    none("123, a lookalike host", u"https://www.123pan.com.cn/s/iAsNVv"_s);
    none("empty", QString());
}

void TestShareLink::parse()
{
    QFETCH(QString, link);
    QFETCH(bool, isShare);
    QFETCH(ShareDisk, disk);
    QFETCH(ShareLinkKind, kind);
    QFETCH(QString, id);
    QFETCH(QString, shareId);
    QFETCH(QString, uk);
    QFETCH(QString, code);

    const std::optional<ShareLink> share = ParseShareLink(link);
    QCOMPARE(share.has_value(), isShare);
    if (isShare) {
        QCOMPARE(share->disk, disk);
        QCOMPARE(share->kind, kind);
        QCOMPARE(share->id, id);
        QCOMPARE(share->shareId, shareId);
        QCOMPARE(share->uk, uk);
        QCOMPARE(share->code, code);
    }
}

void TestShareLink::formsOfOneShare_shareOneKey()
{
    // Dereferences without a check, so every link passed here must parse as a share.
    const auto key = [](const QString& link) { return ParseShareLink(link)->key(); };
    const QString shortKey = key(u"https://pan.baidu.com/s/1AbC"_s);
    // The init form of the same id keys alike: "surl=AbC" matches "/s/1AbC", whose id is also
    // "AbC"; the scheme makes no difference.
    QCOMPARE(key(u"http://pan.baidu.com/share/init?surl=AbC"_s), shortKey);
    // Ids differ by case.
    QVERIFY(key(u"https://pan.baidu.com/s/1abc"_s) != shortKey);
    // The key keeps shareid and uk apart, so the digits 1,23 and 12,3 cannot collide by being
    // joined.
    QVERIFY(key(u"https://pan.baidu.com/share/link?shareid=1&uk=23"_s)
            != key(u"https://pan.baidu.com/share/link?shareid=12&uk=3"_s));
    // A share opened with a code answers otherwise than without one.
    QVERIFY(key(u"https://pan.baidu.com/s/1AbC?pwd=ab12"_s) != shortKey);
    // With equal codes, the init and short forms of one share meet again.
    QCOMPARE(key(u"https://pan.baidu.com/share/init?surl=AbC&pwd=ab12"_s),
             key(u"https://pan.baidu.com/s/1AbC?pwd=ab12"_s));
    // The same id on two disks is two shares; on two hosts of one disk, one.
    QVERIFY(key(u"https://pan.quark.cn/s/AbC"_s) != key(u"https://www.alipan.com/s/AbC"_s));
    // Hosts of one disk collapse into one key, including 115's "password" and "pwd" spellings of
    // the same code.
    QCOMPARE(key(u"https://www.alipan.com/s/AbC"_s), key(u"https://www.aliyundrive.com/s/AbC"_s));
    QCOMPARE(key(u"https://115.com/s/AbC?password=x1"_s),
             key(u"https://115cdn.com/s/AbC?pwd=x1"_s));
}

void TestShareLink::diskOfLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("word");

    QTest::newRow("baidu") << u"https://pan.baidu.com/s/1AbC"_s << u"百度"_s << u"baidu"_s;
    QTest::newRow("quark") << u"https://pan.quark.cn/s/dd811422b7fb"_s << u"夸克"_s << u"quark"_s;
    QTest::newRow("aliyun") << u"https://www.aliyundrive.com/s/x1"_s << u"阿里"_s << u"aliyun"_s;
    QTest::newRow("115") << u"https://115cdn.com/s/sw3x"_s << u"115"_s << u"115"_s;
    QTest::newRow("123") << u"https://www.123865.com/s/ab-cd"_s << u"123"_s << u"123"_s;
    // A link that is no share gives an empty caption and word, as does an empty link.
    QTest::newRow("no share") << u"https://example.org/s/1AbC"_s << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestShareLink::diskOfLink()
{
    QFETCH(QString, link);
    QFETCH(QString, caption);
    QFETCH(QString, word);

    QCOMPARE(ShareDiskCaptionOf(link), caption);
    QCOMPARE(ShareDiskWordOf(link), word);
}

void TestShareLink::firstRequest_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("base"); // where the link's disk was moved; empty: its own service
    QTest::addColumn<ShareEndpoint>("preferred");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("followRedirects");
    QTest::addColumn<QByteArrayList>("headers"); // "Name: value" that must be among the request's

    const auto row = [](const char* name, const QString& link, const QString& base,
                        ShareEndpoint preferred, const QByteArray& method, const QString& url,
                        const QByteArray& body, bool follow, const QByteArrayList& headers = {}) {
        QTest::newRow(name) << link << base << preferred << method << url << body << follow
                            << headers;
    };
    const auto page = ShareEndpoint::SharePage;
    const auto list = ShareEndpoint::ListApi;

    // The page request drops the link's query and always uses https, even when the link came in
    // over http.
    row("baidu short, page", u"http://pan.baidu.com/s/1AbC?pwd=1"_s, {}, page, "GET",
        u"https://pan.baidu.com/s/1AbC"_s, {}, false);
    // An init link is asked for at the short page, with the leading 1 put back before its id.
    row("baidu init, page", u"https://pan.baidu.com/share/init?surl=AbC"_s, {}, page, "GET",
        u"https://pan.baidu.com/s/1AbC"_s, {}, false);
    // The list API is asked with the shorturl id and only looked at for its JSON, hence the Accept
    // header.
    row("baidu short, list", u"https://pan.baidu.com/s/1AbC"_s, {}, list, "GET",
        u"https://pan.baidu.com/share/list?web=1&page=1&num=20&order=time&desc=1&showempty=0"
        "&shorturl=AbC&root=1&clienttype=0"_s,
        {}, false, {"Accept: application/json, text/plain, */*"});
    // A pair link has no list form, so it gets its page even when the list is preferred, with
    // shareid written before uk.
    row("baidu pair has only its page", u"https://pan.baidu.com/share/link?uk=2&shareid=1"_s, {},
        list, "GET", u"https://pan.baidu.com/share/link?shareid=1&uk=2"_s, {}, false);
    // A moved base keeps its path, and the disk's path is appended under it.
    row("baidu at another service, with a path", u"https://pan.baidu.com/s/1AbC"_s,
        u"http://127.0.0.1:8080/pan/"_s, page, "GET", u"http://127.0.0.1:8080/pan/s/1AbC"_s, {},
        false);
    // Quark starts with a JSON POST for a token, carrying the link's code as passcode and sending
    // the share page as Origin and Referer.
    row("quark token, with the link's code", u"https://pan.quark.cn/s/dd811422b7fb?pwd=Ab3d"_s, {},
        page, "POST", u"https://drive-h.quark.cn/1/clouddrive/share/sharepage/token"_s,
        R"({"passcode":"Ab3d","pwd_id":"dd811422b7fb","support_visit_limit_private_share":true})",
        true, {"Origin: https://pan.quark.cn", "Referer: https://pan.quark.cn/"});
    // Without a code the passcode is sent empty; a base without a trailing slash still gets
    // "/1/..." appended.
    row("quark token at a mirror", u"https://pan.quark.cn/s/dd811422b7fb"_s,
        u"http://127.0.0.1:8080/quark"_s, page, "POST",
        u"http://127.0.0.1:8080/quark/1/clouddrive/share/sharepage/token"_s,
        R"({"passcode":"","pwd_id":"dd811422b7fb","support_visit_limit_private_share":true})",
        true);
    // The aliyun body holds only the share id; the link's code is not sent.
    row("aliyun", u"https://www.alipan.com/s/tJ9TmgXWZ8C?pwd=9x8y"_s, {}, page, "POST",
        u"https://api.aliyundrive.com/adrive/v3/share_link/get_share_by_anonymous"
        "?share_id=tJ9TmgXWZ8C"_s,
        R"({"share_id":"tJ9TmgXWZ8C"})", true,
        {"Origin: https://www.alipan.com", "x-canary: client=web,app=share,version=v2.3.1"});
    // 115 is always asked at 115cdn.com, whichever host the link used, with its code as
    // receive_code, left empty when the link has none.
    row("115, with its receive code", u"https://115.com/s/sw3abcd?password=a1b2"_s, {}, page, "GET",
        u"https://115cdn.com/webapi/share/snap?share_code=sw3abcd&offset=0&limit=20"
        "&receive_code=a1b2&cid="_s,
        {}, true, {"X-Requested-With: XMLHttpRequest"});
    row("115 without a code", u"https://115cdn.com/s/sw3abcd"_s, {}, page, "GET",
        u"https://115cdn.com/webapi/share/snap?share_code=sw3abcd&offset=0&limit=20"
        "&receive_code=&cid="_s,
        {}, true);
    row("123", u"https://www.123684.com/s/iAsNVv-PZq3h.html"_s, {}, page, "GET",
        u"https://www.123pan.com/api/share/info?shareKey=iAsNVv-PZq3h"_s, {}, true);
    row("123 at a mirror", u"https://www.123pan.com/s/iAsNVv-PZq3h"_s,
        u"https://mirror.example/123/"_s, page, "GET",
        u"https://mirror.example/123/api/share/info?shareKey=iAsNVv-PZq3h"_s, {}, true);
}

void TestShareLink::firstRequest()
{
    QFETCH(QString, link);
    QFETCH(QString, base);
    QFETCH(ShareEndpoint, preferred);
    QFETCH(QByteArray, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    QFETCH(bool, followRedirects);
    QFETCH(QByteArrayList, headers);

    // The link must parse; the row's base, when set, moves only this share's disk.
    const ShareLink share = *ParseShareLink(link);
    const PageRequest request =
        FirstShareQuestion(movedTo(share.disk, base), share, preferred).request;
    QCOMPARE(request.method, method);
    QCOMPARE(request.url.toString(QUrl::FullyEncoded), url);
    // JSON bodies are parsed before comparing, so member order does not matter, and must come with
    // a JSON content type.
    if (body.startsWith('{')) {
        // The same JSON object, whatever the order of its members.
        QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(body));
        QCOMPARE(request.contentType, "application/json"_ba);
    } else {
        QCOMPARE(request.body, body);
    }
    QCOMPARE(request.followRedirects, followRedirects);
    // Headers are flattened to "Name: value"; each expected one must be present, while other
    // headers may also be sent.
    QByteArrayList sent;
    for (const auto& [name, value] : request.headers)
        sent.append(name + ": " + value);
    for (const QByteArray& header : headers)
        QVERIFY2(sent.contains(header), header.constData());
}

void TestShareLink::nextRequest_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("ask"); // ShareAsk of the answer
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("landed");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("next"); // the next request: "METHOD url body", empty for none

    // The stoken holds '+', '/' and '=' so the next request shows each of them percent-encoded.
    const QByteArray stoken = R"({"code":0,"data":{"stoken":"cfjg+adh/If=","title":"x"}})";
    // A 302 from the short page to the init page means a code is wanted; the link's code is then
    // posted to verify.
    QTest::newRow("baidu asks for a code, the link has one")
        << u"https://pan.baidu.com/s/1AbC?pwd=ab12"_s << int(ShareAsk::BaiduPage) << 302
        << u"https://pan.baidu.com/share/init?surl=AbC"_s << QByteArray()
        << u"POST https://pan.baidu.com/share/verify?surl=AbC&channel=chunlei&web=1&clienttype=0"
           " pwd=ab12&vcode=&vcode_str="_s;
    // A verify-style errno answer from the list is read as a code request, and the init link's
    // code is posted.
    QTest::newRow("baidu list asks for a code, the init link has one")
        << u"https://pan.baidu.com/share/init?surl=AbC&pwd=ab12"_s << int(ShareAsk::BaiduList)
        << 200 << QString() << ReadTestData("baidu-share-verify-wrong-code-errno-9-2026-01.json")
        << u"POST https://pan.baidu.com/share/verify?surl=AbC&channel=chunlei&web=1&clienttype=0"
           " pwd=ab12&vcode=&vcode_str="_s;
    // Without a code in the link there is nothing to post, so the chain stops.
    QTest::newRow("baidu asks for a code, the link has none")
        << u"https://pan.baidu.com/s/1AbC"_s << int(ShareAsk::BaiduPage) << 302
        << u"https://pan.baidu.com/share/init?surl=AbC"_s << QByteArray() << QString();
    // An answer saying the share is gone ends the chain even though a code is at hand.
    QTest::newRow("baidu share is gone, the code is not tried")
        << u"https://pan.baidu.com/s/1AbC?pwd=ab12"_s << int(ShareAsk::BaiduPage) << 200
        << QString() << ReadTestData("baidu-share-page-deleted-errno145-2026-01.html") << QString();
    // The verify answer ends the chain whatever it says, so a wrong code is not retried.
    QTest::newRow("baidu's answer to the code is the last")
        << u"https://pan.baidu.com/s/1AbC?pwd=ab12"_s << int(ShareAsk::BaiduVerify) << 200
        << QString() << ReadTestData("baidu-share-verify-wrong-code-errno-9-2026-01.json")
        << QString();
    // The detail request goes to a different host from the token request and puts the token into
    // the query encoded.
    QTest::newRow("quark token, its detail asked with it, the token encoded")
        << u"https://pan.quark.cn/s/dd811422b7fb"_s << int(ShareAsk::QuarkToken) << 200 << QString()
        << stoken
        << u"GET https://drive-pc.quark.cn/1/clouddrive/share/sharepage/detail?pwd_id=dd811422b7fb"
           "&stoken=cfjg%2Badh%2FIf%3D&ver=2&pr=ucpro&_page=1&_size=50 "_s;
    QTest::newRow("quark, the captured token")
        << u"https://pan.quark.cn/s/dd811422b7fb"_s << int(ShareAsk::QuarkToken) << 200 << QString()
        << ReadTestData("quark-token-0-2026-01.json")
        << u"GET https://drive-pc.quark.cn/1/clouddrive/share/sharepage/detail?pwd_id=dd811422b7fb"
           "&stoken=cfjgadhIf%2FLffF9DWXhLyNJ9DA7hByrxezNns%2FtmAMQ%3D&ver=2&pr=ucpro&_page=1"
           "&_size=50 "_s;
    // A 404 with a code-request body leads to no further request.
    QTest::newRow("quark asks for the code: nothing more to ask")
        << u"https://pan.quark.cn/s/dd811422b7fb"_s << int(ShareAsk::QuarkToken) << 404 << QString()
        << ReadTestData("quark-token-41008-2026-01.json") << QString();
}

void TestShareLink::nextRequest()
{
    QFETCH(QString, link);
    QFETCH(int, ask);
    QFETCH(int, status);
    QFETCH(QString, landed);
    QFETCH(QByteArray, body);
    QFETCH(QString, next);

    const ShareLink share = *ParseShareLink(link);
    LoadedPage page;
    // The requested URL is the same for every row, even quark ones; only the final URL, the status
    // and the body vary.
    page.requestedUrl = QUrl(u"https://pan.baidu.com/s/1AbC"_s);
    // An empty landed URL means no redirect happened: the page ends where it began.
    page.finalUrl = landed.isEmpty() ? page.requestedUrl : QUrl(landed);
    page.httpStatus = status;
    page.body = body;
    // Statuses of 400 and up also get a failure reason, like a failed load would have.
    if (status >= 400)
        page.failureReason = u"HTTP %1"_s.arg(status);
    // The default services `{}` keep every disk at its own service, which the expected URLs
    // assume.
    const ShareReading reading = ReadShareAnswer({}, share, ShareAsk(ask), page);
    QString asked;
    if (reading.next) {
        const PageRequest& request = reading.next->request;
        // The method, URL and body are always joined with spaces, so a bodiless request ends in a
        // space, as the GET rows expect.
        asked = QString::fromLatin1(request.method + ' ' + request.url.toEncoded() + ' '
                                    + request.body);
    }
    QCOMPARE(asked, next);
}

void TestShareLink::serviceAddress_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ShareDisk>("disk");
    QTest::addColumn<QString>("address"); // empty: the disk's own service

    using D = ShareDisk;
    // Without a Shares section, nothing moves and the address is an empty URL.
    QTest::newRow("no key") << "[Config]\nOnTop=1\n"_ba << D::Baidu << QString();
    QTest::newRow("http") << "[Shares]\nbaidu=http://127.0.0.1:8080\n"_ba << D::Baidu
                          << u"http://127.0.0.1:8080"_s;
    // Section and key names match in any case, blanks around key and value are trimmed, and CRLF
    // line ends are read.
    QTest::newRow("https with a path, blanks and case")
        << "[shares]\r\n BAIDU = https://mirror.example/pan \r\n"_ba << D::Baidu
        << u"https://mirror.example/pan"_s;
    QTest::newRow("quark") << "[Shares]\nbaidu=http://127.0.0.1:1\nquark=http://127.0.0.1:2/q\n"_ba
                           << D::Quark << u"http://127.0.0.1:2/q"_s;
    QTest::newRow("aliyun") << "[Shares]\naliyun=https://mirror.example/\n"_ba << D::Aliyun
                            << u"https://mirror.example/"_s;
    QTest::newRow("115") << "[Shares]\n115=http://127.0.0.1:3\n"_ba << D::Pan115
                         << u"http://127.0.0.1:3"_s;
    QTest::newRow("123") << "[Shares]\n123=http://127.0.0.1:4\n"_ba << D::Pan123
                         << u"http://127.0.0.1:4"_s;
    // Each key moves only its own disk.
    QTest::newRow("one disk's key moves no other")
        << "[Shares]\nbaidu=http://127.0.0.1:1\n"_ba << D::Quark << QString();
    // Only http and https addresses with a host are taken; anything else leaves the disk at its
    // own service.
    QTest::newRow("ftp is ignored")
        << "[Shares]\nbaidu=ftp://mirror.example\n"_ba << D::Baidu << QString();
    QTest::newRow("no host is ignored") << "[Shares]\nquark=https://\n"_ba << D::Quark << QString();
    QTest::newRow("a word is ignored") << "[Shares]\n115=pan\n"_ba << D::Pan115 << QString();
    QTest::newRow("empty is ignored") << "[Shares]\n123=\n"_ba << D::Pan123 << QString();
    // Keys outside the Shares section are not read.
    QTest::newRow("other section")
        << "[Engines]\nbaidu=http://127.0.0.1:1\n"_ba << D::Baidu << QString();
}

void TestShareLink::serviceAddress()
{
    QFETCH(QByteArray, file);
    QFETCH(ShareDisk, disk);
    QFETCH(QString, address);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Config.ini"_s);
    QVERIFY(sarnivo::test::WriteFileBytes(path, file));
    // An empty expected address becomes an empty `QUrl`, the value for a disk that was not moved.
    QCOMPARE(ShareServiceAddress(path).movedTo(disk), QUrl(address));
    // A missing file gives default services, the same as a file with no moves.
    QCOMPARE(ShareServiceAddress(dir.filePath(u"missing.ini"_s)), ShareServices());
}

void TestShareLink::stateTexts_data()
{
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("word");

    QTest::newRow("valid") << ShareState::Valid << u"有效"_s << u"valid"_s;
    QTest::newRow("needs code") << ShareState::NeedsCode << u"需提取码"_s << u"needs_code"_s;
    QTest::newRow("dead") << ShareState::Dead << u"已失效"_s << u"dead"_s;
    QTest::newRow("unknown") << ShareState::Unknown << u"未知"_s << u"unknown"_s;
    QTest::newRow("checking") << ShareState::Checking << u"检查中…"_s << u"checking"_s;
    // Unsupported has a word but no caption.
    QTest::newRow("unsupported") << ShareState::Unsupported << QString() << u"unsupported"_s;
}

void TestShareLink::stateTexts()
{
    QFETCH(ShareState, state);
    QFETCH(QString, caption);
    QFETCH(QString, word);

    QCOMPARE(ShareStateCaption(state), caption);
    QCOMPARE(ShareStateWord(state), word);
}

void TestShareLink::countsText_data()
{
    QTest::addColumn<QList<ShareState>>("states");
    QTest::addColumn<QString>("text");

    using S = ShareState;
    // Checking and Unsupported rows are not counted: here 12 rows give 3 valid, 1 needing a code,
    // 5 dead and 1 unknown.
    QTest::newRow("mixed, with rows not counted")
        << QList<S>{S::Dead, S::Valid,       S::Unknown, S::Dead, S::Valid,    S::NeedsCode,
                    S::Dead, S::Unsupported, S::Valid,   S::Dead, S::Checking, S::Dead}
        << u"网盘链接：有效 3，需提取码 1，失效 5，未知 1"_s;
    // A Checking row still produces the line with zero counts, while only Unsupported rows or no
    // rows give an empty text.
    QTest::newRow("all still checking") << QList<S>{S::Checking, S::Unsupported}
                                        << u"网盘链接：有效 0，需提取码 0，失效 0，未知 0"_s;
    QTest::newRow("no shares") << QList<S>{S::Unsupported, S::Unsupported} << QString();
    QTest::newRow("no rows") << QList<S>{} << QString();
}

void TestShareLink::countsText()
{
    QFETCH(QList<ShareState>, states);
    QFETCH(QString, text);

    QCOMPARE(ShareCountsText(states), text);
}

// Runs the tests without a GUI application; the moc include that follows is needed because
// `Q_OBJECT` is declared in this .cpp.
QTEST_GUILESS_MAIN(TestShareLink)
#include "tst_sharelink.moc"
