/*
 * Keeps in one place the hosts the program talks to and the list of sources, built once on first
 * use and shared by reference. Callers tell sources apart by caption: the magnet check and the
 * domain lookup both compare captions exactly. The two address builders percent-encode the
 * keyword, then join it with a host and a fixed path or query.
 */
#include "SourceCatalogue.h"

#include <QUrl>

namespace sarnivo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Every host the program talks to, in one place.
const QString kWebSearchHost = QStringLiteral("www.baidu.com");
const QString kMagnetSiteHost = QStringLiteral("www.cilimao.info");
const QString kVerificationHost = QStringLiteral("wappass.baidu.com");

QList<SearchSource> buildCatalogue()
{
    // Every entry this lambda makes is a site source; the magnet entry alone is written out in
    // full, with an empty domain.
    const auto site = [](const char16_t* caption, const char16_t* domain) {
        return SearchSource{QString::fromUtf16(caption), SourceKind::SiteSearch,
                            QString::fromUtf16(domain)};
    };
    // The magnet caption below must equal MagnetCaption() character for character, or
    // IsMagnetCaption never recognises the entry.
    return {
        site(u"百度网盘", u"pan.baidu.com"),
        site(u"华为网盘", u"dl.vmall.com"),
        SearchSource{QString::fromUtf16(u"电影磁力下载"), SourceKind::MagnetSearch, QString()},
        site(u"电影天堂", u"dytt8.net"),
        site(u"115网盘", u"115.com"),
        site(u"一木禾网盘", u"yimuhe.com"),
        site(u"威盘网盘", u"vdisk.cn"),
        site(u"金山快盘", u"kuaipan.cn"),
        site(u"城通网盘", u"ctdisk.com"),
        site(u"可乐网盘", u"colafile.com"),
        site(u"华军软件", u"onlinedown.net"),
        site(u"天空软件", u"skycn.com"),
        site(u"非凡软件", u"crsky.com"),
        site(u"ZOL软件", u"xiazai.zol.com.cn"),
        site(u"电脑之家", u"download.pchome.net"),
        site(u"驱动之家", u"drivers.mydrivers.com"),
        site(u"系统之家", u"xitongzhijia.net"),
        site(u"安卓网", u"hiapk.com"),
        site(u"机锋网", u"apk.gfan.com"),
        site(u"应用汇", u"appchina.com"),
    };
}

} // namespace

QString WebSearchHost()
{
    return kWebSearchHost;
}

QString MagnetSiteHost()
{
    return kMagnetSiteHost;
}

QString VerificationHost()
{
    return kVerificationHost;
}

QString MagnetCaption()
{
    return QStringLiteral("电影磁力下载");
}

const QList<SearchSource>& SourceCatalogue()
{
    // Built on the first call only; later calls return the same list, so the references they hand
    // out stay valid.
    static const QList<SearchSource> catalogue = buildCatalogue();
    return catalogue;
}

bool IsMagnetCaption(const QString& caption)
{
    return caption == MagnetCaption();
}

QString SiteDomainOf(const QString& caption)
{
    // Linear scan in catalogue order. Only site entries can match, so the magnet caption or an
    // unknown one gives an empty domain.
    for (const SearchSource& source : SourceCatalogue()) {
        if (source.kind == SourceKind::SiteSearch && source.caption == caption)
            return source.domain;
    }
    return QString();
}

// Encodes as UTF-8, then percent-encodes every byte outside the unreserved characters: "a b/c"
// becomes "a%20b%2Fc".
QString EncodeAddressKeyword(const QString& keyword)
{
    // Lone surrogates become U+FFFD in the UTF-8 conversion, as on the wire.
    return QString::fromLatin1(QUrl::toPercentEncoding(keyword));
}

QString SiteSearchAddress(const QString& keyword, const QString& domain)
{
    return QStringLiteral("http://") + kWebSearchHost + QStringLiteral("/s?word=")
           + EncodeAddressKeyword(keyword) + kCrLf + QStringLiteral("+site:") + domain
           + QStringLiteral("&rn=100&lm=0&ct=0") + kCrLf;
}

// Encoding keeps the keyword one path segment: a '/' typed in it cannot add a level to the path.
QString MagnetSearchAddress(const QString& keyword)
{
    return QStringLiteral("http://") + kMagnetSiteHost + QStringLiteral("/list/")
           + EncodeAddressKeyword(keyword) + QStringLiteral("/1") + kCrLf;
}

} // namespace sarnivo
