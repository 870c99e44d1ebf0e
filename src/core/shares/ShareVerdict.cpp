#include "ShareVerdict.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace sarnivo {

ShareVerdict UnknownVerdict(const QString& reason)
{
    return {ShareState::Unknown, reason, false};
}

ShareVerdict ThrottledVerdict(const QString& reason)
{
    return {ShareState::Unknown, reason, true};
}

std::optional<ShareVerdict> VerdictBeforeBody(const LoadedPage& page)
{
    if (page.httpStatus == 0)
        return UnknownVerdict(page.failureReason.isEmpty() ? QStringLiteral("没有回答")
                                                           : page.failureReason);
    if (page.httpStatus == 429)
        return ThrottledVerdict(QStringLiteral("请求过于频繁，暂停检查（HTTP 429）"));
    // An error status is the loader's failure and its body still says what
    // the service meant; a body cut by the size limit holds its beginning.
    // Anything else that failed (a time-out, a connection lost halfway, a
    // coding not undone) left no body to go by.
    if (!page.loaded() && !page.overLimit && page.httpStatus < 400)
        return UnknownVerdict(page.failureReason);
    return std::nullopt;
}

std::optional<QJsonObject> AnswerObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<qint64> IntegerMember(const QJsonObject& object, QLatin1String name)
{
    const QJsonValue value = object.value(name);
    if (value.isDouble()) {
        // Beyond 2^53 a double no longer tells neighbouring integers apart.
        constexpr double kExact = 9007199254740992.0;
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kExact)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        const QString text = value.toString();
        bool ok = false;
        const qint64 number = text.toLongLong(&ok, 10);
        if (ok && text == QString::number(number))
            return number;
    }
    return std::nullopt;
}

QString TextMember(const QJsonObject& object, QLatin1String name)
{
    return object.value(name).toString();
}

QString WithNumber(const QString& text, QLatin1String name, qint64 number)
{
    return QStringLiteral("%1（%2 %3）").arg(text, name).arg(number);
}

std::optional<qint64> RetryAfterMs(const QByteArray& header, const QDateTime& now)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool digits = true;
    for (const char c : text)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        // More digits than any sensible wait are an hour's worth at least.
        if (text.size() > 9)
            return qint64(999'999'999) * 1000;
        return text.toLongLong() * 1000;
    }
    // An HTTP date ends in "GMT", which Qt's reading of RFC 2822 dates
    // wants as an offset.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(3) + QLatin1String("+0000");
    const QDateTime when = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return std::max<qint64>(0, now.msecsTo(when));
}

} // namespace sarnivo
