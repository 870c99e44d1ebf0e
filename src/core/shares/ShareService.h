#pragma once

#include "shares/ShareAnswer.h"
#include "shares/ShareLink.h"

#include <QString>
#include <QUrl>

namespace sarnivo {

// Where shares are checked unless the settings say otherwise.
QUrl DefaultShareServiceAddress();

// The service's address from the settings file: [Shares] baidu=. A value that
// is not an http or https address with a host is ignored, like a missing one.
QUrl ShareServiceAddress(const QString& configPath);

// The endpoint a check of the link asks: the preferred one where the link
// allows it; a pair link has only its page.
ShareEndpoint ShareCheckEndpoint(const ShareLink& link, ShareEndpoint preferred);

// The address a check of the link asks at the service `base`.
QUrl ShareCheckUrl(const QUrl& base, const ShareLink& link, ShareEndpoint endpoint);

} // namespace sarnivo
