#include "PageLoader.h"

#include "extract/Charset.h"

#include <QFile>

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <utility>

#include <unistd.h>

namespace sarnivo {

namespace {

// What a desktop browser sends, so that the search engine serves its
// ordinary result page.
const QByteArray kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
const QByteArray kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray kAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.8";

// Qt reads this much of a body ahead of us at most, so a small compressed
// body cannot swell into a large buffer before the size limit sees it.
constexpr qint64 kReadAheadBytes = 256 * 1024;

QString reasonFor(QNetworkReply::NetworkError error, int httpStatus)
{
    if (httpStatus >= 400)
        return QStringLiteral("HTTP %1").arg(httpStatus);
    switch (error) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("无法连接服务器");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("连接超时");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("重定向次数过多");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("拒绝不安全的重定向");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("无法连接代理服务器");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("地址无效");
    default:
        return QStringLiteral("网络错误");
    }
}

const QString kTimedOut = QStringLiteral("连接超时");
const QString kResponseTooLarge = QStringLiteral("服务器响应过大，已中止");

// Qt keeps every byte of the response headers and says nothing until they
// end, so a server that never ends them would grow the program without a
// bound. The body is capped, so a load that grows the process by more than
// this has no legitimate cause.
constexpr qint64 kMaxLoadGrowthBytes = 96ll * 1024 * 1024;
constexpr int kGrowthCheckMs = 100;

// The process's resident size, or -1 where it cannot be read.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readLine().split(' ');
    if (fields.size() < 2)
        return -1;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}
const QString kTooLarge = QStringLiteral("页面过大，已截断");
const QString kIncomplete = QStringLiteral("页面不完整");
const QString kUnknownCoding = QStringLiteral("页面压缩格式不受支持");
// The codings ContentDecoder undoes: asking for no others keeps every page
// one whose end can be checked.
const QByteArray kAcceptEncoding = "gzip, deflate";
// Read from the network this much at a time, to decode in steps.
constexpr qint64 kReadPieceBytes = 64 * 1024;
const QString kBadAddress = QStringLiteral("地址无效");

} // namespace

PageLoader::PageLoader(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network), m_maxBodyBytes(kMaxPageBytes)
{
    // The desktop's proxy settings; on Linux this includes http_proxy and
    // https_proxy.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    m_idleTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &PageLoader::onTimeout);
    connect(&m_totalTimer, &QTimer::timeout, this, &PageLoader::onTimeout);
    m_growthTimer.setInterval(kGrowthCheckMs);
    connect(&m_growthTimer, &QTimer::timeout, this, &PageLoader::checkGrowth);
}

PageLoader::~PageLoader()
{
    releaseReply();
}

void PageLoader::load(const QUrl& url)
{
    PageRequest request;
    request.url = url;
    load(request);
}

void PageLoader::load(const PageRequest& pageRequest)
{
    const QUrl& url = pageRequest.url;
    releaseReply();
    const quint64 loadId = ++m_loadId;
    m_busy = true;
    m_bytes.clear();
    m_contentType.clear();
    m_httpStatus = 0;
    m_pendingUrl = url;
    m_decoder.reset();
    m_bodyDamaged = false;
    m_followRedirects = pageRequest.followRedirects;
    m_loadMaxBodyBytes = pageRequest.maxBodyBytes > 0
                             ? std::min(pageRequest.maxBodyBytes, m_maxBodyBytes)
                             : m_maxBodyBytes;
    m_loadIdleTimeoutMs = m_idleTimeoutMs;
    m_loadTotalTimeoutMs = m_totalTimeoutMs;
    if (pageRequest.timeoutMs > 0) {
        m_loadTotalTimeoutMs = std::min(m_loadTotalTimeoutMs, pageRequest.timeoutMs);
        m_loadIdleTimeoutMs = std::min(m_loadIdleTimeoutMs, pageRequest.timeoutMs);
    }

    const QString scheme = m_pendingUrl.scheme();
    const bool post = pageRequest.method == "POST";
    if (!m_pendingUrl.isValid() || m_pendingUrl.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || (!post && pageRequest.method != "GET")) {
        // Still asynchronous, so that callers see the same order of events
        // as for any other failed load.
        QMetaObject::invokeMethod(
            this,
            [this, loadId] {
                if (loadId == m_loadId && m_busy)
                    complete(kBadAddress);
            },
            Qt::QueuedConnection);
        return;
    }

    m_redirects = 0;
    send(pageRequest);
    m_idleTimer.start(m_loadIdleTimeoutMs);
    m_totalTimer.start(m_loadTotalTimeoutMs);
    m_startResidentBytes = residentBytes();
    if (m_startResidentBytes >= 0)
        m_growthTimer.start();
}

