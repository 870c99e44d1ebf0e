#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <memory>

namespace sarnivo::test {

namespace {

// A request head larger than this is no request of ours; drop it.
constexpr qsizetype kMaxRequestBytes = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

quint32 crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void appendLittleEndian32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray chunked(const QByteArray& body, int chunkSize)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray piece = body.mid(at, chunkSize);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Reads one request head (and a Content-Length body) from the start of the
// buffer; returns the bytes it took, 0 while the request is incomplete.
qsizetype parseRequest(const QByteArray& buffer, HttpRequest& request)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (length < 0 || buffer.size() - headEnd - 4 < length)
        return 0;
    request.body = buffer.mid(headEnd + 4, length);
    return headEnd + 4 + length;
}

} // namespace

// One client connection: requests are read from it one after the other,
// and the next is answered only when the answer before it is written.
struct TestHttpServer::Connection
{
    QTcpSocket* socket;
    QByteArray buffer;
    bool answering = false;
};

// The rest of an answer still to be written. Only the timer that sends the
// next piece holds it, so it goes away with the socket.
struct TestHttpServer::Pieces
{
    TestHttpServer* server;
    std::shared_ptr<Connection> connection;
    QByteArray bytes;
    qsizetype headBytes; // the head goes out at once
    int pieceBytes;
    int pieceDelayMs;
    bool close;
};

void TestHttpServer::sendPiece(const std::shared_ptr<Pieces>& pieces)
{
    QTcpSocket* socket = pieces->connection->socket;
    const qsizetype size =
        pieces->headBytes + (pieces->pieceBytes > 0 ? pieces->pieceBytes : pieces->bytes.size());
    pieces->headBytes = 0;
    socket->write(pieces->bytes.left(size));
    socket->flush();
    pieces->bytes.remove(0, qMin(size, pieces->bytes.size()));
    if (!pieces->bytes.isEmpty()) {
        QTimer::singleShot(pieces->pieceDelayMs, socket, [pieces] { sendPiece(pieces); });
        return;
    }
    // Counted once the kernel has the last byte, so that a test waiting for
    // it knows the client can read the whole answer.
    TestHttpServer* server = pieces->server;
    const auto written = [server, socket] {
        if (socket->bytesToWrite() > 0)
            return false;
        ++server->m_answersWritten;
        if (server->m_answerWritten)
            server->m_answerWritten();
        return true;
    };
    if (!written()) {
        auto counted = std::make_shared<QMetaObject::Connection>();
        *counted = QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [written, counted] {
            if (written())
                QObject::disconnect(*counted);
        });
    }
    if (pieces->close) {
        socket->disconnectFromHost();
    } else {
        pieces->connection->answering = false;
        pieces->server->serve(pieces->connection);
    }
}

bool TestHttpServer::waitForAnswers(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_answersWritten < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return m_answersWritten >= count;
}

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpResponse HttpResponse::html(const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse response;
    response.body = body;
    response.header("Content-Type", contentType);
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray& location)
{
    HttpResponse response;
    response.status = status;
    response.header("Location", location);
    return response;
}

TestHttpServer::TestHttpServer(Handler handler, const QSslConfiguration& tls)
    : m_handler(std::move(handler))
{
    if (tls.isNull()) {
        m_server = std::make_unique<QTcpServer>();
    } else {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        QObject::connect(server.get(), &QSslServer::startedEncryptionHandshake, server.get(),
                         [this] { ++m_tlsHandshakes; });
        m_server = std::move(server);
    }
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("test server cannot listen: %s", qPrintable(m_server->errorString()));
    // A TLS connection becomes pending only once its handshake is done.
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                     [this] { accept(); });
}

TestHttpServer::~TestHttpServer()
{
    m_server->close();
}

QUrl TestHttpServer::url(const QString& path) const
{
    const bool tls = qobject_cast<const QSslServer*>(m_server.get()) != nullptr;
    return QUrl(
        (tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1"))
            .arg(port())
        + path);
}

QUrl TestHttpServer::refusedUrl(const QString& path)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot find a free port");
    const quint16 freePort = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freePort) + path);
}

QByteArray TestHttpServer::gzip(const QByteArray& data)
{
    // qCompress gives a 4-byte length, a 2-byte zlib header, the deflate
    // stream and a 4-byte Adler-32; gzip wants the bare deflate stream.
    const QByteArray zlib = qCompress(data);
    QByteArray out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
    out += zlib.mid(6, zlib.size() - 6 - 4);
    appendLittleEndian32(out, crc32(data));
    appendLittleEndian32(out, quint32(data.size()));
    return out;
}

void TestHttpServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>(Connection{socket, {}, false});
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] {
            connection->buffer += connection->socket->readAll();
            serve(connection);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        serve(connection);
    }
}

void TestHttpServer::serve(const std::shared_ptr<Connection>& connection)
{
    if (connection->answering)
        return;
    HttpRequest request;
    const qsizetype used = parseRequest(connection->buffer, request);
    if (used == 0) {
        if (connection->buffer.size() > kMaxRequestBytes)
            connection->socket->abort();
        return;
    }
    connection->buffer.remove(0, used);
    m_requests.append(request);
    connection->answering = true;

    HttpResponse response;
    response.status = 404;
    if (m_handler) {
        response.status = 200;
        m_handler(request, response);
    }
    // As a proxy this server tunnels nothing: unless the test says otherwise,
    // a secure address asked through it is unreachable, as behind a proxy
    // that refuses, and the client learns so at once.
    if (request.method == "CONNECT" && response.status == 200) {
        response = HttpResponse();
        response.status = 502;
        response.closeConnection = true;
    }
    if (response.neverAnswer)
        return; // answering stays true: nothing more is read or said
    if (response.hangUp) {
        connection->socket->abort();
        ++m_answersWritten;
        if (m_answerWritten)
            m_answerWritten();
        return;
    }

    const bool close = response.closeConnection
                       || request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    QByteArray body = response.gzip ? gzip(response.body) : response.body;
    if (response.gzip)
        head += "Content-Encoding: gzip\r\n";
    if (response.chunkSize > 0) {
        head += "Transfer-Encoding: chunked\r\n";
        body = chunked(body, response.chunkSize);
    } else {
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";

    if (!response.raw.isEmpty()) {
        head = response.raw;
        body.clear();
    }
    auto pieces =
        std::make_shared<Pieces>(Pieces{this, connection, head + body, head.size(),
                                        response.pieceBytes, response.pieceDelayMs, close});
    QTimer::singleShot(response.delayMs, connection->socket, [pieces] { sendPiece(pieces); });
}

} // namespace sarnivo::test
