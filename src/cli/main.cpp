// sarnivo-cli: the search core from a terminal.
#include "Commands.h"
#include "Rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>

#include <unistd.h>

using namespace sarnivo;
using namespace Qt::StringLiterals;

namespace {

// Every command, in the order --help tells of them.
const cli::Command* const kCommands[] = {
    &cli::kSourcesCommand, &cli::kEnginesCommand, &cli::kRulesCommand, &cli::kAddressCommand,
    &cli::kParseCommand,   &cli::kSearchCommand,  &cli::kCheckCommand, &cli::kCheckLinkCommand,
};

} // namespace

int main(int argc, char* argv[])
{
    // A reader that went away then fails the write, which is reported
    // below, instead of ending the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);

    // One buffered stream for everything the commands print; the file under
    // it passes each full buffer straight on and keeps the reason of a
    // failed write.
    QFile standardOutput;
    standardOutput.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream out(&standardOutput);

    cli::LoadRules();
    const int status = cli::RunCommandLine(kCommands, app.arguments().mid(1), out);
    out.flush();
    if (out.status() != QTextStream::Ok) {
        Complain(u"standard output: "_s + standardOutput.errorString());
        return kIoErrorStatus;
    }
    return status;
}
