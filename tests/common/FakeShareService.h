#pragma once

// Every disk's share service as far as share checks see it, on one loopback
// server, for the tests of the checker and of the command line.

#include "TestHttpServer.h"

#include "shares/ShareService.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QList>

namespace sarnivo::test {

// Each share id answers as its disk's service answers for a share of that
// kind, from the captured answers where there are some:
// - live: valid on every disk (115 with the receive code "right");
// - deleted, cancelled, gone, empty, old (115), broken (HTTP 500): dead or unknown;
// - code: the share asks for its code; Baidu's and Quark's take "right";
// - throttle, throttlepage (Baidu): errno -62 as an answer and as an error page;
// - toomany<N>: HTTP 429 (Aliyun: TooManyRequests), with Retry-After: N when N is given;
// - verify, silent, hangup (Baidu): the verification page, no answer, a closed connection.
// Quark is served below /quark, as a mirror with a path would serve it.
class FakeShareService
{
public:
    // `other` answers every request that is no share service's (a proxied
    // search, say); without it they are answered 404.
    explicit FakeShareService(TestHttpServer::Handler other = {});

    // Every disk moved to this server.
    ShareServices services() const;
    // Only `disk` moved here; the others go nowhere reachable.
    ShareServices servicesFor(ShareDisk disk) const;
    // [Shares] of a Config.ini that moves every disk here.
    QByteArray configSection() const;

    QUrl url() const { return m_server.url(); }
    const QList<HttpRequest>& requests() const { return m_server.requests(); }
    // Milliseconds from the server's start to each request.
    const QList<qint64>& arrivals() const { return m_arrivals; }
    // The target of each request, in order.
    QByteArrayList targets() const;

private:
    void answer(const HttpRequest& request, HttpResponse& out);

    TestHttpServer::Handler m_other;
    QElapsedTimer m_clock;
    QList<qint64> m_arrivals;
    TestHttpServer m_server;
};

// The targets without consecutive repeats: Qt asks once more when a
// connection closes unanswered.
QByteArrayList WithoutRepeats(const QByteArrayList& targets);

} // namespace sarnivo::test
