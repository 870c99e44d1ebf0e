#include "ShareChecker.h"

#include "search/PageLoader.h"
#include "shares/ShareCache.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace sarnivo {

namespace {

const QString kPausedReason = QStringLiteral("请求过于频繁，暂停检查");
const QString kNotChecked = QStringLiteral("不是网盘分享链接");

int timerMs(qint64 ms)
{
    return static_cast<int>(std::clamp<qint64>(ms, 0, INT_MAX));
}

} // namespace

// One disk's service: its loader, its pace and its pause, and the check
// under way there.
struct ShareChecker::Lane
{
    ShareDisk disk = ShareDisk::Baidu;
    std::unique_ptr<PageLoader> loader;
    QTimer paceTimer;
    QTimer pauseTimer;
    QElapsedTimer sinceLastAnswer;
    qint64 waitAfterLastAnswerMs = 0;
    qint64 nextPauseMs = kDefaultPauseMs;
    QDateTime pausedUntil;

    // The check under way: from its first request until its verdict. A
    // check of several requests keeps the lane between them.
    bool asking = false;
    bool loading = false; // a request is out
    QString link;
    ShareLink share;
    ShareQuestion question; // the request out, or the next one waiting for its turn
};

ShareChecker::ShareChecker(QNetworkAccessManager* network, const ShareServices& services,
                           QObject* parent)
    : QObject(parent), m_services(services), m_cache(std::make_unique<ShareCache>(ShareCacheFile()))
{
    qRegisterMetaType<sarnivo::ShareState>();
    for (std::size_t i = 0; i < kShareDisks.size(); ++i) {
        auto lane = std::make_unique<Lane>();
        Lane* l = lane.get();
        l->disk = kShareDisks[i];
        l->loader = std::make_unique<PageLoader>(network);
        l->paceTimer.setSingleShot(true);
        // A coarse timer may fire a little early, and the service must never
        // see two requests closer than the interval.
        l->paceTimer.setTimerType(Qt::PreciseTimer);
        l->pauseTimer.setSingleShot(true);
        connect(&l->paceTimer, &QTimer::timeout, this, [this, l] { onPace(*l); });
        connect(&l->pauseTimer, &QTimer::timeout, this, [this, l] { schedule(*l); });
        connect(l->loader.get(), &PageLoader::finished, this,
                [this, l](const LoadedPage& page) { onLoaded(*l, page); });
        m_lanes[i] = std::move(lane);
    }
}

ShareChecker::~ShareChecker() = default;

ShareChecker::Lane& ShareChecker::laneOf(ShareDisk disk) const
{
    return *m_lanes[static_cast<std::size_t>(disk)];
}

void ShareChecker::setServices(const ShareServices& services)
{
    m_services = services;
}

ShareServices ShareChecker::services() const
{
    return m_services;
}

void ShareChecker::setEndpoint(ShareEndpoint preferred)
{
    m_endpoint = preferred;
}

void ShareChecker::setPacing(int intervalMs, int jitterMs)
{
    m_intervalMs = std::max(0, intervalMs);
    m_jitterMs = std::max(0, jitterMs);
}

void ShareChecker::setTimeout(int timeoutMs)
{
    m_timeoutMs = std::max(1, timeoutMs);
}

void ShareChecker::setThrottlePause(qint64 firstMs, qint64 longestMs)
{
    m_firstPauseMs = std::max<qint64>(1, firstMs);
    m_longestPauseMs = std::max(m_firstPauseMs, longestMs);
    for (const auto& lane : m_lanes)
        lane->nextPauseMs = m_firstPauseMs;
}

void ShareChecker::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void ShareChecker::setCacheFile(const QString& path)
{
    m_cache = std::make_unique<ShareCache>(path);
}

QString ShareChecker::cacheFile() const
{
    return m_cache->file();
}

QDateTime ShareChecker::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QString ShareChecker::answerKey(const ShareLink& share) const
{
    return m_services.serviceKey(share.disk) + QLatin1Char(' ') + share.key();
}

void ShareChecker::check(const QStringList& links)
{
    enqueue(links);
}

void ShareChecker::replaceQueue(const QStringList& links)
{
    m_queue.clear();
    enqueue(links);
}

void ShareChecker::clear()
{
    m_queue.clear();
    // A check under way keeps the turn of its next request.
    for (const auto& lane : m_lanes) {
        if (!lane->asking)
            lane->paceTimer.stop();
    }
}

void ShareChecker::prioritize(const QStringList& links)
{
    QStringList front;
    for (const QString& link : links) {
        if (m_queue.removeAll(link) > 0)
            front.append(link);
    }
    m_queue = front + m_queue;
}

