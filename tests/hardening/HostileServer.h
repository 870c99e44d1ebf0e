#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

// A loopback HTTP server that misbehaves in one chosen way. Everything it
// streams is made as the client reads it, so its own memory stays small, and
// every stream has an upper bound and stops when the client hangs up.
class HostileServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Page,           // the given page, all at once, with its Content-Type
        HugeBody,       // 1 GiB announced and sent as fast as it is read
        GzipBomb,       // gzip that inflates to 4 GiB of zeros (about 4 MB sent)
        EndlessBody,    // a chunked body, 1 KB every 50 ms, never finished
        EndlessHeaders, // header lines as fast as they are read, no body ever
    };
    Q_ENUM(Mode)

    HostileServer(Mode mode, QByteArray page = {}, QByteArray contentType = "text/html");
    ~HostileServer() override;

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString& path) const;
    // Body (or header) bytes written so far, over all connections.
    qint64 bytesSent() const { return m_sent; }

private:
    void accept();

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_page;
    QByteArray m_contentType;
    qint64 m_sent = 0;
};
