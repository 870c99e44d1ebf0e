#include "LinkOpener.h"

#include "common/Keyword.h"

#include <QDesktopServices>

namespace sarnivo {

QUrl OpenableLinkUrl(const QString& linkText)
{
    // The same trim as the keyword box: blanks and control characters only.
    const QString trimmed = SearchKeyword(linkText);
    if (trimmed.isEmpty())
        return QUrl();
    // Tolerant parsing keeps links as a browser would follow them: raw
    // spaces and non-ASCII characters get encoded rather than rejected.
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return QUrl();
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("magnet"))
        return url;
    return QUrl();
}

LinkOpener DesktopLinkOpener()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

} // namespace sarnivo
