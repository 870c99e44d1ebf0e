/*
 * Lists the loaded sources, one tab-separated line each: index, caption, kind, and the addresses
 * joined by spaces. Returns 0; any positional argument is a usage error.
 */
#include "Commands.h"
#include "Rules.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli sources\n"
    "      List the sources: index, caption, kind (site or list) and where it is found\n"
    "      (a site's domain; a list source's address and mirrors, separated by spaces),\n"
    "      separated by tabs. The twenty built-in sources come first, each replaced\n"
    "      where sources.json in the current directory gives one of that caption, then\n"
    "      the sources the file adds. Every command reads the file at start; what is\n"
    "      wrong with it goes to standard error, one line an entry, and the rest of it\n"
    "      still counts. Engine entries of the file (\"kind\": \"engine\") replace the\n"
    "      rules of the built-in engine of their id, or add an engine.\n";

void declare(QCommandLineParser&) {}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    if (!parser.positionalArguments().isEmpty())
        return UsageError(kSourcesCommand);
    // The loaded sources, with sources.json's replacements and additions, at the indices
    // FindSource accepts.
    const QList<SearchSource>& sources = Sources();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const SearchSource& source = sources.at(i);
        // Any kind other than ListSearch prints as site.
        const char* kind = source.kind == SourceKind::ListSearch ? "list" : "site";
        // The caption and addresses go through EscapeField, so a tab, newline or control character
        // from sources.json can neither split a line nor reach the terminal raw. The index and
        // kind need no escaping.
        out << i << '\t' << EscapeField(source.caption) << '\t' << kind << '\t'
            << EscapeField(SourceAddresses(source).join(u' ')) << '\n';
    }
    return 0;
}

} // namespace

const Command kSourcesCommand{"sources", "sources", kHelp, declare, run};

} // namespace sarnivo::cli
