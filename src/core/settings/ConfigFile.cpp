#include "ConfigFile.h"

#include <QDir>

namespace sarnivo {

QString ConfigFilePath()
{
    // Without a current directory, "" + "/Config.ini" would name a file at the root.
    const QString directory = QDir::currentPath();
    return directory.isEmpty() ? QString() : directory + QStringLiteral("/Config.ini");
}

} // namespace sarnivo
