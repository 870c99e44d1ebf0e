#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

namespace sarnivo::test {

// One request as the server read it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent: "/s?wd=x", or "http://host/s?wd=x" when we are the proxy
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (any case), or empty.
    QByteArray header(QByteArrayView name) const;
};

// What to answer. Everything but the status is optional.
struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Length/-Encoding, Connection
    QByteArray body;

    bool gzip = false;            // send the body gzip-compressed, with Content-Encoding: gzip
    int chunkSize = 0;            // > 0: Transfer-Encoding: chunked, in pieces of this size
    int delayMs = 0;              // wait before answering at all
    int pieceDelayMs = 0;         // with pieceBytes: wait between pieces of the body
    int pieceBytes = 0;           // > 0: write the body this many bytes at a time
    bool neverAnswer = false;     // keep the connection open and say nothing
    bool hangUp = false;          // close the connection without a word
    bool closeConnection = false; // "Connection: close" and close after this answer
    // When set, the whole answer as it goes on the wire, head and body, in
    // place of everything above but the delays: for answers a well-behaved
    // server would not give.
    QByteArray raw;

    HttpResponse& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
    static HttpResponse html(const QByteArray& body, const QByteArray& contentType = "text/html");
    static HttpResponse redirect(int status, const QByteArray& location);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests: every request goes to one
// handler, which fills in the answer. Connections are kept alive for further
// requests unless the client or the answer says otherwise. Given a TLS configuration
// (certificate and key) it speaks HTTPS instead.
class TestHttpServer
{
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    explicit TestHttpServer(Handler handler = {}, const QSslConfiguration& tls = {});
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    quint16 port() const { return m_server->serverPort(); }
    // "http://127.0.0.1:<port>" + path ("https://" with TLS); path may carry a query.
    QUrl url(const QString& path = QStringLiteral("/")) const;
    // Connections that came as far as the TLS handshake.
    int tlsHandshakes() const { return m_tlsHandshakes; }
    // Every request read so far, in order.
    const QList<HttpRequest>& requests() const { return m_requests; }
    // Answers whose last byte has left for the client (a hang-up counts
    // once the connection is dropped); an answer that never comes does not.
    int answersWritten() const { return m_answersWritten; }
    // Runs the event loop until `count` answers have been written; false if
    // that did not happen within `timeoutMs`.
    bool waitForAnswers(int count, int timeoutMs = 20'000);
    // Called each time an answer has been written, before the event loop
    // runs again: what it does happens while the client may hold the whole
    // answer without having acted on it.
    void setAnswerWrittenHandler(std::function<void()> handler)
    {
        m_answerWritten = std::move(handler);
    }

    // An address on 127.0.0.1 where nothing listens.
    static QUrl refusedUrl(const QString& path = QStringLiteral("/"));
    // The body as Content-Encoding: gzip sends it.
    static QByteArray gzip(const QByteArray& data);

private:
    struct Connection;
    struct Pieces;
    void accept();
    void serve(const std::shared_ptr<Connection>& connection);
    static void sendPiece(const std::shared_ptr<Pieces>& pieces);

    std::unique_ptr<QTcpServer> m_server;
    Handler m_handler;
    int m_tlsHandshakes = 0;
    int m_answersWritten = 0;
    std::function<void()> m_answerWritten;
    QList<HttpRequest> m_requests;
};

} // namespace sarnivo::test

// So that data-driven tests can hold answers in their tables.
Q_DECLARE_METATYPE(sarnivo::test::HttpResponse)
