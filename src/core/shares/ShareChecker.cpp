#include "ShareChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>

namespace sarnivo {

namespace {

// What a desktop browser sends, as the page loader does, so that the
// service serves its ordinary pages.
const QByteArray kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
const QByteArray kAcceptPage = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray kAcceptJson = "application/json, text/plain, */*";
const QByteArray kAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.8";

const QString kTimedOut = QStringLiteral("连接超时");
const QString kPausedReason = QStringLiteral("请求过于频繁，暂停检查");
const QString kNotChecked = QStringLiteral("不是百度网盘分享链接");

// How long an answer holds: a share that worked may go, a dead one stays dead.
qint64 keepSeconds(ShareState state)
{
    switch (state) {
    case ShareState::Valid:
        return 24 * 3600;
    case ShareState::NeedsCode:
        return 12 * 3600;
    case ShareState::Dead:
        return 7 * 24 * 3600;
    default:
        return 30 * 60;
    }
}

QString failureFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("无法连接服务器");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError:
        return kTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("无法连接代理服务器");
    default:
        return QStringLiteral("网络错误");
    }
}

} // namespace

ShareChecker::ShareChecker(QNetworkAccessManager* network, const QUrl& serviceAddress,
                           QObject* parent)
    : QObject(parent), m_network(network), m_serviceAddress(serviceAddress)
{
    qRegisterMetaType<sarnivo::ShareState>();
    m_paceTimer.setSingleShot(true);
    // A coarse timer may fire a little early, and the service must never see
    // two requests closer than the interval.
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    m_timeoutTimer.setSingleShot(true);
    m_pauseTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, &ShareChecker::sendNext);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &ShareChecker::onTimeout);
    connect(&m_pauseTimer, &QTimer::timeout, this, &ShareChecker::schedule);
}

ShareChecker::~ShareChecker()
{
    releaseReply();
}

void ShareChecker::setServiceAddress(const QUrl& address)
{
    m_serviceAddress = address;
}

QUrl ShareChecker::serviceAddress() const
{
    return m_serviceAddress;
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
    m_nextPauseMs = m_firstPauseMs;
}

void ShareChecker::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime ShareChecker::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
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
    m_paceTimer.stop();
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
    const auto kept = m_kept.constFind(share->key());
    if (kept == m_kept.cend() || kept->until <= now())
        return std::nullopt;
    return kept->verdict;
}

QStringList ShareChecker::queued() const
{
    return m_queue;
}

bool ShareChecker::paused() const
{
    return m_pauseTimer.isActive();
}

bool ShareChecker::busy() const
{
    return m_reply || !m_queue.isEmpty();
}

void ShareChecker::reportIfDone()
{
    if (!busy())
        emit allChecked();
}

void ShareChecker::enqueue(const QStringList& links)
{
    for (const QString& link : links) {
        if (answeredWithoutAsking(link) || m_queue.contains(link)
            || (m_reply && link == m_askedLink))
            continue;
        m_queue.append(link);
    }
    schedule();
    reportIfDone();
}

bool ShareChecker::answeredWithoutAsking(const QString& link)
{
    if (!ParseShareLink(link)) {
        emit checked(link, ShareState::Unsupported, kNotChecked);
        return true;
    }
    if (const std::optional<ShareVerdict> kept = cachedVerdict(link)) {
        emit checked(link, kept->state, kept->reason);
        return true;
    }
    if (paused()) {
        emit checked(link, ShareState::Unknown, kPausedReason);
        return true;
    }
    return false;
}

void ShareChecker::schedule()
{
    if (m_reply || paused() || m_queue.isEmpty() || m_paceTimer.isActive())
        return;
    qint64 waitMs = 0;
    if (m_sinceLastAnswer.isValid())
        // One more millisecond for the part of one that elapsed() leaves out.
        waitMs = std::max<qint64>(0, m_waitAfterLastAnswerMs - m_sinceLastAnswer.elapsed() + 1);
    // Even with no wait, the request goes out from the event loop, so that
    // a caller's check() returns before anything is sent.
    m_paceTimer.start(static_cast<int>(waitMs));
}

