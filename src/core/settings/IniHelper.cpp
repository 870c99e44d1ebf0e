/*
 * Each call rebuilds the Config.ini path from the directory current at that moment and hands it,
 * with the section and key, to the matching IniFile function, so changing directory between calls
 * changes which file is read or written.
 */
#include "IniHelper.h"

#include "IniFile.h"

#include <QDir>

namespace sarnivo {

QString ConfigFilePath()
{
    // Without a current directory, "" + "/Config.ini" would name a file at the root.
    const QString directory = QDir::currentPath();
    return directory.isEmpty() ? QString() : directory + QStringLiteral("/Config.ini");
}

QString ReadIniStr(const QString& section, const QString& key, const QString& defaultValue)
{
    return ReadIniFileStr(ConfigFilePath(), section, key, defaultValue);
}

int ReadIniInt(const QString& section, const QString& key, int defaultValue)
{
    return ReadIniFileInt(ConfigFilePath(), section, key, defaultValue);
}

bool WriteIniStr(const QString& section, const QString& key, const QString& value)
{
    return WriteIniFileStr(ConfigFilePath(), section, key, value);
}

} // namespace sarnivo
