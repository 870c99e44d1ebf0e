#pragma once

#include <QString>

namespace sarnivo {

// The settings store: Config.ini in the current directory, found anew on
// every call. No call fails loudly: a missing file, section or key gives the
// default; a file that cannot be read gives "" or -1, one that cannot be
// written false. The file format is described in IniFile.h.

// The current directory, read at this call, + "/" + "Config.ini"; empty when
// the process has no current directory (it was deleted).
QString ConfigFilePath();

QString ReadIniStr(const QString& section, const QString& key, const QString& defaultValue);

// The key's text by the integer text rule (IntegerText.h); the default when
// it is missing, empty or no integer.
int ReadIniInt(const QString& section, const QString& key, int defaultValue);

bool WriteIniStr(const QString& section, const QString& key, const QString& value);

} // namespace sarnivo