void PageLoader::send(const PageRequest& pageRequest)
{
    m_hop = pageRequest;
    QNetworkRequest request(pageRequest.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader("Accept", kAccept);
    request.setRawHeader("Accept-Language", kAcceptLanguage);
    // With an Accept-Encoding of our own Qt hands over the body as sent and
    // we decode it: Qt's decoding cannot tell a stream cut short from a
    // whole one. The size limit counts the decoded body.
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    for (const auto& [name, value] : pageRequest.headers)
        request.setRawHeader(name, value);
    // Each hop of a redirect is a reply of its own (see followRedirect()).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    if (pageRequest.method == "POST") {
        if (!pageRequest.contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, pageRequest.contentType);
        m_reply = m_network->post(request, pageRequest.body);
    } else {
        m_reply = m_network->get(request);
    }
    m_reply->setReadBufferSize(kReadAheadBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageLoader::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &PageLoader::onFinished);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PageLoader::stayAlive);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &PageLoader::stayAlive);
}

// Qt can follow a redirect inside one reply, but Qt 6.4 starts the next hop
// while the worker that carried the hop before may still be listening on
// the HTTP thread, and that worker then sends its request once more: a
// second copy of a GET, or of a POST with its form, whose upload the reply
// counts twice and fails as an unknown network error. A reply of its own
// for each hop leaves no worker behind. The rules stay Qt's: at most
// kMaxRedirects hops, never from https down to http, and after 307 and 308
// the same method and body go again, after the others a GET without a body.
int PageLoader::redirectStatus() const
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (status) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308:
        return m_reply->error() == QNetworkReply::NoError ? status : 0;
    default:
        return 0;
    }
}

bool PageLoader::followRedirect()
{
    // A request that keeps its redirects gets the redirect itself as its page.
    const int status = redirectStatus();
    if (status == 0 || !m_followRedirects)
        return false;
    const QUrl from = m_reply->url();
    const QUrl location = QUrl::fromEncoded(m_reply->rawHeader("Location"));
    const QUrl to = from.resolved(location);
    if (!location.isValid()
        || (to.scheme() != QLatin1String("http") && to.scheme() != QLatin1String("https"))) {
        complete(kBadAddress);
    } else if (m_redirects >= kMaxRedirects) {
        complete(reasonFor(QNetworkReply::TooManyRedirectsError, status));
    } else if (from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http")) {
        complete(reasonFor(QNetworkReply::InsecureRedirectError, status));
    } else {
        ++m_redirects;
        PageRequest next = status == 307 || status == 308 ? m_hop : PageRequest();
        next.url = to;
        dropReply();
        // Whatever came before the redirect was no part of the page.
        m_bytes.clear();
        m_decoder.reset();
        m_bodyDamaged = false;
        send(next);
        stayAlive();
    }
    return true;
}

void PageLoader::stop()
{
    // A failure still queued for the load carries the old id.
    ++m_loadId;
    m_busy = false;
    releaseReply();
    m_bytes.clear();
    m_decoder.reset();
}

