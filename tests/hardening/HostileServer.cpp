/*
 * Serves one scripted HTTP answer per loopback connection, chosen by the mode given at
 * construction. accept() takes each pending socket and buffers its request until the blank line
 * that ends the headers, then writes a status line and that mode's headers. Streaming modes make
 * their payload lazily: a refill lambda tops the socket up while less than kLowWater is queued and
 * reruns on each bytesWritten, or a timer adds one chunk every 50 ms. m_sent accumulates the body
 * or header bytes written across all connections.
 */
#include "HostileServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

#include <memory>

namespace {

constexpr qint64 kGiB = qint64(1) << 30;
// Refill the socket while less than this waits in its buffer.
constexpr qint64 kLowWater = 256 * 1024;

// Filler without any result markup, so a cut page still parses quickly.
QByteArray fillerBlock()
{
    // Appends whole lines until the block reaches 64 KiB, so it ends on a line boundary and may
    // run slightly past 64 KiB.
    QByteArray block;
    while (block.size() < 64 * 1024)
        block += "<p class=\"filler\">0123456789abcdefghijklmnopqrstuvwxyz</p>\n";
    return block;
}

// Makes gzip output on demand from a stream of zeros.
class ZeroBomb
{
public:
    explicit ZeroBomb(qint64 inflatedSize) : m_left(inflatedSize)
    {
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        // windowBits 16 + 15 asks zlib for a gzip wrapper. If init fails, m_ok stays false and
        // finished() is true at once, so the caller sends nothing.
        m_ok =
            deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY)
            == Z_OK;
    }
    ~ZeroBomb()
    {
        // Only a stream that initialised is ended.
        if (m_ok)
            deflateEnd(&m_stream);
    }
    ZeroBomb(const ZeroBomb&) = delete;
    ZeroBomb& operator=(const ZeroBomb&) = delete;

    bool finished() const { return !m_ok || m_done; }

    // The compressed form of the next few MB of zeros (the end of the stream
    // once they are all out).
    QByteArray next()
    {
        // One shared 1 MiB of zeros is the input for every call. zlib only reads it; next_in is
        // non-const in its API, hence the const_cast.
        static const QByteArray zeros(1 << 20, '\0');
        QByteArray out;
        // Each call feeds at most 4 MiB, so a 4 GiB bomb takes 1024 calls, each returning
        // compressed bytes.
        for (int i = 0; i < 4 && m_ok && !m_done; ++i) {
            const qint64 take = qMin<qint64>(zeros.size(), m_left);
            m_left -= take;
            // m_left reaches 0 exactly when the last slice is taken, and only that slice is
            // deflated with Z_FINISH.
            const int flush = m_left == 0 ? Z_FINISH : Z_NO_FLUSH;
            m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            m_stream.avail_in = uInt(take);
            // A completely filled buffer means deflate may hold more output, so the loop drains
            // until a buffer comes back partly empty.
            do {
                char buffer[16384];
                m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
                m_stream.avail_out = sizeof buffer;
                const int rc = deflate(&m_stream, flush);
                // On a stream error m_ok drops, finished() turns true and the caller stops.
                if (rc == Z_STREAM_ERROR) {
                    m_ok = false;
                    break;
                }
                out.append(buffer, qsizetype(sizeof buffer - m_stream.avail_out));
                if (rc == Z_STREAM_END)
                    m_done = true;
            } while (m_stream.avail_out == 0);
        }
        return out;
    }

private:
    z_stream m_stream{};
    qint64 m_left;
    bool m_ok = false;
    bool m_done = false;
};

} // namespace

HostileServer::HostileServer(Mode mode, QByteArray page, QByteArray contentType)
    : m_mode(mode), m_page(std::move(page)), m_contentType(std::move(contentType))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HostileServer::accept);
    // Listens on any free loopback port; url() reads the port back, and isListening() reports a
    // failed listen.
    m_server.listen(QHostAddress::LocalHost);
}

HostileServer::~HostileServer() = default;

