// sarnivo-cli: the search core from a terminal.
#include "search/SourceCatalogue.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace sarnivo;

namespace {

const char kUsage[] = "usage: sarnivo-cli sources | address SOURCE KEYWORD | --help\n";

const char kHelp[] =
    "sarnivo-cli - search the Sarnivo sources from a terminal\n"
    "\n"
    "  sarnivo-cli sources\n"
    "      List the twenty sources: index, caption, kind (site or magnet), domain.\n"
    "  sarnivo-cli address SOURCE KEYWORD\n"
    "      Print the address requested for SOURCE (a caption or an index) and KEYWORD.\n"
    "\n"
    "Exit status: 0 success, 2 bad usage.\n";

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

int listSources(QTextStream& out)
{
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
    if (command == QLatin1String("sources") && args.isEmpty())
        return listSources(out);
    if (command == QLatin1String("address") && args.size() == 2) {
        const int index = findSource(args.at(0));
        const QString keyword = SearchKeyword(args.at(1));
        if (index < 0 || keyword.isEmpty())
            return usageError();
        QString address = addressFor(SourceCatalogue().at(index), keyword);
        address.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        out << address << '\n';
        return 0;
    }
    return usageError();
}
