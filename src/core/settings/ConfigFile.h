#pragma once

#include <QString>

namespace sarnivo {

// Where both programs keep their settings: Config.ini in the current
// directory, read at this call; empty when the process has no current
// directory (it was deleted), so that nothing is read or written at the
// root instead. The file format is described in IniFile.h.
QString ConfigFilePath();

} // namespace sarnivo