std::optional<ShareVerdict> ShareChecker::cachedVerdict(const QString& link) const
{
    const std::optional<ShareLink> share = ParseShareLink(link);
    if (!share)
        return std::nullopt;
    const std::optional<ShareCache::Answer> kept = m_cache->answer(answerKey(*share), now());
    if (!kept)
        return std::nullopt;
    return kept->verdict;
}

QStringList ShareChecker::queued() const
{
    return m_queue;
}

bool ShareChecker::paused() const
{
    return std::any_of(m_lanes.cbegin(), m_lanes.cend(),
                       [](const auto& lane) { return lane->pauseTimer.isActive(); });
}

bool ShareChecker::paused(ShareDisk disk) const
{
    return laneOf(disk).pauseTimer.isActive();
}

QDateTime ShareChecker::pausedUntil(ShareDisk disk) const
{
    return laneOf(disk).pausedUntil;
}

bool ShareChecker::busy() const
{
    return !m_queue.isEmpty()
           || std::any_of(m_lanes.cbegin(), m_lanes.cend(),
                          [](const auto& lane) { return lane->asking; });
}

void ShareChecker::reportIfDone()
{
    if (!busy())
        emit allChecked();
}

void ShareChecker::enqueue(const QStringList& links)
{
    for (const QString& link : links) {
        const bool asked = std::any_of(m_lanes.cbegin(), m_lanes.cend(), [&](const auto& lane) {
            return lane->asking && lane->link == link;
        });
        if (answeredWithoutAsking(link) || m_queue.contains(link) || asked)
            continue;
        m_queue.append(link);
    }
    scheduleAll();
    reportIfDone();
}

bool ShareChecker::answeredWithoutAsking(const QString& link)
{
    const std::optional<ShareLink> share = ParseShareLink(link);
    if (!share) {
        emit checked(link, ShareState::Unsupported, kNotChecked);
        return true;
    }
    if (const std::optional<ShareCache::Answer> kept = m_cache->answer(answerKey(*share), now())) {
        emit checked(link, kept->verdict.state, kept->verdict.reason);
        return true;
    }
    Lane& lane = laneOf(share->disk);
    adoptKeptPause(lane);
    if (lane.pauseTimer.isActive()) {
        emit checked(link, ShareState::Unknown, kPausedReason);
        return true;
    }
    return false;
}

void ShareChecker::adoptKeptPause(Lane& lane)
{
    const std::optional<ShareCache::Pause> kept =
        m_cache->pause(m_services.serviceKey(lane.disk), now());
    // Our own pause comes back from the file too; one we have sat out is over.
    if (!kept || (lane.pausedUntil.isValid() && kept->until <= lane.pausedUntil))
        return;
    lane.nextPauseMs = std::clamp(kept->nextMs, m_firstPauseMs, m_longestPauseMs);
    pauseLane(lane, kept->until, kPausedReason);
}

bool ShareChecker::hasWaiting(ShareDisk disk) const
{
    return std::any_of(m_queue.cbegin(), m_queue.cend(), [disk](const QString& link) {
        const std::optional<ShareLink> share = ParseShareLink(link);
        return share && share->disk == disk;
    });
}

void ShareChecker::scheduleAll()
{
    for (const auto& lane : m_lanes)
        schedule(*lane);
}

void ShareChecker::schedule(Lane& lane)
{
    if (lane.loading || lane.pauseTimer.isActive() || lane.paceTimer.isActive())
        return;
    if (!lane.asking && !hasWaiting(lane.disk))
        return;
    qint64 waitMs = 0;
    if (lane.sinceLastAnswer.isValid())
        // One more millisecond for the part of one that elapsed() leaves out.
        waitMs =
            std::max<qint64>(0, lane.waitAfterLastAnswerMs - lane.sinceLastAnswer.elapsed() + 1);
    // Even with no wait, the request goes out from the event loop, so that
    // a caller's check() returns before anything is sent.
    lane.paceTimer.start(timerMs(waitMs));
}

void ShareChecker::onPace(Lane& lane)
{
    if (lane.loading || lane.pauseTimer.isActive())
        return;
    if (lane.asking) {
        send(lane);
        return;
    }
    // Answers that came meanwhile (another link of the same share, another
    // program's) need no request.
    for (qsizetype i = 0; i < m_queue.size();) {
        const std::optional<ShareLink> share = ParseShareLink(m_queue.at(i));
        if (share && share->disk != lane.disk) {
            ++i;
            continue;
        }
        const QString link = m_queue.takeAt(i);
        if (answeredWithoutAsking(link)) {
            i = 0; // a slot of checked() may have changed the queue: look again from the top
            continue;
        }
        if (lane.asking || lane.loading || lane.pauseTimer.isActive()) {
            // A slot of checked() started something here; this link waits on.
            m_queue.prepend(link);
            return;
        }
        lane.asking = true;
        lane.link = link;
        lane.share = *share;
        lane.question = FirstShareQuestion(m_services, lane.share, m_endpoint);
        emit checking(link);
        send(lane);
        return;
    }
    reportIfDone();
}

