#pragma once

#include "shares/BaiduShare.h"
#include "shares/ShareLink.h"
#include "shares/ShareQuestion.h"
#include "shares/ShareService.h"
#include "shares/ShareState.h"
#include "shares/ShareVerdict.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace sarnivo {

class ShareCache;
struct LoadedPage;

// Finds out, at a gentle pace, which of the rows' cloud-disk shares still
// open, so dead ones can be marked before the user clicks them. Everything
// happens on the owner's thread, driven by timers and the loaders' signals.
//
// - Each disk's service is asked through a page loader of its own, one
//   request at a time, each at least the interval (plus a random bit of
//   jitter) after its previous answer, so that the service does not take
//   us for a robot. The disks are asked side by side.
// - When a service says we ask too often, nothing is asked of it for a
//   while (ten minutes, doubling on each repeat up to an hour, longer when
//   its Retry-After says so); its links waiting then, and those added
//   meanwhile, are reported Unknown. The other disks go on.
// - Every answer is kept: a valid share for a day, one that needs a code
//   for twelve hours, a dead one for a week, an unknown one for half an
//   hour. Answers and pauses are kept in the cache file, where the other
//   program finds them too. A link whose share has a kept answer is
//   reported at once, unasked.
// - Links that are no share of a disk we check are reported Unsupported at once.
class ShareChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 1'000;
    static constexpr int kDefaultJitterMs = 500;
    static constexpr int kDefaultTimeoutMs = 15'000;
    static constexpr qint64 kDefaultPauseMs = 10 * 60 * 1000;
    static constexpr qint64 kDefaultLongestPauseMs = 60 * 60 * 1000;
    // The longest wait a service's Retry-After makes us keep.
    static constexpr qint64 kLongestRetryAfterMs = 24 * 60 * 60 * 1000;
    // The services' answers are far smaller; a share page's data sits in its first part.
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    using Clock = std::function<QDateTime()>;

    // The answers are kept in ShareCacheFile() unless setCacheFile() says otherwise.
    explicit ShareChecker(QNetworkAccessManager* network, const ShareServices& services = {},
                          QObject* parent = nullptr);
    ~ShareChecker() override;

    void setServices(const ShareServices& services);
    ShareServices services() const;
    // The endpoint asked for Baidu's short and init links (pair links have
    // only their page). The share page by default.
    void setEndpoint(ShareEndpoint preferred);
    // The least time between an answer and the next request to the same
    // service, and the most that is added to it at random.
    void setPacing(int intervalMs, int jitterMs);
    // A request that has no answer after this is given up as Unknown.
    void setTimeout(int timeoutMs);
    // The first pause after a service says we ask too often, and the
    // longest one its doubling reaches.
    void setThrottlePause(qint64 firstMs, qint64 longestMs);
    // What "now" is for the kept answers and pauses; the system clock by default.
    void setClock(Clock clock);
    // Where answers and pauses are kept across runs; empty: for this run only.
    void setCacheFile(const QString& path);
    QString cacheFile() const;

    // Queues the links behind those already waiting. A link already waiting
    // or being asked is not queued twice.
    void check(const QStringList& links);
    // A new list of rows: the checks still waiting are dropped, these wait
    // instead. A check already under way still reports its answer.
    void replaceQueue(const QStringList& links);
    // Drops every check still waiting.
    void clear();
    // Moves these links, where they wait, to the front of the queue in this
    // order: the rows the user sees first.
    void prioritize(const QStringList& links);

    // The kept answer for the link's share, if there is one still fresh.
    std::optional<ShareVerdict> cachedVerdict(const QString& link) const;
    // The links waiting, in the order they will be asked (each disk's in turn).
    QStringList queued() const;
    // True while a service (the disk's, or any) has told us to wait.
    bool paused() const;
    bool paused(ShareDisk disk) const;
    // When the disk's last pause ends (or ended), by the checker's clock;
    // invalid when it never paused.
    QDateTime pausedUntil(ShareDisk disk) const;
    // True while a check waits or is being asked.
    bool busy() const;

signals:
    // The first request for the link's share is being sent.
    void checking(const QString& link);
    // Once for each link given to check() or replaceQueue() that was not
    // dropped, also when it was answered from what is kept or not checked.
    void checked(const QString& link, sarnivo::ShareState state, const QString& reason);
    // Nothing waits and nothing is being asked any more: every link given
    // has been reported or dropped.
    void allChecked();

private:
    struct Lane;

    Lane& laneOf(ShareDisk disk) const;
    QString answerKey(const ShareLink& share) const;
    void enqueue(const QStringList& links);
    // Reports at once what needs no request; true when nothing is left to ask.
    bool answeredWithoutAsking(const QString& link);
    // Takes in a pause of the lane's service that another program began.
    void adoptKeptPause(Lane& lane);
    bool hasWaiting(ShareDisk disk) const;
    void schedule(Lane& lane);
    void scheduleAll();
    void onPace(Lane& lane);
    void send(Lane& lane);
    void onLoaded(Lane& lane, const LoadedPage& page);
    void startPause(Lane& lane, const QString& reason, qint64 leastMs);
    void pauseLane(Lane& lane, const QDateTime& until, const QString& reason);
    void reportIfDone();
    void reportAnswered(const QString& key, const QString& link, const ShareVerdict& verdict);
    QDateTime now() const;

    ShareServices m_services;
    ShareEndpoint m_endpoint = ShareEndpoint::SharePage;
    int m_intervalMs = kDefaultIntervalMs;
    int m_jitterMs = kDefaultJitterMs;
    int m_timeoutMs = kDefaultTimeoutMs;
    qint64 m_firstPauseMs = kDefaultPauseMs;
    qint64 m_longestPauseMs = kDefaultLongestPauseMs;
    Clock m_clock;

    QStringList m_queue;
    std::unique_ptr<ShareCache> m_cache;
    std::array<std::unique_ptr<Lane>, kShareDisks.size()> m_lanes;
};

} // namespace sarnivo
