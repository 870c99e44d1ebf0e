/*
 * Checks a Quark share in two requests, and the caller runs them in order. QuarkTokenRequest posts
 * the link's id and code. ReadQuarkToken gives either a token or a finished verdict, and only with
 * a token does the caller go on to QuarkDetailRequest and ClassifyQuarkDetail. Both answers pass
 * through readAnswer, so a non-zero code means the same in either step. byCode turns the known
 * codes into NeedsCode or Dead and every other code into Unknown.
 */
#include "QuarkShare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sarnivo {

namespace {

// The two requests go to two hosts of the service.
const char* const kTokenBase = "https://drive-h.quark.cn";
// services.url is given the base for each call, so the token and detail requests can go to
// different hosts.
const char* const kDetailBase = "https://drive-pc.quark.cn";
const QByteArray kSite = "https://pan.quark.cn";
const QByteArray kAcceptJson = "application/json, text/plain, */*";

QList<std::pair<QByteArray, QByteArray>> siteHeaders()
{
    // Both requests send the same three headers; Referer is the site address with a trailing
    // slash.
    return {{"Accept", kAcceptJson}, {"Origin", kSite}, {"Referer", kSite + '/'}};
}

// What a code other than 0 says, in either answer.
ShareVerdict byCode(qint64 code, const QJsonObject& answer)
{
    const QLatin1String name("code");
    // Only four codes are known. 41008 needs a code, and 41004, 41010 and 41011 are Dead. Any
    // other code is Unknown, using the answer's message or the generic text, with the number
    // attached.
    switch (code) {
    case 41008:
        return {ShareState::NeedsCode, WithNumber(QStringLiteral("需要提取码"), name, code), false};
    case 41004:
        return {ShareState::Dead, WithNumber(QStringLiteral("分享不存在"), name, code), false};
    case 41010:
        return {ShareState::Dead, WithNumber(QStringLiteral("分享违规"), name, code), false};
    case 41011:
        return {ShareState::Dead, WithNumber(QStringLiteral("分享已过期或已取消"), name, code),
                false};
    default: {
        const QString message = TextMember(answer, QLatin1String("message"));
        return UnknownVerdict(
            WithNumber(message.isEmpty() ? QStringLiteral("无法识别的回答") : message, name, code));
    }
    }
}

// The answer's object when its code is 0; a verdict instead when it has
// another code or none.
std::optional<ShareVerdict> readAnswer(const LoadedPage& page, QJsonObject& answer)
{
    // A verdict from VerdictBeforeBody is returned as is, before the body is parsed.
    if (const std::optional<ShareVerdict> verdict = VerdictBeforeBody(page))
        return verdict;
    const std::optional<QJsonObject> object = AnswerObject(page.body);
    // No JSON object, or no integer code, gives Unknown. Its reason is "HTTP <status>" for status
    // 300 and above, otherwise the generic text.
    const std::optional<qint64> code =
        object ? IntegerMember(*object, QLatin1String("code")) : std::nullopt;
    if (!code)
        return UnknownVerdict(page.httpStatus >= 300
                                  ? QStringLiteral("HTTP %1").arg(page.httpStatus)
                                  : QStringLiteral("无法识别的回答"));
    // A non-zero code settles the verdict here, so callers only ever see answers whose code is 0.
    if (*code != 0)
        return byCode(*code, *object);
    answer = *object;
    return std::nullopt;
}

} // namespace

PageRequest QuarkTokenRequest(const ShareServices& services, const ShareLink& link)
{
    PageRequest request;
    // A POST whose JSON body carries the share id and the link's code as passcode, with the
    // visit-limit flag set to true.
    request.method = QByteArrayLiteral("POST");
    request.url = services.url(ShareDisk::Quark, kTokenBase,
                               QStringLiteral("/1/clouddrive/share/sharepage/token"));
    const QJsonObject body{{QStringLiteral("pwd_id"), link.id},
                           {QStringLiteral("passcode"), link.code},
                           {QStringLiteral("support_visit_limit_private_share"), true}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.contentType = QByteArrayLiteral("application/json");
    request.headers = siteHeaders();
    return request;
}

QuarkToken ReadQuarkToken(const LoadedPage& page)
{
    QJsonObject answer;
    // On the verdict path the token stays empty, and the caller must stop there.
    if (const std::optional<ShareVerdict> verdict = readAnswer(page, answer))
        return {{}, verdict};
    const QString token =
        TextMember(answer.value(QLatin1String("data")).toObject(), QLatin1String("stoken"));
    // Code 0 with no data.stoken is Unknown, so an empty token is never handed on to the detail
    // request.
    if (token.isEmpty())
        return {{}, UnknownVerdict(QStringLiteral("回答中没有分享令牌"))};
    return {token, std::nullopt};
}

PageRequest QuarkDetailRequest(const ShareServices& services, const ShareLink& link,
                               const QString& token)
{
    PageRequest request;
    // A GET for page 1 of the list, 50 entries at most, with the token in the query.
    request.url = services.url(ShareDisk::Quark, kDetailBase,
                               QStringLiteral("/1/clouddrive/share/sharepage/detail"),
                               StrictQuery({{"pwd_id", link.id},
                                            {"stoken", token},
                                            {"ver", QStringLiteral("2")},
                                            {"pr", QStringLiteral("ucpro")},
                                            {"_page", QStringLiteral("1")},
                                            {"_size", QStringLiteral("50")}}));
    request.headers = siteHeaders();
    return request;
}

ShareVerdict ClassifyQuarkDetail(const LoadedPage& page)
{
    QJsonObject answer;
    if (const std::optional<ShareVerdict> verdict = readAnswer(page, answer))
        return *verdict;
    const QJsonValue list =
        answer.value(QLatin1String("data")).toObject().value(QLatin1String("list"));
    // If data.list is not an array, the share is Unknown. An empty array is Dead, and a single
    // entry on this first page is enough for Valid.
    if (!list.isArray())
        return UnknownVerdict(QStringLiteral("回答中没有文件列表"));
    if (list.toArray().isEmpty())
        return {ShareState::Dead, QStringLiteral("分享中没有文件"), false};
    return {ShareState::Valid, QStringLiteral("分享有效"), false};
}

} // namespace sarnivo
