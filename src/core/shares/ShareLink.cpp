#include "ShareLink.h"

#include <QUrlQuery>

namespace sarnivo {

namespace {

// What the service puts in its short ids; anything else is not one of its links.
bool isShortId(const QString& id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
                        || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

bool isNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 24)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

} // namespace

QString ShareLink::key() const
{
    if (kind == ShareLinkKind::PairLink)
        return QLatin1String("link:") + shareId + QLatin1Char(':') + uk;
    return QLatin1String("surl:") + id;
}

QString BaiduShareHost()
{
    return QStringLiteral("pan.baidu.com");
}

std::optional<ShareLink> ParseShareLink(const QUrl& url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    if (!https && scheme != QLatin1String("http"))
        return std::nullopt;
    if (url.host().compare(BaiduShareHost(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.port() != -1 && url.port() != (https ? 443 : 80))
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;

    QString path = url.path(QUrl::FullyDecoded);
    // A link copied with a slash after it still names the share.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QUrlQuery query(url);

    if (path.startsWith(QLatin1String("/s/1"))) {
        const QString id = path.mid(4);
        if (!isShortId(id))
            return std::nullopt;
        return ShareLink{ShareLinkKind::ShortLink, id, {}, {}};
    }
    if (path == QLatin1String("/share/init")) {
        const QString id = query.queryItemValue(QStringLiteral("surl"), QUrl::FullyDecoded);
        if (!isShortId(id))
            return std::nullopt;
        return ShareLink{ShareLinkKind::InitLink, id, {}, {}};
    }
    if (path == QLatin1String("/share/link")) {
        const QString shareId = query.queryItemValue(QStringLiteral("shareid"), QUrl::FullyDecoded);
        const QString uk = query.queryItemValue(QStringLiteral("uk"), QUrl::FullyDecoded);
        if (!isNumber(shareId) || !isNumber(uk))
            return std::nullopt;
        return ShareLink{ShareLinkKind::PairLink, {}, shareId, uk};
    }
    return std::nullopt;
}

std::optional<ShareLink> ParseShareLink(const QString& link)
{
    return ParseShareLink(QUrl(link.trimmed(), QUrl::TolerantMode));
}

} // namespace sarnivo
