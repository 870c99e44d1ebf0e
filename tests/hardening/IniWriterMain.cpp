// Helper of tst_settingscrash: writes options to Config.ini in the current
// directory in a loop until it is killed or has made `count` writes.
// Write n sets key n % 3 of section Main to "v<n>", for n = first, first+1, ...
// so the file always tells which write was the last one that landed.
// Prints "wrote" once its first write has landed; exits with 2 when a write
// fails.
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const long long first = std::atoll(argv[1]);
    const long long count = std::atoll(argv[2]);
    const QString keys[] = {u"OnTop"_s, u"isDoubleClickOpen"_s, u"Skin"_s};

    for (long long n = first; n < first + count; ++n) {
        if (!sarnivo::IniFile(sarnivo::ConfigFilePath())
                 .setValue(u"Main"_s, keys[n % 3], u"v"_s + QString::number(n)))
            return 2;
        if (n == first) {
            std::fputs("wrote\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
