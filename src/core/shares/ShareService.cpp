/*
 * Keeps an optional address per disk for share checks and builds request URLs against it or the
 * disk's built-in base. ShareServiceAddress fills the addresses from the settings' [Shares]
 * section, moveTo drops anything that is not http or https with a host, and url and serviceKey
 * both read the address back through movedTo.
 */
#include "ShareService.h"

#include "settings/IniFile.h"

namespace sarnivo {

namespace {

bool isServiceAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::size_t indexOf(ShareDisk disk)
{
    // m_moved is indexed by the enum's underlying value, which fits only while the enumerators
    // keep their default numbering from 0 below kShareDisks.size().
    return static_cast<std::size_t>(disk);
}

} // namespace

QUrl ShareServices::movedTo(ShareDisk disk) const
{
    return m_moved[indexOf(disk)];
}

void ShareServices::moveTo(ShareDisk disk, const QUrl& address)
{
    m_moved[indexOf(disk)] = isServiceAddress(address) ? address : QUrl();
}

QString ShareServices::serviceKey(ShareDisk disk) const
{
    const QUrl moved = movedTo(disk);
    if (moved.isEmpty())
        return ShareDiskWord(disk);
    return ShareDiskWord(disk) + QLatin1Char('@') + moved.toString(QUrl::FullyEncoded);
}

QUrl ShareServices::url(ShareDisk disk, const char* ownBase, const QString& path,
                        const QUrlQuery& query) const
{
    const QUrl moved = movedTo(disk);
    QUrl url = moved.isEmpty() ? QUrl(QString::fromLatin1(ownBase)) : moved;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setFragment({});
    url.setPath(prefix + path);
    url.setQuery(query);
    return url;
}

ShareServices ShareServiceAddress(const QString& configPath)
{
    ShareServices services;
    for (const ShareDisk disk : kShareDisks) {
        const QString value =
            IniFile(configPath).value(QStringLiteral("Shares"), ShareDiskWord(disk), {});
        services.moveTo(disk, QUrl(value.trimmed(), QUrl::StrictMode));
    }
    return services;
}

QUrlQuery StrictQuery(std::initializer_list<std::pair<const char*, QString>> items)
{
    QString text;
    for (const auto& [name, value] : items) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += QLatin1String(name) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    QUrlQuery query;
    query.setQuery(text);
    return query;
}

} // namespace sarnivo
