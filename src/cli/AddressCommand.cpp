/*
 * Implements the address command. It takes exactly two positional arguments, resolves the first to
 * a source index through FindSource, and prints FirstAddress for that source and the keyword,
 * fully percent-encoded, on one line. An unknown source, a wrong argument count or an empty
 * address ends in the command's usage error.
 */
#include "Commands.h"
#include "Rules.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli address SOURCE KEYWORD\n"
    "      Print the address requested for SOURCE (a caption or an index) and KEYWORD,\n"
    "      percent-encoded: a site source's at the first engine of engines, a list\n"
    "      source's at its own address.\n";

void declare(QCommandLineParser& parser)
{
    parser.addPositionalArgument(u"SOURCE"_s, u"A source's caption or index (see sources)."_s);
    parser.addPositionalArgument(u"KEYWORD"_s, u"What the search asks for."_s);
}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2)
        return UsageError(kAddressCommand);
    const int index = FindSource(arguments.at(0));
    // An index below zero skips FirstAddress; the empty QUrl then takes the usage-error path
    // below.
    const QUrl address = index < 0 ? QUrl() : FirstAddress(Sources().at(index), arguments.at(1));
    if (address.isEmpty())
        return UsageError(kAddressCommand);
    out << address.toString(QUrl::FullyEncoded) << '\n';
    return 0;
}

} // namespace

const Command kAddressCommand{"address", "address SOURCE KEYWORD", kHelp, declare, run};

} // namespace sarnivo::cli
