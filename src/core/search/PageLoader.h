#pragma once

#include "search/ContentDecoder.h"
#include "search/LoadedPage.h"
#include "search/PageRequest.h"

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

// Fetches one page at a time and keeps the source of its body for the
// parsers. Everything happens on the thread that owns it, driven by the
// network's signals: Navigate returns at once and DocumentComplete follows.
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

    // Requests the address text with a GET: its CR and LF are dropped, which
    // joins its lines, and what may not stand in a URL is percent-encoded.
    // A load still pending is given up and notifies nothing.
    void Navigate(const QString& addressText);
    // Loads `url` with a GET; finished() follows once, also when it fails.
    // A load still pending is given up and notifies nothing.
    void load(const QUrl& url);
    // Loads `request`: a GET as load(QUrl), or a POST of its body with its
    // content type. Everything else is as for a GET: the same headers,
    // limits, redirects and reasons. A redirect is followed the way Qt
    // follows it: after 301, 302 and 303 the next address is asked for with
    // a GET and no body; after 307 and 308 the POST and its body go again.
    // A method other than GET or POST is a failed load.
    void load(const PageRequest& request);
    // True from Navigate until that load has ended.
    bool Busy() const;
    // The body source of the last load that ended, decoded by its charset;
    // for a failed load whatever body the server sent, or empty. Decoded
    // from the page's bytes at each call.
    QString BodyText() const;
    // Empty after a good load, else a short reason for the user.
    QString FailureReason() const;
    // Where the last load ended up, after redirects.
    QUrl Url() const;
    // What Navigate asked for in the last load that ended.
    QUrl RequestedUrl() const;
    // True when the last load that ended brought the search engine's
    // verification page instead of the page asked for (see
    // IsVerificationPage).
    bool VerificationPage() const;

    // A load that receives nothing for idleMs, or is not done after
    // totalMs, fails as timed out.
    void SetTimeouts(int idleMs, int totalMs);
    // A body longer than this is cut here and the load ends.
    void SetMaxBodyBytes(qint64 bytes);

    // The URL that Navigate requests for an address text.
    static QUrl RequestUrl(const QString& addressText);

signals:
    // Once per load that was not given up, also when it failed.
    void DocumentComplete();
    // Once per load that was not given up: everything it brought back.
    void finished(const sarnivo::LoadedPage& page);

private:
    void readBody();
    void onFinished();
    void onTimeout();
    void releaseReply();
    void complete(const QString& failureReason);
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
    bool m_busy = false;

    // The load in progress.
    QByteArray m_bytes;
    QByteArray m_contentType;
    int m_httpStatus = 0;
    QUrl m_pendingUrl;
    std::unique_ptr<ContentDecoder> m_decoder; // from the first body bytes on
    bool m_bodyDamaged = false;

    // The last load that ended.
    QByteArray m_body;
    QByteArray m_bodyContentType;
    QString m_failureReason;
    QUrl m_url;
    QUrl m_requestedUrl;
    bool m_verificationPage = false;
};

// The search engine answers requests it takes for a robot's with a check
// for a human: a page titled "百度安全验证", or a redirect to its
// verification host or to an address with "captcha" in its host or path.
// The requested address itself naming a captcha (a search for the word,
// say) does not count.
bool IsVerificationPage(const QString& pageTitle, const QUrl& requested, const QUrl& landed);

} // namespace sarnivo
