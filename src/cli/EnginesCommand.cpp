/*
 * Implements the engines command, which prints one tab-separated line per engine in the order
 * ConfiguredEngines returns: id, caption, base address and rest state. EngineRest says until when
 * a blocked engine rests. Fields from the configuration go through EscapeField so none can drive
 * the terminal, while the state text is built here and written as it is.
 */
#include "Commands.h"
#include "Rules.h"

#include "search/EngineRest.h"

#include <QDateTime>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli engines\n"
    "      List the search engines in the order they are tried: id, caption, base\n"
    "      address and state, separated by tabs. The state is \"ok\", or \"resting until\n"
    "      YYYY-MM-DD HH:MM\" (local time) for an engine that answered with its check\n"
    "      for a human: searches skip it until then (10 minutes after the first block,\n"
    "      twice as long after each further one, at most a day; an answer ends it). The\n"
    "      rest is kept in $XDG_STATE_HOME/sarnivo/engines.ini (~/.local/state/...),\n"
    "      which the window shares. Config.ini in the current directory sets the\n"
    "      engines in section [Engines]: Order=<id>,<id>,... lists the engines tried and\n"
    "      their order (unknown ids are ignored), <id>=<address> asks that engine at\n"
    "      another http or https address of scheme, host and port (other values are\n"
    "      ignored). Without the file, every engine in its default order at its own\n"
    "      address.\n";

// The command has no options beyond --help.
void declare(QCommandLineParser&) {}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    // The command takes no arguments, so any positional argument is a usage error.
    if (!parser.positionalArguments().isEmpty())
        return UsageError(kEnginesCommand);
    const EngineRest rest;
    for (const ConfiguredEngine& configured : ConfiguredEngines()) {
        // An invalid time means the engine is not resting; a valid one is shown in local time, to
        // the minute.
        const QDateTime until = rest.restsUntil(configured.engine.id());
        const QString state =
            until.isValid()
                ? u"resting until "_s + until.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s)
                : u"ok"_s;
        out << EscapeField(configured.engine.id()) << '\t'
            << EscapeField(configured.engine.caption()) << '\t'
            << EscapeField(configured.baseAddress.toString()) << '\t' << state << '\n';
    }
    // The status is 0 even when every engine is resting.
    return 0;
}

} // namespace

const Command kEnginesCommand{"engines", "engines", kHelp, declare, run};

} // namespace sarnivo::cli