QUrl HostileServer::url(const QString& path) const
{
    // The path is appended verbatim, so an empty path gives the bare origin.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void HostileServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The socket deletes itself once the peer hangs up, which also drops the connections made
        // with it as context.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared pointers give the copied lambda per-connection state that survives between
        // readyRead calls.
        auto request = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [=, this] {
            *request += socket->readAll();
            // Each connection is answered once; later data is ignored. An unterminated request
            // past 64 KiB is aborted.
            if (*answered || !request->contains("\r\n\r\n")) {
                if (request->size() > 64 * 1024)
                    socket->abort();
                return;
            }
            *answered = true;
            QByteArray head = "HTTP/1.1 200 OK\r\n";
            switch (m_mode) {
            case Mode::Page:
                head += "Content-Type: " + m_contentType + "\r\nContent-Length: "
                        + QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n";
                socket->write(head);
                socket->write(m_page);
                m_sent += m_page.size();
                // The close waits until the queued page has been written out.
                socket->disconnectFromHost();
                return;
            case Mode::HugeBody: {
                head += "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(kGiB)
                        + "\r\n\r\n";
                socket->write(head);
                auto left = std::make_shared<qint64>(kGiB);
                auto refill = [=, this] {
                    static const QByteArray block = fillerBlock();
                    while (*left > 0 && socket->bytesToWrite() < kLowWater) {
                        // The last piece is trimmed so exactly kGiB body bytes go out, matching
                        // Content-Length.
                        const QByteArray piece = block.left(qMin<qint64>(block.size(), *left));
                        socket->write(piece);
                        *left -= piece.size();
                        m_sent += piece.size();
                    }
                };
                connect(socket, &QTcpSocket::bytesWritten, socket, refill);
                refill();
                return;
            }
            case Mode::GzipBomb: {
                // With no Content-Length, the body ends only when the connection closes.
                head += "Content-Type: text/html\r\nContent-Encoding: gzip\r\n"
                        "Connection: close\r\n\r\n";
                socket->write(head);
                auto bomb = std::make_shared<ZeroBomb>(4 * kGiB);
                auto refill = [=, this] {
                    while (!bomb->finished() && socket->bytesToWrite() < kLowWater) {
                        const QByteArray piece = bomb->next();
                        socket->write(piece);
                        m_sent += piece.size();
                    }
                    // The hang-up waits until the bomb is done and the socket's buffer is empty.
                    if (bomb->finished() && socket->bytesToWrite() == 0)
                        socket->disconnectFromHost();
                };
                connect(socket, &QTcpSocket::bytesWritten, socket, refill);
                refill();
                return;
            }
            case Mode::EndlessBody: {
                head += "Content-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "c\r\n<html><body>\r\n";
                socket->write(head);
                auto* timer = new QTimer(socket);
                auto chunks = std::make_shared<int>(0);
                connect(timer, &QTimer::timeout, socket, [=, this] {
                    // 2000 chunks (100 s) at most, far beyond any load's limit.
                    if (++*chunks > 2000) {
                        timer->stop();
                        return;
                    }
                    const QByteArray data(1024, 'x');
                    // The size is written in hex: 1024 gives "400".
                    socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
                    m_sent += data.size();
                });
                timer->start(50);
                return;
            }
            case Mode::EndlessHeaders: {
                // Only the status line goes out, with no blank line, so the header section never
                // ends.
                socket->write(head);
                auto left = std::make_shared<qint64>(kGiB);
                auto lineNumber = std::make_shared<qint64>(0);
                auto refill = [=, this] {
                    static const QByteArray pad(1000, 'a');
                    while (*left > 0 && socket->bytesToWrite() < kLowWater) {
                        const QByteArray line =
                            "X-Pad-" + QByteArray::number(++*lineNumber) + ": " + pad + "\r\n";
                        socket->write(line);
                        *left -= line.size();
                        m_sent += line.size();
                    }
                };
                connect(socket, &QTcpSocket::bytesWritten, socket, refill);
                refill();
                return;
            }
            }
        });
    }
}
