#include "CliRunner.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SARNIVO_CLI_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SARNIVO_CLI_UNDER_ASAN 1
#endif

namespace sarnivo::test {

namespace {

const QString kGnuTime = QStringLiteral("/usr/bin/time");

} // namespace

bool PeakMemoryMeasurable()
{
#ifdef SARNIVO_CLI_UNDER_ASAN
    return false;
#else
    return QFile::exists(kGnuTime);
#endif
}

CliRun RunCli(const QStringList& arguments, const CliOptions& options)
{
    QProcess process;
    QProcessEnvironment environment = options.environment;
    QTemporaryDir freshState;
    environment.insert(QStringLiteral("XDG_STATE_HOME"),
                       options.stateFolder.isEmpty() ? freshState.path() : options.stateFolder);
    process.setProcessEnvironment(environment);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    if (!options.inputFile.isEmpty())
        process.setStandardInputFile(options.inputFile);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile);

    rlim_t addressSpace = 0;
#ifndef SARNIVO_CLI_UNDER_ASAN
    addressSpace = rlim_t(qMax<qint64>(0, options.addressSpaceLimit));
#endif
    const bool closedPipe = options.outputPipeClosed;
    // Runs in the child between fork and exec, after its channels are set
    // up: only calls that are safe there.
    process.setChildProcessModifier([addressSpace, closedPipe] {
        if (addressSpace > 0) {
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (closedPipe) {
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], STDOUT_FILENO);
                ::close(ends[1]);
            }
            std::signal(SIGPIPE, SIG_DFL);
        }
    });

    const QString timeReport = freshState.filePath(QStringLiteral("time-report"));
    QStringList command;
    if (options.measurePeakMemory)
        command << kGnuTime << QStringLiteral("-v") << QStringLiteral("-o") << timeReport;
    command << options.wrapper << QStringLiteral(SARNIVO_CLI_PATH) << arguments;
    const QString program = command.takeFirst();

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(program, command);
    if (!process.waitForStarted(30'000))
        return {};
    if (options.inputFile.isEmpty()) {
        process.write(options.input);
        process.closeWriteChannel();
    }
    timeout.start(options.timeoutMs);
    loop.exec();

    CliRun run;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10'000);
    } else {
        run.finished = true;
        run.crashed = process.exitStatus() != QProcess::NormalExit;
        run.exitCode = run.crashed ? -1 : process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (options.measurePeakMemory) {
        QFile report(timeReport);
        const QString text =
            report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()) : QString();
        const auto peak =
            QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"))
                .match(text);
        if (peak.hasMatch())
            run.peakMemoryKiB = peak.captured(1).toLongLong();
    }
    return run;
}

CliRun RunCli(const QStringList& arguments, const QByteArray& input)
{
    CliOptions options;
    options.input = input;
    return RunCli(arguments, options);
}

QProcessEnvironment DirectEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QProcessEnvironment ProxyEnvironment(const QUrl& proxy)
{
    QProcessEnvironment environment = DirectEnvironment();
    const QString address = proxy.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
    environment.insert(QStringLiteral("http_proxy"), address);
    environment.insert(QStringLiteral("https_proxy"), address);
    return environment;
}

} // namespace sarnivo::test
