#pragma once

#include "common/LoadedPage.h"
#include "shares/ShareState.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace sarnivo {

// What a service's answer says of a share.
struct ShareVerdict
{
    ShareState state = ShareState::Unknown;
    QString reason;         // a short text for the user
    bool throttled = false; // the service asks us to slow down

    friend bool operator==(const ShareVerdict&, const ShareVerdict&) = default;
};

// The pieces every disk's rule reads its answers with. A share is called
// dead only when its service says so; what the service does not plainly
// say (a failure, an error status, a page of another kind, a number not
// known) is Unknown.

ShareVerdict UnknownVerdict(const QString& reason);
// The service asks us to slow down: Unknown, and the disk's checks pause.
ShareVerdict ThrottledVerdict(const QString& reason);

// What an answer says before its body is read: no answer at all, the
// service asking us to slow down (HTTP 429), a body cut short or that could
// not be read. nullopt when the body is there to be read: a whole one of
// any status, or the first part of one over the size limit.
std::optional<ShareVerdict> VerdictBeforeBody(const LoadedPage& page);

// The answer's body as one JSON object; nullopt for anything else.
std::optional<QJsonObject> AnswerObject(const QByteArray& body);

// A member that holds an integer, as a JSON number or as its decimal text;
// nullopt when it is missing or holds anything else (105.5, "1e2", true).
std::optional<qint64> IntegerMember(const QJsonObject& object, QLatin1String name);

// A member's text, or empty when it holds no string.
QString TextMember(const QJsonObject& object, QLatin1String name);

// "text（errno 105）": a reason with the service's own number, for whoever
// reads the reason to look it up.
QString WithNumber(const QString& text, QLatin1String name, qint64 number);

// How long a Retry-After header asks us to wait, in milliseconds: its
// seconds, or the time until its HTTP date; nullopt when it says neither.
std::optional<qint64> RetryAfterMs(const QByteArray& header, const QDateTime& now);

} // namespace sarnivo
