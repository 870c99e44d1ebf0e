#pragma once

#include <QByteArray>
#include <QUrl>

namespace sarnivo {

// One request for the loader: a GET of an address, or a form sent with POST.
struct PageRequest
{
    QByteArray method = QByteArrayLiteral("GET"); // "GET" or "POST"
    QUrl url;
    QByteArray body;        // what a POST sends
    QByteArray contentType; // of the body

    friend bool operator==(const PageRequest&, const PageRequest&) = default;
};

} // namespace sarnivo
