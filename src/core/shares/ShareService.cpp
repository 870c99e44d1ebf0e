#include "ShareService.h"

#include "settings/IniFile.h"

#include <QUrlQuery>

namespace sarnivo {

namespace {

bool isServiceAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QUrl DefaultShareServiceAddress()
{
    return QUrl(QStringLiteral("https://pan.baidu.com"));
}

QUrl ShareServiceAddress(const QString& configPath)
{
    const QString value =
        ReadIniFileStr(configPath, QStringLiteral("Shares"), QStringLiteral("baidu"), {});
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    return isServiceAddress(url) ? url : DefaultShareServiceAddress();
}

ShareEndpoint ShareCheckEndpoint(const ShareLink& link, ShareEndpoint preferred)
{
    return link.kind == ShareLinkKind::PairLink ? ShareEndpoint::SharePage : preferred;
}

QUrl ShareCheckUrl(const QUrl& base, const ShareLink& link, ShareEndpoint endpoint)
{
    QUrl url = base;
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setFragment({});
    QUrlQuery query;
    if (link.kind == ShareLinkKind::PairLink) {
        url.setPath(prefix + QLatin1String("/share/link"));
        query.addQueryItem(QStringLiteral("shareid"), link.shareId);
        query.addQueryItem(QStringLiteral("uk"), link.uk);
    } else if (endpoint == ShareEndpoint::ListApi) {
        url.setPath(prefix + QLatin1String("/share/list"));
        const std::pair<const char*, QString> items[] = {
            {"web", QStringLiteral("1")},
            {"page", QStringLiteral("1")},
            {"num", QStringLiteral("20")},
            {"order", QStringLiteral("time")},
            {"desc", QStringLiteral("1")},
            {"showempty", QStringLiteral("0")},
            {"shorturl", link.id},
            {"root", QStringLiteral("1")},
            {"clienttype", QStringLiteral("0")},
        };
        for (const auto& [name, value] : items)
            query.addQueryItem(QString::fromLatin1(name), value);
    } else {
        url.setPath(prefix + QLatin1String("/s/1") + link.id);
    }
    url.setQuery(query);
    return url;
}

} // namespace sarnivo
