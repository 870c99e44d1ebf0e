#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <utility>

namespace sarnivo {

// One request for the loader: a GET of an address, or a form sent with POST.
// The fields after the body are for the share check, which asks services
// rather than pages; their defaults are the loader's own behaviour.
struct PageRequest
{
    PageRequest() = default;
    // The first four fields, as a search builds its requests.
    PageRequest(QByteArray method, QUrl url, QByteArray body = {}, QByteArray contentType = {})
        : method(std::move(method)), url(std::move(url)), body(std::move(body)),
          contentType(std::move(contentType))
    {}

    QByteArray method = QByteArrayLiteral("GET"); // "GET" or "POST"
    QUrl url;
    QByteArray body;        // what a POST sends
    QByteArray contentType; // of the body
    // Sent besides the loader's own headers; one of the same name replaces the loader's.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // False: a redirect is the answer itself, and the page's finalUrl says where it points.
    bool followRedirects = true;
    qint64 maxBodyBytes = 0; // > 0: the body is cut here, if that is below the loader's own limit
    int timeoutMs = 0;       // > 0: the load fails as timed out when it is not done after this

    friend bool operator==(const PageRequest&, const PageRequest&) = default;
};

} // namespace sarnivo
