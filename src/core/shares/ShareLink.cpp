/*
 * Turns pasted text into a ShareLink when it is a share link of one of the five disks: the scheme,
 * host, port and user info are checked first, then the path and query are read by the disk's own
 * rules, and anything that fails yields nullopt. Ids, numbers and codes must fit narrow character
 * sets and lengths before they are kept. key() names a share so that links differing only in host
 * spelling, a trailing slash or a 123 ".html" ending share one key, which ShareChecker uses for
 * kept answers. The word and caption functions give a disk's stable name and its displayed name.
 */
#include "ShareLink.h"

#include <QUrlQuery>

namespace sarnivo {

namespace {

// What the services put in their share ids; anything else is not one of their links.
bool isShortId(const QString& id)
{
    // One to 64 characters of letters, digits, '-' and '_': "abc-1_Z" passes, while "abc/1",
    // "abc.html" or an empty id fails.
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
    // Only ASCII digits, one to 24 of them, so no sign, space or separator gets through.
    if (text.isEmpty() || text.size() > 24)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

// Extraction codes are a few letters and digits; anything else in their
// place is not sent anywhere.
bool isCode(const QString& code)
{
    // One to 32 ASCII letters or digits.
    if (code.isEmpty() || code.size() > 32)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

QString codeOf(const QUrlQuery& query, ShareDisk disk)
{
    QString code = query.queryItemValue(QStringLiteral("pwd"), QUrl::FullyDecoded);
    // Only 115 links fall back to "password" when "pwd" is absent or empty.
    if (code.isEmpty() && disk == ShareDisk::Pan115)
        code = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    // A malformed code leaves the link parsed but without a code, rather than rejecting the link.
    return isCode(code) ? code : QString();
}

// The disk whose share links live on this host; the hosts are the ones the
// disks give out in their links.
std::optional<ShareDisk> diskOfHost(const QString& host)
{
    const QString lower = host.toLower();
    // Hosts are matched whole after lower-casing, so a subdomain that is not listed here gives no
    // disk.
    if (lower == QLatin1String("pan.baidu.com"))
        return ShareDisk::Baidu;
    if (lower == QLatin1String("pan.quark.cn"))
        return ShareDisk::Quark;
    if (lower == QLatin1String("www.alipan.com") || lower == QLatin1String("www.aliyundrive.com"))
        return ShareDisk::Aliyun;
    if (lower == QLatin1String("115.com") || lower == QLatin1String("115cdn.com"))
        return ShareDisk::Pan115;
    const QString bare = lower.startsWith(QLatin1String("www.")) ? lower.mid(4) : lower;
    if (bare == QLatin1String("123pan.com") || bare == QLatin1String("123684.com")
        || bare == QLatin1String("123865.com"))
        return ShareDisk::Pan123;
    return std::nullopt;
}

std::optional<ShareLink> baiduLink(const QString& path, const QUrlQuery& query)
{
    // The "1" after "/s/" is dropped from the id: "/s/1AbC" gives id "AbC".
    if (path.startsWith(QLatin1String("/s/1"))) {
        const QString id = path.mid(4);
        if (!isShortId(id))
            return std::nullopt;
        return ShareLink{ShareDisk::Baidu, ShareLinkKind::ShortLink, id, {}, {}, {}};
    }
    if (path == QLatin1String("/share/init")) {
        // An init link carries its id in the surl query item instead of the path.
        const QString id = query.queryItemValue(QStringLiteral("surl"), QUrl::FullyDecoded);
        if (!isShortId(id))
            return std::nullopt;
        return ShareLink{ShareDisk::Baidu, ShareLinkKind::InitLink, id, {}, {}, {}};
    }
    if (path == QLatin1String("/share/link")) {
        const QString shareId = query.queryItemValue(QStringLiteral("shareid"), QUrl::FullyDecoded);
        const QString uk = query.queryItemValue(QStringLiteral("uk"), QUrl::FullyDecoded);
        // A pair link needs both numbers, or it is no link at all.
        if (!isNumber(shareId) || !isNumber(uk))
            return std::nullopt;
        return ShareLink{ShareDisk::Baidu, ShareLinkKind::PairLink, {}, shareId, uk, {}};
    }
    return std::nullopt;
}

} // namespace

QString ShareDiskWord(ShareDisk disk)
{
    // These words begin every key(), which names kept answers, so changing one makes earlier
    // answers unreachable.
    switch (disk) {
    case ShareDisk::Baidu:
        return QStringLiteral("baidu");
    case ShareDisk::Quark:
        return QStringLiteral("quark");
    case ShareDisk::Aliyun:
        return QStringLiteral("aliyun");
    case ShareDisk::Pan115:
        return QStringLiteral("115");
    case ShareDisk::Pan123:
        return QStringLiteral("123");
    }
    // Reached only for a value outside the listed cases.
    return {};
}

QString ShareDiskCaption(ShareDisk disk)
{
    switch (disk) {
    case ShareDisk::Baidu:
        return QStringLiteral("百度");
    case ShareDisk::Quark:
        return QStringLiteral("夸克");
    case ShareDisk::Aliyun:
        return QStringLiteral("阿里");
    case ShareDisk::Pan115:
        return QStringLiteral("115");
    case ShareDisk::Pan123:
        return QStringLiteral("123");
    }
    return {};
}

QString ShareLink::key() const
{
    QString key = ShareDiskWord(disk) + QLatin1Char(':');
    // A pair link with shareid 123 and uk 456 gives "baidu:link:123:456"; a Quark short link with
    // code x1y2 gives "quark:s:abc?pwd=x1y2".
    if (kind == ShareLinkKind::PairLink)
        key += QLatin1String("link:") + shareId + QLatin1Char(':') + uk;
    else
        key += QLatin1String("s:") + id;
    if (!code.isEmpty())
        key += QLatin1String("?pwd=") + code;
    return key;
}

std::optional<ShareLink> ParseShareLink(const QUrl& url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    if (!https && scheme != QLatin1String("http"))
        return std::nullopt;
    const std::optional<ShareDisk> disk = diskOfHost(url.host());
    if (!disk)
        return std::nullopt;
    // An explicit port is allowed only when it is the scheme's default, 80 or 443.
    if (url.port() != -1 && url.port() != (https ? 443 : 80))
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;

    // The decoded path is used, so percent-encoded characters are checked as the characters
    // themselves.
    QString path = url.path(QUrl::FullyDecoded);
    // A link copied with a slash after it still names the share.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QUrlQuery query(url);

    std::optional<ShareLink> share;
    if (*disk == ShareDisk::Baidu) {
        share = baiduLink(path, query);
    } else if (path.startsWith(QLatin1String("/s/"))) {
        // Everything after "/s/" is taken, so a deeper path fails isShortId on its slash.
        QString id = path.mid(3);
        // 123's links are often given as the page's file name.
        if (*disk == ShareDisk::Pan123 && id.endsWith(QLatin1String(".html")))
            id.chop(5);
        // On other disks a ".html" ending stays in the id and fails the check on its dot.
        if (isShortId(id))
            share = ShareLink{*disk, ShareLinkKind::ShortLink, id, {}, {}, {}};
    }
    if (share)
        share->code = codeOf(query, *disk);
    return share;
}

std::optional<ShareLink> ParseShareLink(const QString& link)
{
    // Surrounding whitespace from pasting is dropped, and tolerant mode accepts loosely encoded
    // text.
    return ParseShareLink(QUrl(link.trimmed(), QUrl::TolerantMode));
}

QString ShareDiskCaptionOf(const QString& link)
{
    const std::optional<ShareLink> share = ParseShareLink(link);
    // Empty when the text is not a share link of a known disk.
    return share ? ShareDiskCaption(share->disk) : QString();
}

QString ShareDiskWordOf(const QString& link)
{
    const std::optional<ShareLink> share = ParseShareLink(link);
    return share ? ShareDiskWord(share->disk) : QString();
}

} // namespace sarnivo
