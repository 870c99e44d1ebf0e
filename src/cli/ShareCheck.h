#pragma once

#include "shares/ShareService.h"
#include "shares/ShareVerdict.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace sarnivo {

// Checks the links' shares with the share checker at its usual pace against
// `services`, and waits until every link has been reported. Returns each
// link's verdict; a link that is no share of a disk we check is
// Unsupported. Answers kept by an earlier run (of either program) are used,
// and the new ones kept, in the cache file.
QHash<QString, ShareVerdict> CheckShareLinks(const QStringList& links,
                                             const ShareServices& services);

// Where shares are checked: the services' addresses Config.ini in the
// current directory gives, else the disks' own.
ShareServices ConfiguredShareServices();

} // namespace sarnivo
