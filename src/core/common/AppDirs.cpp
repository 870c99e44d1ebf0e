/*
 * Builds the program's state, cache and data folder paths: each takes its XDG variable, or a
 * folder under home, and appends "sarnivo".
 */
#include "common/AppDirs.h"

#include <QDir>
#include <QtGlobal>

namespace sarnivo {

namespace {

QString appFolder(const char* variable, const char* underHome)
{
    QString base = qEnvironmentVariable(variable);
    // Relative values are ignored, as the base directory rules ask.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = QDir::homePath();
        // With no usable home, the result is empty rather than a path relative to the working
        // directory.
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return QString();
        base = home + QLatin1Char('/') + QLatin1String(underHome);
    }
    // cleanPath folds repeated slashes, so a base of "/tmp/x/" gives "/tmp/x/sarnivo".
    return QDir::cleanPath(base + QLatin1String("/sarnivo"));
}

} // namespace

QString StateFolder()
{
    return appFolder("XDG_STATE_HOME", ".local/state");
}

QString CacheFolder()
{
    return appFolder("XDG_CACHE_HOME", ".cache");
}

QString DataFolder()
{
    return appFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace sarnivo
