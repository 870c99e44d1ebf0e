#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace sarnivo {

// Everything a load brought back, as one value: what the parsers read and
// what the search decides from.
struct LoadedPage
{
    QUrl requestedUrl;      // what was asked for
    QUrl finalUrl;          // where the load ended up, after redirects
    int httpStatus = 0;     // 0 when no answer came
    QByteArray contentType; // the Content-Type header as sent
    QByteArray body;        // the body as received, cut at the loader's limit
    QString failureReason;  // empty after a good load, else a short reason for the user
    bool overLimit = false; // a size limit ended the load (failureReason says which)
    QByteArray retryAfter;  // the Retry-After header as sent: how long to wait, at least

    bool loaded() const { return failureReason.isEmpty(); }
};

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::LoadedPage)
