/*
 * Builds the single request for each of three disk services (阿里云盘, 115 and 123) and reads that
 * service's JSON answer into a ShareVerdict. Every Classify function first passes the page through
 * readObject, which hands back any verdict VerdictBeforeBody gives and otherwise requires the body
 * to be one JSON object. Only after that does it read its service's own fields. A share is Dead
 * only when a code, a state or a gone-word message says so. Anything unrecognised ends as Unknown,
 * and dead and valid build verdicts that are never marked throttled.
 */
#include "OtherDiskShares.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sarnivo {

namespace {

// The Accept header all three requests send.
const QByteArray kAcceptJson = "application/json, text/plain, */*";

// The answer as a JSON object, or the verdict of an answer that is none.
std::optional<ShareVerdict> readObject(const LoadedPage& page, QJsonObject& answer)
{
    // A verdict from VerdictBeforeBody is returned unchanged, and the body is never parsed.
    if (const std::optional<ShareVerdict> verdict = VerdictBeforeBody(page))
        return verdict;
    // A body that is not a JSON object is Unknown. Its reason names the status when it is 300 or
    // above, so a 502 error page reads "HTTP 502"; below 300 it gets the generic reason.
    const std::optional<QJsonObject> object = AnswerObject(page.body);
    if (!object)
        return UnknownVerdict(page.httpStatus >= 300
                                  ? QStringLiteral("HTTP %1").arg(page.httpStatus)
                                  : QStringLiteral("无法识别的回答"));
    // answer is filled only on the nullopt path, and callers read it only then.
    answer = *object;
    return std::nullopt;
}

ShareVerdict dead(const QString& reason)
{
    return {ShareState::Dead, reason, false};
}

ShareVerdict valid()
{
    return {ShareState::Valid, QStringLiteral("分享有效"), false};
}

// The words of a message that says the share is gone.
bool saysGone(const QString& message)
{
    // Any one of these words, anywhere in the message, counts as gone; only the 123 reader uses
    // this.
    static const char16_t* const words[] = {u"不存在", u"失效", u"过期", u"取消", u"删除", u"违规"};
    for (const char16_t* word : words) {
        if (message.contains(QStringView(word)))
            return true;
    }
    return false;
}

bool asksForCode(const QString& message)
{
    // Any of the three words makes the message a request for a code; only the 115 reader uses
    // this.
    return message.contains(u"访问码") || message.contains(u"提取码") || message.contains(u"密码");
}

} // namespace

PageRequest AliyunShareRequest(const ShareServices& services, const ShareLink& link)
{
    PageRequest request;
    request.method = QByteArrayLiteral("POST");
    // A POST that sends the share id twice: in the query and as the JSON body {"share_id": id}.
    request.url = services.url(ShareDisk::Aliyun, "https://api.aliyundrive.com",
                               QStringLiteral("/adrive/v3/share_link/get_share_by_anonymous"),
                               StrictQuery({{"share_id", link.id}}));
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("share_id"), link.id}})
                       .toJson(QJsonDocument::Compact);
    request.contentType = QByteArrayLiteral("application/json");
    // Origin is the bare site address; Referer is the same address with a trailing slash.
    const QByteArray site = "https://www.alipan.com";
    request.headers = {{"Accept", kAcceptJson},
                       {"Origin", site},
                       {"Referer", site + '/'},
                       {"x-canary", "client=web,app=share,version=v2.3.1"}};
    return request;
}

ShareVerdict ClassifyAliyunAnswer(const LoadedPage& page)
{
    QJsonObject answer;
    if (const std::optional<ShareVerdict> verdict = readObject(page, answer))
        return *verdict;
    // The code is matched by substring, and throttling is tested before the gone cases. A code
    // containing both TooManyRequests and NotFound is therefore throttled, not dead.
    const QString code = TextMember(answer, QLatin1String("code"));
    if (code.contains(QLatin1String("TooManyRequests")))
        return ThrottledVerdict(QStringLiteral("请求过于频繁，暂停检查（%1）").arg(code));
    if (code.contains(QLatin1String("NotFound")))
        return dead(QStringLiteral("分享不存在（%1）").arg(code));
    if (code.contains(QLatin1String("Cancelled")))
        return dead(QStringLiteral("分享已取消（%1）").arg(code));
    // Any other non-empty code stays Unknown rather than Dead, with the code shown in the reason.
    if (!code.isEmpty())
        return UnknownVerdict(QStringLiteral("无法识别的回答（%1）").arg(code));
    // Valid needs both status 200 and a non-empty share_name or share_title. A 200 answer with
    // neither gets the generic reason; a 403 answer with no code reads "HTTP 403".
    if (page.httpStatus == 200
        && (!TextMember(answer, QLatin1String("share_name")).isEmpty()
            || !TextMember(answer, QLatin1String("share_title")).isEmpty()))
        return valid();
    return UnknownVerdict(page.httpStatus == 200 ? QStringLiteral("无法识别的回答")
                                                 : QStringLiteral("HTTP %1").arg(page.httpStatus));
}

