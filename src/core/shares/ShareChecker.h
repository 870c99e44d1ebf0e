#pragma once

#include "shares/ShareAnswer.h"
#include "shares/ShareLink.h"
#include "shares/ShareService.h"
#include "shares/ShareState.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace sarnivo {

// Finds out, one share at a time and at a gentle pace, which of the rows'
// cloud-disk shares still open, so dead ones can be marked before the user
// clicks them. Everything happens on the owner's thread, driven by timers and
// the network's signals.
//
// - One request at a time, each at least the interval (plus a random bit of
//   jitter) after the previous answer, so the service does not take us for a
//   robot.
// - When the service says we ask too often, nothing is asked for a while
//   (ten minutes, doubling on each repeat up to an hour); the links waiting
//   then, and those added meanwhile, are reported Unknown.
// - Every answer is kept for the run: a valid share for a day, one that needs
//   a code for twelve hours, a dead one for a week, an unknown one for half an
//   hour. A link whose share has a kept answer is reported at once, unasked.
// - Links that are no share of the service are reported Unsupported at once.
class ShareChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 1'000;
    static constexpr int kDefaultJitterMs = 500;
    static constexpr int kDefaultTimeoutMs = 15'000;
    static constexpr qint64 kDefaultPauseMs = 10 * 60 * 1000;
    static constexpr qint64 kDefaultLongestPauseMs = 60 * 60 * 1000;
    // The share page is far smaller; its data sits in the first part.
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    using Clock = std::function<QDateTime()>;

    explicit ShareChecker(QNetworkAccessManager* network,
                          const QUrl& serviceAddress = DefaultShareServiceAddress(),
                          QObject* parent = nullptr);
    ~ShareChecker() override;

    void setServiceAddress(const QUrl& address);
    QUrl serviceAddress() const;
    // The endpoint asked for short and init links (pair links have only
    // their page). The share page by default.
    void setEndpoint(ShareEndpoint preferred);
    // The least time between an answer and the next request, and the most
    // that is added to it at random.
    void setPacing(int intervalMs, int jitterMs);
    // A request that has no answer after this is given up as Unknown.
    void setTimeout(int timeoutMs);
    // The first pause after the service says we ask too often, and the
    // longest one its doubling reaches.
    void setThrottlePause(qint64 firstMs, qint64 longestMs);
    // What "now" is for the kept answers; the system clock by default.
    void setClock(Clock clock);

    // Queues the links behind those already waiting. A link already waiting
    // or being asked is not queued twice.
    void check(const QStringList& links);
    // A new list of rows: the checks still waiting are dropped, these wait
    // instead. A request already sent still reports its answer.
    void replaceQueue(const QStringList& links);
    // Drops every check still waiting.
    void clear();
    // Moves these links, where they wait, to the front of the queue in this
    // order: the rows the user sees first.
    void prioritize(const QStringList& links);

    // The kept answer for the link's share, if there is one still fresh.
    std::optional<ShareVerdict> cachedVerdict(const QString& link) const;
    // The links waiting, in the order they will be asked.
    QStringList queued() const;
    // True while the service has told us to wait.
    bool paused() const;
    // True while a check waits or is being asked.
    bool busy() const;

signals:
    // A request for the link's share is being sent.
    void checking(const QString& link);
    // Once for each link given to check() or replaceQueue() that was not
    // dropped, also when it was answered from what is kept or not checked.
    void checked(const QString& link, sarnivo::ShareState state, const QString& reason);
    // Nothing waits and nothing is being asked any more: every link given
    // has been reported or dropped.
    void allChecked();

private:
    struct Kept
    {
        ShareVerdict verdict;
        QDateTime until;
    };

    void enqueue(const QStringList& links);
    // Reports at once what needs no request; true when nothing is left to ask.
    bool answeredWithoutAsking(const QString& link);
    void schedule();
    void sendNext();
    void readBody();
    void onFinished();
    void onTimeout();
    void finish(const QString& failureReason);
    void releaseReply();
    void keep(const ShareLink& share, const ShareVerdict& verdict);
    void startPause(const QString& reason);
    void reportIfDone();
    void reportAnswered(const QString& key, const QString& link, const ShareVerdict& verdict);
    QDateTime now() const;

    QNetworkAccessManager* m_network;
    QUrl m_serviceAddress;
    ShareEndpoint m_endpoint = ShareEndpoint::SharePage;
    int m_intervalMs = kDefaultIntervalMs;
    int m_jitterMs = kDefaultJitterMs;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_firstPauseMs = kDefaultPauseMs;
    qint64 m_longestPauseMs = kDefaultLongestPauseMs;
    qint64 m_nextPauseMs = kDefaultPauseMs;
    Clock m_clock;

    QStringList m_queue;
    QHash<QString, Kept> m_kept; // by ShareLink::key()

    QTimer m_paceTimer;
    QTimer m_timeoutTimer;
    QTimer m_pauseTimer;
    QElapsedTimer m_sinceLastAnswer;
    qint64 m_waitAfterLastAnswerMs = 0;

    // The request in flight.
    QPointer<QNetworkReply> m_reply;
    QString m_askedLink;
    ShareLink m_askedShare;
    ShareEndpoint m_askedEndpoint = ShareEndpoint::SharePage;
    QUrl m_askedUrl;
    QByteArray m_body;
};

} // namespace sarnivo
