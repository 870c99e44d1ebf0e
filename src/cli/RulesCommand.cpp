/*
 * Prints the built-in rules as one JSON document and returns 0; any positional argument is a usage
 * error.
 */
#include "Commands.h"

#include "sources/SourcesFile.h"

#include <QTextStream>

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli rules\n"
    "      Print the built-in rules (every engine and source) as one JSON document in\n"
    "      the form of sources.json: copy what you need into that file and edit it.\n";

void declare(QCommandLineParser&) {}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    if (!parser.positionalArguments().isEmpty())
        return UsageError(kRulesCommand);
    // Always the built-in rules, so sources.json does not change this output.
    out << QString::fromUtf8(BuiltInRulesJson());
    return 0;
}

} // namespace

const Command kRulesCommand{"rules", "rules", kHelp, declare, run};

} // namespace sarnivo::cli
