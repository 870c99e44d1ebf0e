// sarnivo-cli: the search core from a terminal.
#include "RowPrinter.h"
#include "SearchCommand.h"

#include "extract/PageText.h"
#include "extract/ResultParsers.h"
#include "results/ResultsTable.h"
#include "search/SourceCatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace sarnivo;

namespace {

const char kUsage[] = "usage: sarnivo-cli sources | address SOURCE KEYWORD"
                      " | search [--format json] SOURCE KEYWORD"
                      " | parse [--format json] site|magnet [FILE] | --help\n";

const char kHelp[] =
    "sarnivo-cli - search the Sarnivo sources from a terminal\n"
    "\n"
    "  sarnivo-cli sources\n"
    "      List the twenty sources: index, caption, kind (site or magnet), domain.\n"
    "  sarnivo-cli address SOURCE KEYWORD\n"
    "      Print the address requested for SOURCE (a caption or an index) and KEYWORD.\n"
    "  sarnivo-cli parse [--format json] site|magnet [FILE]\n"
    "      Read a saved page from FILE (or standard input when FILE is missing or -),\n"
    "      decode it as the page loader does (its charset, else UTF-8; its body only;\n"
    "      pages over 16 MiB cut to their first 16 MiB), parse it as a web search\n"
    "      result page (site) or a magnet list page (magnet) the way the window does,\n"
    "      and print the rows the results table then shows,\n"
    "      one per line: number, title and link, separated by tabs. Inside a field a\n"
    "      tab, newline, carriage return and backslash are written \\t, \\n, \\r, \\\\.\n"
    "      --format json prints one JSON object instead:\n"
    "        {\"count\": <titles appended>, \"rows\": [{\"row\": 1, \"number\": \"1\",\n"
    "         \"title\": \"...\", \"link\": \"...\"}, ...], \"found\": \"<found count text>\",\n"
    "         \"elapsed\": \"<elapsed time text>\"}\n"
    "      --format text (the default) is the tab form.\n"
    "  sarnivo-cli search [--format json] SOURCE KEYWORD\n"
    "      Load the address of SOURCE and KEYWORD the way the window does (redirects,\n"
    "      cookies, the desktop's proxy settings, http_proxy and https_proxy included)\n"
    "      and print the rows of the page as parse prints them. When the page does not\n"
    "      load, its reason goes to standard error and the exit status is 3. When the\n"
    "      search engine answers with its verification page, the window's message and\n"
    "      the search address (open it in a browser to pass the check) go to standard\n"
    "      error and the exit status is 4.\n"
    "\n"
    "Exit status: 0 success, 1 a file that cannot be read, 2 bad usage (an unknown\n"
    "command, source, kind or format, or a missing argument; one line of usage goes\n"
    "to standard error).\n";

int usageError()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A source named by its caption or its index; -1 when there is none.
int findSource(const QString& name)
{
    const auto& catalogue = SourceCatalogue();
    for (int i = 0; i < catalogue.size(); ++i) {
        if (catalogue.at(i).caption == name)
            return i;
    }
    bool ok = false;
    const int index = name.toInt(&ok);
    return ok && index >= 0 && index < catalogue.size() ? index : -1;
}

// Takes "--format F" or "--format=F" out of the arguments. False when the
// option has no value or an unknown one.
bool takeFormatOption(QStringList& args, RowFormat& format)
{
    const QString option = QStringLiteral("--format");
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString value;
        if (args.at(i) == option) {
            if (i + 1 >= args.size())
                return false;
            value = args.at(i + 1);
            args.remove(i, 2);
        } else if (args.at(i).startsWith(option + QLatin1Char('='))) {
            value = args.at(i).mid(option.size() + 1);
            args.remove(i);
        } else {
            continue;
        }
        if (value == QLatin1String("json"))
            format = RowFormat::Json;
        else if (value == QLatin1String("text"))
            format = RowFormat::Text;
        else
            return false;
        --i;
    }
    return true;
}

// The whole file, or standard input for "-". False with the reason on failure.
bool readPage(const QString& fileName, QByteArray& bytes, QString& reason)
{
    QFile file;
    bool opened = false;
    if (fileName == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(fileName);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (opened) {
        bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    reason = file.errorString();
    return false;
}

int listSources(QStringList args, QTextStream& out)
{
    if (!args.isEmpty())
        return usageError();
    const auto& catalogue = SourceCatalogue();
    for (int i = 0; i < catalogue.size(); ++i) {
        const SearchSource& s = catalogue.at(i);
        out << i << '\t' << s.caption << '\t'
            << (s.kind == SourceKind::MagnetSearch ? "magnet" : "site") << '\t' << s.domain
            << '\n';
    }
    return 0;
}

QString addressFor(const SearchSource& source, const QString& keyword)
{
    return source.kind == SourceKind::MagnetSearch ? MagnetSearchAddress(keyword)
                                                   : SiteSearchAddress(keyword, source.domain);
}

int printAddress(QStringList args, QTextStream& out)
{
    if (args.size() != 2)
        return usageError();
    const int index = findSource(args.at(0));
    const QString keyword = SearchKeyword(args.at(1));
    if (index < 0 || keyword.isEmpty())
        return usageError();
    QString address = addressFor(SourceCatalogue().at(index), keyword);
    address.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    out << address << '\n';
    return 0;
}

int parsePage(QStringList args, QTextStream& out)
{
    RowFormat format = RowFormat::Text;
    if (!takeFormatOption(args, format) || args.isEmpty() || args.size() > 2)
        return usageError();
    const QString kind = args.at(0);
    const bool magnet = kind == QLatin1String("magnet");
    if (!magnet && kind != QLatin1String("site"))
        return usageError();
    const QString fileName = args.size() > 1 ? args.at(1) : QStringLiteral("-");

    QString body;
    {
        QByteArray bytes;
        QString reason;
        if (!readPage(fileName, bytes, reason)) {
            const QString name = fileName == QLatin1String("-")
                                     ? QStringLiteral("standard input")
                                     : fileName;
            QTextStream(stderr) << "sarnivo-cli: " << name << ": " << reason << '\n';
            return 1;
        }
        // A saved page does not change between the two passes: decode it
        // once and let go of the bytes, which keeps a 16 MiB page's peak
        // memory down.
        body = PageBodyText(bytes);
    }

    ResultsTable table;
    table.InitResultsTable();
    const BodyTextReader readBody = [&body] { return body; };
    const int count = magnet ? ParseMagnetResults(table, readBody)
                             : ParseSitePage(table, readBody);
    PrintRows(out, table, count, format);
    return 0;
}

int searchSource(QStringList args, QTextStream& out)
{
    RowFormat format = RowFormat::Text;
    if (!takeFormatOption(args, format) || args.size() != 2)
        return usageError();
    const int index = findSource(args.at(0));
    if (index < 0 || SearchKeyword(args.at(1)).isEmpty())
        return usageError();
    QTextStream errors(stderr);
    return RunSearch(SourceCatalogue().at(index), args.at(1), format, out, errors);
}

struct Command
{
    const char* name;
    int (*run)(QStringList args, QTextStream& out);
};

// Every subcommand; each checks its own arguments.
const Command kCommands[] = {
    {"sources", listSources},
    {"address", printAddress},
    {"parse", parsePage},
    {"search", searchSource},
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);

    if (args.isEmpty())
        return usageError();
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (command == QLatin1String(c.name))
            return c.run(args, out);
    }
    return usageError();
}