PageRequest Pan115ShareRequest(const ShareServices& services, const ShareLink& link)
{
    PageRequest request;
    // A GET (no method is set) for the share's first 20 entries. It carries the link's receive
    // code and an empty cid.
    request.url =
        services.url(ShareDisk::Pan115, "https://115cdn.com", QStringLiteral("/webapi/share/snap"),
                     StrictQuery({{"share_code", link.id},
                                  {"offset", QStringLiteral("0")},
                                  {"limit", QStringLiteral("20")},
                                  {"receive_code", link.code},
                                  {"cid", QString()}}));
    request.headers = {{"Accept", kAcceptJson}, {"X-Requested-With", "XMLHttpRequest"}};
    return request;
}

ShareVerdict ClassifyPan115Answer(const LoadedPage& page)
{
    QJsonObject answer;
    if (const std::optional<ShareVerdict> verdict = readObject(page, answer))
        return *verdict;
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    const QJsonObject info = data.value(QLatin1String("shareinfo")).toObject();
    // The state is read first: an expired share still lists its files.
    std::optional<qint64> state = IntegerMember(data, QLatin1String("share_state"));
    if (!state)
        state = IntegerMember(info, QLatin1String("share_state"));
    if (state) {
        // Only state 1 opens the share. Any other number, such as 0 or 7, is Dead, with
        // forbid_reason or the default text and the state number in the reason.
        if (*state == 1)
            return valid();
        const QString why = TextMember(info, QLatin1String("forbid_reason"));
        return dead(WithNumber(why.isEmpty() ? QStringLiteral("分享已失效") : why,
                               QLatin1String("share_state"), *state));
    }
    const QString error = TextMember(answer, QLatin1String("error"));
    // Reached only when neither place has a state. The message is error, or msg when error is
    // empty; a message containing a code word means NeedsCode.
    const QString message = error.isEmpty() ? TextMember(answer, QLatin1String("msg")) : error;
    if (asksForCode(message))
        return {ShareState::NeedsCode, message, false};
    return UnknownVerdict(message.isEmpty() ? QStringLiteral("无法识别的回答") : message);
}

PageRequest Pan123ShareRequest(const ShareServices& services, const ShareLink& link)
{
    PageRequest request;
    // A GET with only the share key; the link's code is not sent.
    request.url =
        services.url(ShareDisk::Pan123, "https://www.123pan.com", QStringLiteral("/api/share/info"),
                     StrictQuery({{"shareKey", link.id}}));
    request.headers = {{"Accept", kAcceptJson}};
    return request;
}

ShareVerdict ClassifyPan123Answer(const LoadedPage& page)
{
    QJsonObject answer;
    if (const std::optional<ShareVerdict> verdict = readObject(page, answer))
        return *verdict;
    const std::optional<qint64> code = IntegerMember(answer, QLatin1String("code"));
    // A code that is missing, or that IntegerMember cannot read as an integer, gives the generic
    // Unknown.
    if (!code)
        return UnknownVerdict(QStringLiteral("无法识别的回答"));
    const QString message = TextMember(answer, QLatin1String("message"));
    if (*code == 0) {
        // HasPwd missing, not a boolean, or false all read as false, so the share counts as valid.
        if (answer.value(QLatin1String("data")).toObject().value(QLatin1String("HasPwd")).toBool())
            return {ShareState::NeedsCode, QStringLiteral("需要提取码"), false};
        return valid();
    }
    // A non-zero code always carries its number in the reason. It is Dead only when the message
    // holds a gone word, so code 1 with an empty message is Unknown.
    const QString reason =
        WithNumber(message.isEmpty() ? QStringLiteral("无法识别的回答") : message,
                   QLatin1String("code"), *code);
    return saysGone(message) ? dead(reason) : UnknownVerdict(reason);
}

} // namespace sarnivo
