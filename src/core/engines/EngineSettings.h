#pragma once

#include "engines/Engine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace sarnivo {

// An engine as the settings make it: where it is asked.
struct ConfiguredEngine
{
    Engine engine;
    QUrl baseAddress; // the engine's own, or the one the settings give

    friend bool operator==(const ConfiguredEngine&, const ConfiguredEngine&) = default;
};

// The engines to try, in order, out of `known` (every engine there is, in
// the default order), as section [Engines] of the settings file at `iniPath`
// gives them:
// - Order=<id>,<id>,... lists the engines tried, in that order; ids not known
//   and repeated ones are dropped, and a list left empty gives the default
//   order (every known engine).
// - <id>=<address> moves that engine to another server: an http or https
//   address of scheme, host and an optional port. Anything else is ignored
//   and the engine's own address used.
QList<ConfiguredEngine> ReadEngineSettings(const QString& iniPath, const QList<Engine>& known);

// Every engine of `known` in its order at its own address: the engines tried
// when the settings name none.
QList<ConfiguredEngine> DefaultEngines(const QList<Engine>& known);

// The engine of that id (exact, lower case) in `engines`, else a null one.
Engine FindEngine(const QList<Engine>& engines, QStringView id);

// Writes the order of `ids` as Order=<id>,<id>,... in section [Engines] of
// the settings file at `iniPath`, keeping everything else in the file. False
// when the file could not be written.
bool WriteEngineOrder(const QString& iniPath, const QStringList& ids);

// The section and the key of the order, for whoever writes them.
QString EngineSettingsSection();
QString EngineOrderKey();

} // namespace sarnivo
