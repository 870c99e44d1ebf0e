#pragma once

#include "shares/ShareState.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace sarnivo {

// Which of the service's addresses a check asked.
enum class ShareEndpoint {
    SharePage, // the page a browser opens: /s/1<id>, or /share/link?shareid=…&uk=…
    ListApi,   // /share/list?…&shorturl=<id>, which answers JSON
};

// What came back for one check.
struct ShareResponse
{
    QUrl requestedUrl;
    QUrl landedUrl; // where a redirect pointed, or where a followed chain ended; empty when neither
    int httpStatus = 0; // 0 when no answer came
    QByteArray body;
    QString failureReason; // why no answer came (refused, timed out); empty when one came
};

struct ShareVerdict
{
    ShareState state = ShareState::Unknown;
    QString reason;         // a short text for the user
    bool throttled = false; // the service asks us to slow down

    friend bool operator==(const ShareVerdict&, const ShareVerdict&) = default;
};

// What the service's answer says of the share. Dead only when the service
// says so (a dead error number, an empty list, its "not found" page); anything
// it does not plainly say, such as a failure, an HTTP error, a verification
// page or an unknown error number, is Unknown.
ShareVerdict ClassifyShareResponse(ShareEndpoint asked, const ShareResponse& response);

} // namespace sarnivo
