/*
 * Builds the requests that check a Baidu share and turns the service's answers into a
 * ShareVerdict. BaiduShareRequest picks one of three addresses by link kind and endpoint.
 * ClassifyBaiduAnswer reads the result in a fixed order: the general checks of VerdictBeforeBody,
 * then where the service redirected, then the HTTP status, and last either a JSON answer or the
 * data object embedded in the share page. A link that CanTryBaiduCode accepts can then be checked
 * with BaiduVerifyRequest, whose answer ClassifyBaiduVerify reads. Both classifiers end in
 * byErrno, which turns the service's error number into a state.
 */
#include "BaiduShare.h"

#include "common/JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace sarnivo {

namespace {

const char* const kOwnBase = "https://pan.baidu.com";
const QByteArray kAcceptJson = "application/json, text/plain, */*";

// The title of the page the service serves for a share that does not exist.
const QString kMissingTitle = QStringLiteral("百度网盘-链接不存在");
// The text searched for in the share page; the object is read from just after it, past any blanks.
const QByteArray kPageDataCall = "locals.mset(";

// The share page carries its data as the JSON argument of this call; the
// object ends at the brace that closes the first one, outside strings.
QByteArray embeddedObject(const QByteArray& body, qsizetype from)
{
    // Blanks between the call's '(' and the object are skipped; anything but '{' after them means
    // no object and an empty result.
    qsizetype start = from;
    while (start < body.size() && QChar::isSpace(uchar(body.at(start))))
        ++start;
    if (start >= body.size() || body.at(start) != '{')
        return {};
    // Depth counts braces seen outside strings. For {"a":{"b":"}"}} it goes 1, 2, skips the string
    // "}", then drops to 1 and 0, and the object ends there.
    int depth = 0;
    for (qsizetype i = start; i < body.size(); ++i) {
        const char c = body.at(i);
        if (c == '"') {
            // The scan resumes one past the index JsonStringEnd gives, so braces inside a string
            // are never counted; a negative index ends the scan with nothing.
            i = JsonStringEnd(body, i);
            if (i < 0)
                return {};
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return body.mid(start, i - start + 1);
        }
    }
    // The body ended before the braces balanced: no object.
    return {};
}

bool looksLikeJson(const QByteArray& body)
{
    // Leading whitespace is ignored; a body starting with anything else is read as the HTML share
    // page.
    return body.trimmed().startsWith('{');
}

// The share page's data object, the first one that has an error number.
// The page makes the call once; a body that makes it over and over is not
// read to its end each time.
std::optional<QJsonObject> pageData(const QByteArray& body)
{
    // Each further call is searched for from one byte past the last one, and at most four of them
    // are parsed.
    constexpr int kMostCalls = 4;
    int calls = 0;
    for (qsizetype at = body.indexOf(kPageDataCall); at >= 0 && calls < kMostCalls;
         at = body.indexOf(kPageDataCall, at + 1), ++calls) {
        const std::optional<QJsonObject> data =
            AnswerObject(embeddedObject(body, at + kPageDataCall.size()));
        // An object without errno, or text that AnswerObject does not accept, moves the search on
        // to the next call.
        if (data && data->contains(QLatin1String("errno")))
            return data;
    }
    return std::nullopt;
}

QString pageTitle(const QByteArray& body)
{
    // Only the first 64 KiB are searched, lower-cased so that <TITLE> matches too; byte-wise
    // lower-casing keeps every byte at its offset, so positions found in the copy cut the title
    // out of the original body.
    const QByteArray lower = body.left(64 * 1024).toLower();
    const qsizetype open = lower.indexOf("<title");
    if (open < 0)
        return {};
    const qsizetype start = lower.indexOf('>', open);
    const qsizetype end = lower.indexOf("</title", start);
    // Without a '>' after <title or without a closing tag, the title counts as empty, which never
    // equals kMissingTitle.
    if (start < 0 || end < 0)
        return {};
    return QString::fromUtf8(body.mid(start + 1, end - start - 1)).trimmed();
}

QString withErrno(const QString& text, qint64 number)
{
    return WithNumber(text, QLatin1String("errno"), number);
}

bool isThrottling(qint64 number)
{
    // byErrno tests these only after none of its named numbers matched.
    return number == -62 || number == -64 || number == -65;
}

// The service's error numbers. An errno 0 answer keeps its files under
// `listKey`; an empty key: errno 0 says enough by itself.
ShareVerdict byErrno(qint64 number, const QJsonObject& data, QLatin1String listKey)
{
    switch (number) {
    case 0: {
        // An empty key comes from the verify answer, where errno 0 alone means the code was
        // accepted.
        if (listKey.isEmpty())
            return {ShareState::Valid, QStringLiteral("提取码正确，分享有效"), false};
        const QJsonValue list = data.value(listKey);
        // Example: errno 0 with "list": [] is Dead, with a list of one file Valid, and with no
        // array under the key Unknown.
        if (!list.isArray())
            return UnknownVerdict(QStringLiteral("回答中没有文件列表"));
        if (list.toArray().isEmpty())
            return {ShareState::Dead, QStringLiteral("分享中没有文件"), false};
        return {ShareState::Valid, QStringLiteral("分享有效"), false};
    }
    case -9:
    case -12:
        // Both readings are NeedsCode: with an empty key (the verify answer) the text says the
        // code sent was refused, on a share answer it says a code is asked for.
        return {ShareState::NeedsCode,
                withErrno(listKey.isEmpty() ? QStringLiteral("提取码错误")
                                            : QStringLiteral("需要提取码"),
                          number),
                false};
    case -7:
        return {ShareState::Dead, withErrno(QStringLiteral("分享已取消"), number), false};
    case 105:
        return {ShareState::Dead, withErrno(QStringLiteral("链接无效"), number), false};
    case 115:
        return {ShareState::Dead, withErrno(QStringLiteral("分享已被禁止"), number), false};
    case 117:
        return {ShareState::Dead, withErrno(QStringLiteral("分享已过期"), number), false};
    case 145:
        return {ShareState::Dead, withErrno(QStringLiteral("分享已删除"), number), false};
    default:
        // A number not named above is Unknown unless it is a throttling one; the number goes into
        // the text either way.
        if (isThrottling(number))
            return ThrottledVerdict(withErrno(QStringLiteral("请求过于频繁，暂停检查"), number));
        return UnknownVerdict(withErrno(QStringLiteral("无法识别的回答"), number));
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<ShareVerdict> verdictOfStatus(const LoadedPage& page)
{
    // A redirect the landing check did not recognise gets its own text; any other status outside
    // 200 to 299 is named by its number, as in "HTTP 404".
    if (isRedirect(page.httpStatus))
        return UnknownVerdict(QStringLiteral("服务转到了其他页面"));
    if (page.httpStatus < 200 || page.httpStatus > 299)
        return UnknownVerdict(QStringLiteral("HTTP %1").arg(page.httpStatus));
    return std::nullopt;
}

QList<std::pair<QByteArray, QByteArray>> jsonHeaders()
{
    return {{"Accept", kAcceptJson}};
}

} // namespace

ShareEndpoint BaiduEndpoint(const ShareLink& link, ShareEndpoint preferred)
{
    // Pair links are always checked through their share page, whatever endpoint is preferred.
    return link.kind == ShareLinkKind::PairLink ? ShareEndpoint::SharePage : preferred;
}

PageRequest BaiduShareRequest(const ShareServices& services, const ShareLink& link,
                              ShareEndpoint endpoint)
{
    PageRequest request;
    // Where the service sends the share page is the answer itself: a share
    // that needs a code goes to the code page, a missing one to the error page.
    request.followRedirects = false;
    // A pair link goes to /share/link with shareid and uk, the list API to /share/list with
    // shorturl set to the id, anything else to /s/1 followed by the id, so id "abc" asks for
    // /s/1abc.
    if (link.kind == ShareLinkKind::PairLink) {
        request.url = services.url(ShareDisk::Baidu, kOwnBase, QStringLiteral("/share/link"),
                                   StrictQuery({{"shareid", link.shareId}, {"uk", link.uk}}));
    } else if (BaiduEndpoint(link, endpoint) == ShareEndpoint::ListApi) {
        request.url = services.url(ShareDisk::Baidu, kOwnBase, QStringLiteral("/share/list"),
                                   StrictQuery({{"web", QStringLiteral("1")},
                                                {"page", QStringLiteral("1")},
                                                {"num", QStringLiteral("20")},
                                                {"order", QStringLiteral("time")},
                                                {"desc", QStringLiteral("1")},
                                                {"showempty", QStringLiteral("0")},
                                                {"shorturl", link.id},
                                                {"root", QStringLiteral("1")},
                                                {"clienttype", QStringLiteral("0")}}));
        // Only the list API asks for JSON.
        request.headers = jsonHeaders();
    } else {
        request.url = services.url(ShareDisk::Baidu, kOwnBase, QLatin1String("/s/1") + link.id);
    }
    return request;
}

ShareVerdict ClassifyBaiduAnswer(ShareEndpoint asked, const LoadedPage& page)
{
    if (const std::optional<ShareVerdict> verdict = VerdictBeforeBody(page))
        return *verdict;

    // Where the service sent us says it when it is its own address.
    const QUrl& landed = page.finalUrl;
    // A landing is read only when it is at another address on the same host and port as the
    // request; any other landing falls through to the status checks.
    if (!landed.isEmpty() && landed != page.requestedUrl
        && landed.host().compare(page.requestedUrl.host(), Qt::CaseInsensitive) == 0
        && landed.port() == page.requestedUrl.port()) {
        const QString path = landed.path();
        // The code-entry page with a surl item means NeedsCode and the 404 page means Dead; other
        // paths say nothing here.
        if (path == QLatin1String("/share/init")
            && QUrlQuery(landed).hasQueryItem(QStringLiteral("surl")))
            return {ShareState::NeedsCode, QStringLiteral("需要提取码"), false};
        if (path == QLatin1String("/error/404.html"))
            return {ShareState::Dead, QStringLiteral("链接不存在"), false};
    }
    if (const std::optional<ShareVerdict> verdict = verdictOfStatus(page))
        return *verdict;

    const QByteArray& body = page.body;
    if (looksLikeJson(body)) {
        const std::optional<QJsonObject> answer = AnswerObject(body);
        const std::optional<qint64> number =
            answer ? IntegerMember(*answer, QLatin1String("errno")) : std::nullopt;
        if (!number)
            return UnknownVerdict(QStringLiteral("无法识别的回答"));
        // A list-API answer is always read under "list", so a missing list is Unknown there; a
        // JSON answer from another endpoint is read under "file_list" unless it carries "list".
        const bool hasList = answer->contains(QLatin1String("list"));
        return byErrno(*number, *answer,
                       hasList || asked == ShareEndpoint::ListApi ? QLatin1String("list")
                                                                  : QLatin1String("file_list"));
    }

    // An HTML page: its data object decides, and without one only the missing-share title still
    // means Dead.
    const std::optional<QJsonObject> data = pageData(body);
    if (!data) {
        if (pageTitle(body) == kMissingTitle)
            return {ShareState::Dead, QStringLiteral("链接不存在"), false};
        return UnknownVerdict(QStringLiteral("服务没有给出分享页面"));
    }
    // The page's data has an error number, but not necessarily an integer.
    const std::optional<qint64> number = IntegerMember(*data, QLatin1String("errno"));
    if (!number)
        return UnknownVerdict(QStringLiteral("无法识别的回答"));
    // A throttled verdict stands even on the missing-share page, and on any other page every
    // verdict stands as byErrno gives it.
    const ShareVerdict verdict = byErrno(*number, *data, QLatin1String("file_list"));
    // A throttled client is served the page of a share in error, with the
    // number that says why: the share itself may be fine.
    if (verdict.throttled || pageTitle(body) != kMissingTitle)
        return verdict;
    // The page of a missing share; its error number tells why, when it is
    // one of the dead ones.
    if (verdict.state == ShareState::Dead)
        return verdict;
    // On the missing-share page a verdict that is not Dead, even a Valid errno 0 or a NeedsCode,
    // becomes Dead with the generic text; a Dead one keeps its own reason.
    return {ShareState::Dead, QStringLiteral("链接不存在"), false};
}

bool CanTryBaiduCode(const ShareLink& link)
{
    // A pair link has no id to verify against, and without a code there is nothing to send.
    return link.disk == ShareDisk::Baidu && link.kind != ShareLinkKind::PairLink
           && !link.code.isEmpty();
}

PageRequest BaiduVerifyRequest(const ShareServices& services, const ShareLink& link)
{
    PageRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = services.url(ShareDisk::Baidu, kOwnBase, QStringLiteral("/share/verify"),
                               StrictQuery({{"surl", link.id},
                                            {"channel", QStringLiteral("chunlei")},
                                            {"web", QStringLiteral("1")},
                                            {"clienttype", QStringLiteral("0")}}));
    // The code is percent-encoded into a form body with empty vcode fields: code "ab c" gives
    // pwd=ab%20c&vcode=&vcode_str=.
    request.body = "pwd=" + QUrl::toPercentEncoding(link.code) + "&vcode=&vcode_str=";
    request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    request.headers = jsonHeaders();
    // The Referer names the code-entry page for the same id, built directly rather than through
    // services.url.
    request.headers.append(
        {"Referer", "https://pan.baidu.com/share/init?surl=" + QUrl::toPercentEncoding(link.id)});
    request.followRedirects = false;
    return request;
}

ShareVerdict ClassifyBaiduVerify(const LoadedPage& page)
{
    if (const std::optional<ShareVerdict> verdict = VerdictBeforeBody(page))
        return *verdict;
    // There is no landing check here: any redirect or status outside 200 to 299 is Unknown.
    if (const std::optional<ShareVerdict> verdict = verdictOfStatus(page))
        return *verdict;
    const std::optional<QJsonObject> answer = AnswerObject(page.body);
    const std::optional<qint64> number =
        answer ? IntegerMember(*answer, QLatin1String("errno")) : std::nullopt;
    if (!number)
        return UnknownVerdict(QStringLiteral("无法识别的回答"));
    // The empty key makes errno 0 Valid without any file list, and -9 or -12 the refused-code
    // NeedsCode.
    return byErrno(*number, *answer, QLatin1String());
}

} // namespace sarnivo
