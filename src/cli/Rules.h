#pragma once

#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "sources/SourcesFile.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace sarnivo::cli {

// Reads the rules every command uses: the built-in ones with sources.json
// of the working directory applied. What is wrong with the file goes to
// standard error, a line an entry, and the rest of it still counts.
void LoadRules();
// The rules LoadRules read (the built-in ones before it).
const SourceSet& Rules();
const QList<SearchSource>& Sources();

// A source named by its caption or its index; -1 when there is none.
int FindSource(const QString& name);

// The engines in the order tried, at the addresses Config.ini gives.
QList<ConfiguredEngine> ConfiguredEngines();

// Where the settings ask the engine, else its own address.
QUrl EngineBaseAddress(const Engine& engine);

// The first address a search of the source asks for: a site source's at
// the first engine, a list source's at its own address; empty for a blank
// keyword.
QUrl FirstAddress(const SearchSource& source, const QString& keyword);

} // namespace sarnivo::cli
