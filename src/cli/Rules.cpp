/*
 * Keeps one rule set for the whole process and answers every command's lookups from it: sources by
 * caption or index, engines in Config.ini's order and addresses, and the first address a search
 * would ask for. The set is the built-in one until LoadRules replaces it with what sources.json
 * gives.
 */
#include "Rules.h"

#include "CommandLine.h"

#include "settings/ConfigFile.h"

namespace sarnivo::cli {

namespace {

SourceSet& loaded()
{
    // Built on the first call, so Rules() before LoadRules gives the built-in set.
    static SourceSet rules = BuiltInRules();
    return rules;
}

} // namespace

void LoadRules()
{
    // The set is replaced whole; the file's messages are read from the new set.
    loaded() = LoadSources(SourcesFilePath());
    for (const QString& message : std::as_const(loaded().messages))
        Complain(message);
}

const SourceSet& Rules()
{
    return loaded();
}

const QList<SearchSource>& Sources()
{
    return loaded().sources;
}

int FindSource(const QString& name)
{
    const QList<SearchSource>& sources = Sources();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // A caption match wins: a source captioned "3" is found by that caption even when index 3
        // is another source.
        if (sources.at(i).caption == name)
            return int(i);
    }
    bool ok = false;
    const int index = name.toInt(&ok);
    // Text that is no whole number, or is out of range, gives -1: with 20 sources "20" and "-1"
    // both fail.
    return ok && index >= 0 && index < sources.size() ? index : -1;
}

QList<ConfiguredEngine> ConfiguredEngines()
{
    // Config.ini is read again on each call.
    return ReadEngineSettings(ConfigFilePath(), Rules().engines);
}

QUrl EngineBaseAddress(const Engine& engine)
{
    for (const ConfiguredEngine& configured : ConfiguredEngines()) {
        if (configured.engine.id() == engine.id())
            return configured.baseAddress;
    }
    // An engine the settings do not list keeps its own address.
    return engine.baseAddress();
}

QUrl FirstAddress(const SearchSource& source, const QString& keyword)
{
    const SearchRequest request{source, keyword};
    if (source.kind == SourceKind::ListSearch)
        return Engine(source.list).request(request).url;
    const QList<ConfiguredEngine> engines = ConfiguredEngines();
    // With no engine, a site source has no address, as for a blank keyword.
    if (engines.isEmpty())
        return QUrl();
    return engines.first().engine.request(request, engines.first().baseAddress).url;
}

} // namespace sarnivo::cli
