#pragma once

// Running sarnivo-cli as a user or a script would, for the tests.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sarnivo::test {

// How one run of the tool ended and what it wrote.
struct CliRun
{
    bool finished = false; // false: it did not end in time and was killed
    bool crashed = false;  // ended by a signal; exitCode is then -1
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // With CliOptions::measurePeakMemory: the tool's maximum resident set
    // size as GNU time reports it, in KiB; -1 when not measured.
    qint64 peakMemoryKiB = -1;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

struct CliOptions
{
    QByteArray input;   // written to standard input, which is then closed
    QString inputFile;  // standard input read from this file instead
    QString outputFile; // standard output written to this file (such as /dev/full)
    // Standard output a pipe whose reader has gone, as after `| head` ended;
    // SIGPIPE as a shell leaves it, so the tool meets it as it would there.
    bool outputPipeClosed = false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory; // where the tool runs (and finds Config.ini); empty: the test's own
    // $XDG_STATE_HOME of the run, where the engines' rest is kept; empty: a
    // fresh folder of the run's own, so that no run rests an engine for another.
    QString stateFolder;
    QStringList wrapper; // a program and its arguments that run the tool (GNU time, say)
    // Runs the tool under /usr/bin/time -v and reads its peak memory (see
    // PeakMemoryMeasurable).
    bool measurePeakMemory = false;
    // > 0: the address space the tool may take, so that a run that would grow
    // without end fails soon instead of taking the machine's memory. Not
    // applied under AddressSanitizer, which reserves terabytes up front.
    qint64 addressSpaceLimit = 0;
    int timeoutMs = 120'000; // the tool is killed after this long
};

// Runs sarnivo-cli with these arguments and waits for it, serving the
// calling thread's event loop meanwhile (and so any test server on it).
CliRun RunCli(const QStringList& arguments, const CliOptions& options = {});
// The same with these bytes on standard input.
CliRun RunCli(const QStringList& arguments, const QByteArray& input);

// Whether a run can measure the tool's peak memory: GNU time is installed
// (Debian package time), and the tool is no AddressSanitizer build, whose
// shadow memory would count too.
bool PeakMemoryMeasurable();

// This process's environment with the proxy variables of every spelling
// removed and http_proxy and https_proxy both set to `proxy`, so that the
// tool's requests go to the test's loopback server and nowhere else.
QProcessEnvironment ProxyEnvironment(const QUrl& proxy);

// This process's environment with the proxy variables of every spelling
// removed, so that the tool reaches loopback servers directly.
QProcessEnvironment DirectEnvironment();

} // namespace sarnivo::test
