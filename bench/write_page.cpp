// Writes one of the generated benchmark pages to a file, so the command-line
// tool can be measured on it (peak memory, for instance).
#include "GeneratedPages.h"

#include <QFile>

#include <cstdio>
#include <cstring>

using namespace sarnivo::bench;

// Exit codes: 2 for a wrong argument count or an unknown page name, 1 when the file cannot be
// opened or fully written, and 0 otherwise.
int main(int argc, char** argv)
{
    // 16 × 1024 × 1024 = 16,777,216 bytes, passed to every generator that takes a size; the two
    // hostile pages are built without one.
    constexpr qsizetype kLargePage = 16 * 1024 * 1024;
    if (argc != 3) {
        std::fputs("usage: sarnivo-bench-page "
                   "site|classic|classic-abstracts|dense-titles|magnet|hostile-site|"
                   "hostile-magnet FILE\n",
                   stderr);
        return 2;
    }
    QByteArray page;
    if (std::strcmp(argv[1], "site") == 0)
        page = LargeSearchPage(kLargePage);
    else if (std::strcmp(argv[1], "classic") == 0)
        page = LargeClassicSearchPage(kLargePage);
    else if (std::strcmp(argv[1], "classic-abstracts") == 0)
        page = LargeClassicSearchPage(kLargePage, 200);
    else if (std::strcmp(argv[1], "dense-titles") == 0)
        page = DenseTitlesPage(kLargePage);
    else if (std::strcmp(argv[1], "magnet") == 0)
        page = LargeMagnetPage(kLargePage);
    else if (std::strcmp(argv[1], "hostile-site") == 0)
        page = HostileSearchPage();
    else if (std::strcmp(argv[1], "hostile-magnet") == 0)
        page = HostileMagnetPage();
    else
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    // A short write also fails: write returns the bytes written (or -1), and anything other than
    // the page's full size prints the file's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
        std::fprintf(stderr, "sarnivo-bench-page: %s: %s\n", argv[2],
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