void ShareChecker::send(Lane& lane)
{
    PageRequest request = lane.question.request;
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxBodyBytes;
    lane.loading = true;
    lane.loader->load(request);
}

void ShareChecker::onLoaded(Lane& lane, const LoadedPage& page)
{
    if (!lane.loading)
        return;
    lane.loading = false;
    lane.sinceLastAnswer.start();
    lane.waitAfterLastAnswerMs =
        m_intervalMs + (m_jitterMs > 0 ? QRandomGenerator::global()->bounded(m_jitterMs + 1) : 0);

    const ShareReading reading = ReadShareAnswer(m_services, lane.share, lane.question.ask, page);
    const bool goesOn = reading.next && !reading.verdict.throttled;
    if (goesOn && !lane.pauseTimer.isActive()) {
        // The same check goes on with its next request, at the service's pace.
        lane.question = *reading.next;
        schedule(lane);
        return;
    }

    const QString link = lane.link;
    const ShareLink share = lane.share;
    lane.asking = false;
    lane.link.clear();
    if (goesOn) {
        // Another program began a pause of the service meanwhile: the check
        // ends unfinished.
        emit checked(link, ShareState::Unknown, kPausedReason);
        reportIfDone();
        return;
    }
    const ShareVerdict& verdict = reading.verdict;
    if (verdict.throttled) {
        emit checked(link, verdict.state, verdict.reason);
        startPause(lane, verdict.reason, RetryAfterMs(page.retryAfter, now()).value_or(0));
        return;
    }
    lane.nextPauseMs = m_firstPauseMs;
    const QString key = answerKey(share);
    m_cache->keepAnswer(key, verdict, now());
    reportAnswered(key, link, verdict);
    schedule(lane);
    reportIfDone();
}

void ShareChecker::reportAnswered(const QString& key, const QString& link,
                                  const ShareVerdict& verdict)
{
    // Other rows of the same share learn the answer now, not at their turn.
    QStringList sameShare;
    for (const QString& waiting : std::as_const(m_queue)) {
        const std::optional<ShareLink> other = ParseShareLink(waiting);
        if (other && answerKey(*other) == key)
            sameShare.append(waiting);
    }
    for (const QString& waiting : std::as_const(sameShare))
        m_queue.removeAll(waiting);
    emit checked(link, verdict.state, verdict.reason);
    for (const QString& waiting : std::as_const(sameShare))
        emit checked(waiting, verdict.state, verdict.reason);
}

void ShareChecker::startPause(Lane& lane, const QString& reason, qint64 leastMs)
{
    const qint64 pauseMs = std::max(lane.nextPauseMs, std::min(leastMs, kLongestRetryAfterMs));
    lane.nextPauseMs = std::min(lane.nextPauseMs * 2, m_longestPauseMs);
    const QDateTime start = now();
    const QDateTime until = start.addMSecs(pauseMs);
    m_cache->keepPause(m_services.serviceKey(lane.disk), ShareCache::Pause{until, lane.nextPauseMs},
                       start);
    pauseLane(lane, until, reason);
}

void ShareChecker::pauseLane(Lane& lane, const QDateTime& until, const QString& reason)
{
    lane.pausedUntil = until;
    lane.paceTimer.stop();
    lane.pauseTimer.start(timerMs(now().msecsTo(until)));
    // A check whose next request was waiting for its turn ends here too
    // (one whose request is out still reads its answer).
    QStringList waiting;
    if (lane.asking && !lane.loading) {
        lane.asking = false;
        waiting.append(std::exchange(lane.link, QString()));
    }
    // The disk's links waiting learn it now; the other disks' go on.
    for (const QString& link : std::as_const(m_queue)) {
        const std::optional<ShareLink> share = ParseShareLink(link);
        if (share && share->disk == lane.disk)
            waiting.append(link);
    }
    for (const QString& link : std::as_const(waiting))
        m_queue.removeAll(link);
    for (const QString& link : std::as_const(waiting))
        emit checked(link, ShareState::Unknown, reason);
    reportIfDone();
}

} // namespace sarnivo
