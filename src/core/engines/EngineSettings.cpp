/*
 * Reads section [Engines] of a settings file into the engines to try, in order, each with the
 * address to ask it at, and writes the order back. ReadEngineSettings first takes the Order value
 * through orderOf, then reads each engine's own key and keeps it only when baseAddressOf accepts
 * it as a bare http or https origin.
 */
#include "EngineSettings.h"

#include "settings/IniFile.h"

namespace sarnivo {

namespace {

// The base address an engine setting's value names, else empty. A path, a
// query or a user name would be dropped silently by the requests, so a value
// holding one is not taken for an address.
QUrl baseAddressOf(const QString& value)
{
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")
        || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || (!url.path().isEmpty() && url.path() != u"/"))
        return QUrl();
    // Rebuilt from scheme, host and port alone, so a trailing "/" is dropped; port() is -1 when
    // none was given, which leaves the port unset.
    QUrl base;
    base.setScheme(url.scheme());
    base.setHost(url.host());
    base.setPort(url.port());
    return base;
}

QList<Engine> orderOf(const QString& text, const QList<Engine>& known)
{
    QList<Engine> order;
    QStringList ids;
    for (const QString& part : text.split(u',')) {
        // Each part is trimmed and lower-cased, so " Bing" matches id "bing", because FindEngine
        // compares ids exactly.
        const Engine engine = FindEngine(known, part.trimmed().toLower());
        if (!engine.isNull() && !ids.contains(engine.id())) {
            order.append(engine);
            ids.append(engine.id());
        }
    }
    // An Order that is absent, empty or names no known id gives every known engine in the default
    // order.
    return order.isEmpty() ? known : order;
}

} // namespace

Engine FindEngine(const QList<Engine>& engines, QStringView id)
{
    for (const Engine& engine : engines) {
        if (!engine.isNull() && engine.id() == id)
            return engine;
    }
    return Engine();
}

QList<ConfiguredEngine> DefaultEngines(const QList<Engine>& known)
{
    QList<ConfiguredEngine> engines;
    for (const Engine& engine : known)
        engines.append({engine, engine.baseAddress()});
    return engines;
}

bool WriteEngineOrder(const QString& iniPath, const QStringList& ids)
{
    return IniFile(iniPath).setValue(EngineSettingsSection(), EngineOrderKey(), ids.join(u','));
}

QString EngineSettingsSection()
{
    return QStringLiteral("Engines");
}

QString EngineOrderKey()
{
    return QStringLiteral("Order");
}

QList<ConfiguredEngine> ReadEngineSettings(const QString& iniPath, const QList<Engine>& known)
{
    const QString section = EngineSettingsSection();
    QList<ConfiguredEngine> engines;
    for (const Engine& engine :
         orderOf(IniFile(iniPath).value(section, EngineOrderKey(), QString()), known)) {
        const QUrl configured =
            baseAddressOf(IniFile(iniPath).value(section, engine.id(), QString()));
        // An empty url means the key is missing or was refused, so the engine's own address is
        // used.
        engines.append({engine, configured.isEmpty() ? engine.baseAddress() : configured});
    }
    return engines;
}

} // namespace sarnivo
