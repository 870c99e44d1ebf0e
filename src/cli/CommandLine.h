#pragma once

#include "RowPrinter.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class QTextStream;

namespace sarnivo {

// Exit statuses, as the tool's --help tells them.
inline constexpr int kIoErrorStatus = 1; // a file not read, or standard output not written
inline constexpr int kUsageStatus = 2;
inline constexpr int kSearchFailedStatus = 3;  // no page answered, or none was understood
inline constexpr int kSearchBlockedStatus = 4; // the engines answered with their check for a human
inline constexpr int kCheckNotOkStatus = 5;    // a source checked was not ok

// Writes a message to `errors` after the tool's name, one line, escaped as
// EscapeField escapes a field: messages carry names, addresses, rules and
// reasons from rule files, pages and servers, and none of them may drive
// the terminal.
void Complain(QTextStream& errors, const QString& message);
// The same on standard error.
void Complain(const QString& message);

namespace cli {

// One command of the tool.
struct Command
{
    const char* name;
    // Its arguments as one line: a usage error prints it after
    // "usage: sarnivo-cli ", the command's --help after "Usage: sarnivo-cli ".
    const char* usage;
    // What the tool's --help says of it (and the command's own --help,
    // before its options): its forms, then what it does, indented.
    const char* help;
    // Adds the command's options and arguments beside --help.
    void (*declare)(QCommandLineParser& parser);
    // Runs it once the arguments are read; returns the exit status.
    int (*run)(const QCommandLineParser& parser, QTextStream& out);
};

// Runs the command that `arguments` (the program's, without its name)
// name, or prints the tool's --help, a command's --help or one line of
// usage (status kUsageStatus).
int RunCommandLine(std::span<const Command* const> commands, const QStringList& arguments,
                   QTextStream& out);

// A usage error of the command: its usage line on standard error.
int UsageError(const Command& command);

// The options commands share.
// --format FORMAT: text, json, or csv too where `csv`.
QCommandLineOption FormatOption(bool csv);
// --engine ID, --source NAME, --keyword K.
QCommandLineOption EngineOption(const QString& description);
QCommandLineOption SourceOption(const QString& description);
QCommandLineOption KeywordOption(const QString& description);

// The form --format names, the last one given counting (text without it);
// nullopt when one of them is no form of the command.
std::optional<RowFormat> FormatOf(const QCommandLineParser& parser, bool csv);
// The value of an option that may be given once (isSet tells whether it
// was): nullopt when it is given twice.
std::optional<QString> SingleValue(const QCommandLineParser& parser, const QString& name);

} // namespace cli

} // namespace sarnivo