void ShareChecker::sendNext()
{
    if (m_reply || paused())
        return;
    // Answers that came meanwhile (another link of the same share) need no request.
    while (!m_queue.isEmpty()) {
        const QString link = m_queue.takeFirst();
        if (answeredWithoutAsking(link))
            continue;
        if (m_reply || paused()) // a slot of checked() started something
            return;
        m_askedLink = link;
        m_askedShare = *ParseShareLink(link);
        m_askedEndpoint = ShareCheckEndpoint(m_askedShare, m_endpoint);
        m_askedUrl = ShareCheckUrl(m_serviceAddress, m_askedShare, m_askedEndpoint);
        m_body.clear();

        QNetworkRequest request(m_askedUrl);
        request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
        request.setRawHeader("Accept",
                             m_askedEndpoint == ShareEndpoint::ListApi ? kAcceptJson : kAcceptPage);
        request.setRawHeader("Accept-Language", kAcceptLanguage);
        // Where the service sends the share page is the answer itself: a
        // share that needs a code goes to the code page, a missing one to
        // the error page.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        m_reply = m_network->get(request);
        connect(m_reply, &QNetworkReply::readyRead, this, &ShareChecker::readBody);
        connect(m_reply, &QNetworkReply::finished, this, &ShareChecker::onFinished);
        m_timeoutTimer.start(m_timeoutMs);
        emit checking(link);
        return;
    }
    reportIfDone();
}

void ShareChecker::readBody()
{
    if (!m_reply)
        return;
    while (m_reply->bytesAvailable() > 0 && m_body.size() <= kMaxBodyBytes)
        m_body += m_reply->read(kMaxBodyBytes + 1 - m_body.size());
    if (m_body.size() > kMaxBodyBytes) {
        // Enough to judge by; the rest is not read.
        m_body.truncate(kMaxBodyBytes);
        finish({});
    }
}

void ShareChecker::onFinished()
{
    if (!m_reply)
        return;
    readBody();
    if (!m_reply)
        return;
    // Qt numbers the failures of the connection below 200; from 200 on its
    // errors only restate the HTTP status, which the answer is judged by. A
    // connection lost halfway is no answer, whatever status came before.
    const QNetworkReply::NetworkError error = m_reply->error();
    finish(error != QNetworkReply::NoError && error < 200 ? failureFor(error) : QString());
}

void ShareChecker::onTimeout()
{
    if (m_reply)
        finish(kTimedOut);
}

void ShareChecker::releaseReply()
{
    m_timeoutTimer.stop();
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void ShareChecker::finish(const QString& failureReason)
{
    ShareResponse response;
    response.requestedUrl = m_askedUrl;
    response.failureReason = failureReason;
    response.body = m_body;
    if (failureReason.isEmpty()) {
        response.httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!target.isEmpty())
            response.landedUrl = m_askedUrl.resolved(target);
    }
    releaseReply();
    m_body.clear();
    m_sinceLastAnswer.start();
    m_waitAfterLastAnswerMs =
        m_intervalMs + (m_jitterMs > 0 ? QRandomGenerator::global()->bounded(m_jitterMs + 1) : 0);

    const QString link = m_askedLink;
    const ShareLink share = m_askedShare;
    m_askedLink.clear();
    const ShareVerdict verdict = ClassifyShareResponse(m_askedEndpoint, response);
    if (verdict.throttled) {
        emit checked(link, verdict.state, verdict.reason);
        startPause(verdict.reason);
        return;
    }
    m_nextPauseMs = m_firstPauseMs;
    keep(share, verdict);
    reportAnswered(share.key(), link, verdict);
    schedule();
    reportIfDone();
}

void ShareChecker::keep(const ShareLink& share, const ShareVerdict& verdict)
{
    m_kept.insert(share.key(), {verdict, now().addSecs(keepSeconds(verdict.state))});
}

void ShareChecker::reportAnswered(const QString& key, const QString& link,
                                  const ShareVerdict& verdict)
{
    // Other rows of the same share learn the answer now, not at their turn.
    QStringList sameShare;
    for (const QString& waiting : std::as_const(m_queue)) {
        const std::optional<ShareLink> other = ParseShareLink(waiting);
        if (other && other->key() == key)
            sameShare.append(waiting);
    }
    for (const QString& waiting : std::as_const(sameShare))
        m_queue.removeAll(waiting);
    emit checked(link, verdict.state, verdict.reason);
    for (const QString& waiting : std::as_const(sameShare))
        emit checked(waiting, verdict.state, verdict.reason);
}

void ShareChecker::startPause(const QString& reason)
{
    const qint64 pauseMs = m_nextPauseMs;
    m_nextPauseMs = std::min(m_nextPauseMs * 2, m_longestPauseMs);
    m_paceTimer.stop();
    m_pauseTimer.start(static_cast<int>(std::min<qint64>(pauseMs, INT_MAX)));
    const QStringList waiting = m_queue;
    m_queue.clear();
    for (const QString& link : waiting)
        emit checked(link, ShareState::Unknown, reason);
    reportIfDone();
}

} // namespace sarnivo
