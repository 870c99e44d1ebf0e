#pragma once

#include "shares/ShareAnswer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sarnivo {

// Checks the links' shares with the share checker at its usual pace against
// the service at `service`, and waits until every link has been reported.
// Returns each link's verdict; a link that is no share of the service is
// Unsupported.
QHash<QString, ShareVerdict> CheckShareLinks(const QStringList& links, const QUrl& service);

// Where shares are checked: the service address Config.ini in the current
// directory gives, else the service's own.
QUrl ConfiguredShareService();

} // namespace sarnivo