void PageLoader::SetTimeouts(int idleMs, int totalMs)
{
    m_idleTimeoutMs = idleMs;
    m_totalTimeoutMs = totalMs;
}

void PageLoader::SetMaxBodyBytes(qint64 bytes)
{
    m_maxBodyBytes = qBound<qint64>(0, bytes, kMaxPageBytes);
}

void PageLoader::stayAlive()
{
    m_idleTimer.start(m_loadIdleTimeoutMs);
}

void PageLoader::readBody()
{
    if (!m_reply)
        return;
    stayAlive();
    // A redirect's own body is no part of the page.
    if (redirectStatus() != 0) {
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    // The answer's headers are in once its body comes.
    if (!m_decoder)
        m_decoder = std::make_unique<ContentDecoder>(m_reply->rawHeader("Content-Encoding"));
    // Decode one byte past the limit at most: enough to know it was passed.
    // A body that cannot be decoded is drained and dropped.
    while (m_reply->bytesAvailable() > 0 && m_bytes.size() <= m_loadMaxBodyBytes) {
        const QByteArray coded = m_reply->read(kReadPieceBytes);
        if (m_decoder->supported() && !m_bodyDamaged
            && !m_decoder->feed(coded, m_bytes, m_loadMaxBodyBytes))
            m_bodyDamaged = true;
    }
    if (m_bytes.size() > m_loadMaxBodyBytes) {
        m_bytes.truncate(m_loadMaxBodyBytes);
        complete(kTooLarge, true);
    }
}

void PageLoader::onFinished()
{
    if (!m_reply || followRedirect())
        return;
    readBody();
    if (!m_reply) // the body was too large and that ended the load
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reasonFor(m_reply->error(), status);
    complete(reason.isEmpty() ? bodyFailure() : reason);
}

QString PageLoader::bodyFailure() const
{
    const ContentDecoder decoder(m_reply->rawHeader("Content-Encoding"));
    if (!decoder.supported())
        return kUnknownCoding;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // These answers have no body by definition, coded or not.
    if (status == 204 || status == 304)
        return {};
    if (m_bodyDamaged)
        return kIncomplete;
    // An empty body under a coding is a coded stream that never began.
    const bool whole = m_decoder ? m_decoder->complete() : decoder.complete();
    return whole ? QString() : kIncomplete;
}

void PageLoader::onTimeout()
{
    if (!m_reply)
        return;
    readBody();
    if (m_reply)
        complete(kTimedOut);
}

void PageLoader::checkGrowth()
{
    if (!m_reply)
        return;
    const qint64 now = residentBytes();
    if (now >= 0 && now - m_startResidentBytes > kMaxLoadGrowthBytes)
        complete(kResponseTooLarge, true);
}

void PageLoader::releaseReply()
{
    m_idleTimer.stop();
    m_totalTimer.stop();
    m_growthTimer.stop();
    dropReply();
}

void PageLoader::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void PageLoader::complete(const QString& failureReason, bool overLimit)
{
    QByteArray retryAfter;
    if (m_reply) {
        m_url = m_reply->url();
        m_contentType = m_reply->rawHeader("Content-Type");
        m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        retryAfter = m_reply->rawHeader("Retry-After");
        // A redirect not followed is the answer; where it points is where
        // the load would have gone.
        const QUrl target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!m_followRedirects && !target.isEmpty())
            m_url = m_pendingUrl.resolved(target);
    } else {
        m_url = m_pendingUrl;
    }
    releaseReply();
    LoadedPage page;
    page.requestedUrl = m_pendingUrl;
    page.finalUrl = m_url;
    page.httpStatus = m_httpStatus;
    page.contentType = m_contentType;
    page.retryAfter = retryAfter;
    page.body = std::exchange(m_bytes, QByteArray());
    page.failureReason = failureReason;
    page.overLimit = overLimit;
    m_decoder.reset();
    m_busy = false;
    emit finished(page);
}

} // namespace sarnivo
