#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "search/ContentDecoder.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace sarnivo {

// Fetches one page at a time. Everything happens on the thread that owns it,
// driven by the network's signals: load() returns at once and finished()
// follows with the page as one value.
//
// Like a desktop browser it follows redirects (http to https too, at most
// ten), keeps cookies in the manager's jar, accepts compressed pages (gzip
// and deflate, which it undoes itself), uses the desktop's proxy settings
// and verifies TLS certificates. An answer with an error status, a body
// that ends early and a coding it cannot undo are failed loads.
class PageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIdleTimeoutMs = 20'000;
    static constexpr int kDefaultTotalTimeoutMs = 60'000;
    static constexpr int kMaxRedirects = 10;

    explicit PageLoader(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~PageLoader() override;

    // Loads `url` with a GET; finished() follows once, also when it fails.
    // A load still pending is given up and notifies nothing.
    void load(const QUrl& url);
    // Loads `request`: a GET as load(QUrl), or a POST of its body with its
    // content type. Everything else is as for a GET: the same headers,
    // limits, redirects and reasons. A redirect is followed the way Qt
    // follows it: after 301, 302 and 303 the next address is asked for with
    // a GET and no body; after 307 and 308 the POST and its body go again.
    // A method other than GET or POST is a failed load.
    // The request's own headers go besides the loader's (replacing one of
    // the same name); its body limit and time limit apply where they are
    // below the loader's. When it does not follow redirects, a redirect is
    // a loaded page with its status, and its finalUrl is where it points.
    void load(const PageRequest& request);
    // Gives up the load pending, if any: finished() does not follow for it.
    void stop();
    // A load that receives nothing for idleMs, or is not done after
    // totalMs, fails as timed out.
    void SetTimeouts(int idleMs, int totalMs);
    // A body longer than this is cut here and the load ends.
    void SetMaxBodyBytes(qint64 bytes);

signals:
    // Once per load that was not given up: everything it brought back.
    void finished(const sarnivo::LoadedPage& page);

private:
    void readBody();
    void onFinished();
    void onTimeout();
    void send(const PageRequest& request);
    int redirectStatus() const;
    bool followRedirect();
    void releaseReply();
    void dropReply();
    void complete(const QString& failureReason, bool overLimit = false);
    void stayAlive();
    void checkGrowth();
    QString bodyFailure() const;

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idleTimer;
    QTimer m_totalTimer;
    QTimer m_growthTimer;
    qint64 m_startResidentBytes = -1;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    int m_totalTimeoutMs = kDefaultTotalTimeoutMs;
    qint64 m_maxBodyBytes;
    quint64 m_loadId = 0;
    bool m_busy = false; // from load() until that load has ended

    // The limits and the redirect rule of the load in progress: the
    // loader's own, narrowed by its request.
    qint64 m_loadMaxBodyBytes = 0;
    int m_loadIdleTimeoutMs = kDefaultIdleTimeoutMs;
    int m_loadTotalTimeoutMs = kDefaultTotalTimeoutMs;
    bool m_followRedirects = true;

    // The load in progress.
    QByteArray m_bytes;
    QByteArray m_contentType;
    int m_httpStatus = 0;
    QUrl m_pendingUrl;
    PageRequest m_hop; // the request of the hop in flight
    int m_redirects = 0;
    std::unique_ptr<ContentDecoder> m_decoder; // from the first body bytes on
    bool m_bodyDamaged = false;
    QUrl m_url;
};

} // namespace sarnivo
