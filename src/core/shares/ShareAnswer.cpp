#include "ShareAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace sarnivo {

namespace {

// The title of the page the service serves for a share that does not exist.
const QString kMissingTitle = QStringLiteral("百度网盘-链接不存在");
const QByteArray kPageDataCall = "locals.mset(";

// The share page carries its data as the JSON argument of this call; the
// object ends at the brace that closes the first one, outside strings.
QByteArray embeddedObject(const QByteArray& body, qsizetype from)
{
    qsizetype start = from;
    while (start < body.size() && QChar::isSpace(uchar(body.at(start))))
        ++start;
    if (start >= body.size() || body.at(start) != '{')
        return {};
    int depth = 0;
    bool inString = false;
    for (qsizetype i = start; i < body.size(); ++i) {
        const char c = body.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return body.mid(start, i - start + 1);
        }
    }
    return {};
}

std::optional<QJsonObject> parseObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool looksLikeJson(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    return trimmed.startsWith('{');
}

// The share page's data object, the first one that has an error number.
// The page makes the call once; a body that makes it over and over is not
// read to its end each time.
std::optional<QJsonObject> pageData(const QByteArray& body)
{
    constexpr int kMostCalls = 4;
    int calls = 0;
    for (qsizetype at = body.indexOf(kPageDataCall); at >= 0 && calls < kMostCalls;
         at = body.indexOf(kPageDataCall, at + 1), ++calls) {
        const std::optional<QJsonObject> data =
            parseObject(embeddedObject(body, at + kPageDataCall.size()));
        if (data && data->contains(QLatin1String("errno")))
            return data;
    }
    return std::nullopt;
}

// False when the object has no error number, as a number or as its text.
bool errnoOf(const QJsonObject& object, int& number)
{
    const QJsonValue value = object.value(QLatin1String("errno"));
    if (value.isDouble()) {
        number = value.toInt();
        return true;
    }
    bool ok = false;
    if (value.isString())
        number = value.toString().toInt(&ok);
    return ok;
}

QString pageTitle(const QByteArray& body)
{
    const QByteArray lower = body.left(64 * 1024).toLower();
    const qsizetype open = lower.indexOf("<title");
    if (open < 0)
        return {};
    const qsizetype start = lower.indexOf('>', open);
    const qsizetype end = lower.indexOf("</title", start);
    if (start < 0 || end < 0)
        return {};
    return QString::fromUtf8(body.mid(start + 1, end - start - 1)).trimmed();
}

QString withErrno(const QString& text, int number)
{
    return QStringLiteral("%1（errno %2）").arg(text).arg(number);
}

ShareVerdict unknown(const QString& reason, bool throttled = false)
{
    return {ShareState::Unknown, reason, throttled};
}

// The service's error numbers; a list key names where an errno 0 answer
// keeps its files.
ShareVerdict byErrno(int number, const QJsonObject& data, QLatin1String listKey)
{
    switch (number) {
    case 0: {
        const QJsonValue list = data.value(listKey);
        if (!list.isArray())
            return unknown(QStringLiteral("回答中没有文件列表"));
        if (list.toArray().isEmpty())
            return {ShareState::Dead, QStringLiteral("分享中没有文件"), false};
        return {ShareState::Valid, QStringLiteral("分享有效"), false};
    }
    case -9:
    case -12:
        return {ShareState::NeedsCode, withErrno(QStringLiteral("需要提取码"), number), false};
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
    case -62:
    case -64:
    case -65:
        return unknown(withErrno(QStringLiteral("请求过于频繁，暂停检查"), number), true);
    default:
        return unknown(withErrno(QStringLiteral("无法识别的回答"), number));
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

ShareVerdict ClassifyShareResponse(ShareEndpoint asked, const ShareResponse& response)
{
    if (!response.failureReason.isEmpty())
        return unknown(response.failureReason);

    // Where the service sent us says it when it is its own address.
    const QUrl& landed = response.landedUrl;
    if (!landed.isEmpty() && landed != response.requestedUrl
        && landed.host().compare(response.requestedUrl.host(), Qt::CaseInsensitive) == 0
        && landed.port() == response.requestedUrl.port()) {
        const QString path = landed.path();
        if (path == QLatin1String("/share/init")
            && QUrlQuery(landed).hasQueryItem(QStringLiteral("surl")))
            return {ShareState::NeedsCode, QStringLiteral("需要提取码"), false};
        if (path == QLatin1String("/error/404.html"))
            return {ShareState::Dead, QStringLiteral("链接不存在"), false};
    }
    if (isRedirect(response.httpStatus))
        return unknown(QStringLiteral("服务转到了其他页面"));
    if (response.httpStatus < 200 || response.httpStatus > 299)
        return unknown(QStringLiteral("HTTP %1").arg(response.httpStatus));

    const QByteArray& body = response.body;
    if (looksLikeJson(body)) {
        const std::optional<QJsonObject> answer = parseObject(body.trimmed());
        int number = 0;
        if (!answer || !errnoOf(*answer, number))
            return unknown(QStringLiteral("无法识别的回答"));
        const bool hasList = answer->contains(QLatin1String("list"));
        return byErrno(number, *answer,
                       hasList || asked == ShareEndpoint::ListApi ? QLatin1String("list")
                                                                  : QLatin1String("file_list"));
    }

    const std::optional<QJsonObject> data = pageData(body);
    int number = 0;
    const bool hasNumber = data && errnoOf(*data, number);
    const QJsonObject fields = data.value_or(QJsonObject());
    if (pageTitle(body) == kMissingTitle) {
        // The page of a missing share; its error number tells why, when it
        // is one of the dead ones.
        const ShareVerdict verdict = byErrno(number, fields, QLatin1String("file_list"));
        if (hasNumber && verdict.state == ShareState::Dead)
            return verdict;
        return {ShareState::Dead, QStringLiteral("链接不存在"), false};
    }
    if (!hasNumber)
        return unknown(QStringLiteral("服务没有给出分享页面"));
    return byErrno(number, fields, QLatin1String("file_list"));
}

} // namespace sarnivo
