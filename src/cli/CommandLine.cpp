/*
 * Dispatches the sarnivo-cli command line. RunCommandLine takes the first argument as the command
 * name and answers the tool's own --help. Otherwise it finds the matching Command, lets it declare
 * its options on a fresh QCommandLineParser, and runs it with the parsed result. Help texts are
 * assembled from each command's usage and help strings. Usage errors print one usage line to
 * standard error and return kUsageStatus. The remaining functions build the options the commands
 * share and read their values, and Complain writes an escaped message to standard error.
 */
#include "CommandLine.h"

#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace sarnivo {

void Complain(QTextStream& errors, const QString& message)
{
    // The message passes through EscapeField, as output fields do, and is flushed at once.
    errors << "sarnivo-cli: " << EscapeField(message) << '\n';
    errors.flush();
}

void Complain(const QString& message)
{
    QTextStream errors(stderr);
    Complain(errors, message);
}

namespace cli {

namespace {

const char kHelpStart[] =
    "sarnivo-cli - search the Sarnivo sources from a terminal\n"
    "\n"
    "  sarnivo-cli COMMAND --help\n"
    "      Tell of one command and its options. Options go anywhere after the\n"
    "      command, as --name VALUE or --name=VALUE; an argument that begins with\n"
    "      '-' (a keyword, say) goes after --, which ends the options. A file\n"
    "      named - is standard input.\n";

const char kHelpEnd[] =
    "\n"
    "Exit status: 0 success; 1 a file that cannot be read, or standard output that\n"
    "cannot be written (a full disk, a closed pipe), with the reason on standard\n"
    "error, also when the command failed otherwise; 2 bad usage (an unknown command,\n"
    "option, source, kind or format, or a missing argument; a line of usage goes to\n"
    "standard error); 3 as search and parse say; 4 as search and parse --engine say;\n"
    "5 as check says. check-link exits 0 when every URL was reported, whatever its state.\n";

QCommandLineOption helpOption()
{
    return QCommandLineOption({u"h"_s, u"help"_s}, u"Tell of this command and its options."_s);
}

// One line naming every command, for a usage error outside any command.
QString toolUsage(std::span<const Command* const> commands)
{
    QStringList forms;
    for (const Command* command : commands)
        forms.append(QString::fromUtf8(command->usage));
    forms.append(u"COMMAND --help"_s);
    forms.append(u"--help"_s);
    return u"usage: sarnivo-cli "_s + forms.join(u" | "_s);
}

QString toolHelp(std::span<const Command* const> commands)
{
    QString help = QString::fromUtf8(kHelpStart);
    for (const Command* command : commands)
        help += QString::fromUtf8(command->help);
    return help + QString::fromUtf8(kHelpEnd);
}

// The command's own --help: its usage, what the tool's --help says of it,
// then its options and arguments as QCommandLineParser lists them.
QString commandHelp(const Command& command, const QCommandLineParser& parser)
{
    // The parser's text starts with its own usage line, which names the
    // program by the path it was started with; the options follow.
    const QString parserHelp = parser.helpText();
    const qsizetype options = parserHelp.indexOf(u"\nOptions:"_s);
    // Only the text from the newline before "Options:" on is appended, so the command's own usage
    // line takes the place of the parser's.
    return u"Usage: sarnivo-cli "_s + QString::fromUtf8(command.usage) + u"\n\n"_s
           + QString::fromUtf8(command.help) + parserHelp.mid(options);
}

} // namespace

int UsageError(const Command& command)
{
    // The stream is a temporary; its destructor flushes the line before the status is returned.
    QTextStream(stderr) << "usage: sarnivo-cli " << command.usage << '\n';
    return kUsageStatus;
}

int RunCommandLine(std::span<const Command* const> commands, const QStringList& arguments,
                   QTextStream& out)
{
    if (arguments.isEmpty()) {
        // With no arguments at all, the usage of every command goes to standard error as one line.
        QTextStream(stderr) << toolUsage(commands) << '\n';
        return kUsageStatus;
    }
    const QString name = arguments.first();
    // --help is the tool's only as the first argument; after a command name it belongs to that
    // command's parser.
    if (name == u"--help" || name == u"-h") {
        out << toolHelp(commands);
        return 0;
    }
    for (const Command* command : commands) {
        if (name != QLatin1String(command->name))
            continue;
        // A fresh parser for each command, so only that command's options are known and any other
        // is a parse error.
        QCommandLineParser parser;
        const QCommandLineOption help = helpOption();
        parser.addOption(help);
        // The command adds its own options and positional arguments after the shared help option.
        command->declare(parser);
        // The parser takes the program's name first; the command stands there.
        if (!parser.parse(arguments))
            return UsageError(*command);
        // Help is looked at only after a successful parse, so --help next to a bad option still
        // gives the usage error.
        if (parser.isSet(help)) {
            out << commandHelp(*command, parser);
            return 0;
        }
        return command->run(parser, out);
    }
    // The name matched no command.
    QTextStream(stderr) << toolUsage(commands) << '\n';
    return kUsageStatus;
}

QCommandLineOption FormatOption(bool csv)
{
    return QCommandLineOption(
        u"format"_s, csv ? u"text (the default), json or csv."_s : u"text (the default) or json."_s,
        u"FORMAT"_s);
}

QCommandLineOption EngineOption(const QString& description)
{
    return QCommandLineOption(u"engine"_s, description, u"ID"_s);
}

QCommandLineOption SourceOption(const QString& description)
{
    return QCommandLineOption(u"source"_s, description, u"NAME"_s);
}

QCommandLineOption KeywordOption(const QString& description)
{
    return QCommandLineOption(u"keyword"_s, description, u"K"_s);
}

std::optional<RowFormat> FormatOf(const QCommandLineParser& parser, bool csv)
{
    // Each --format given is checked in order, and the last one wins. One unknown value, or csv
    // where csv is not allowed, makes the whole result nullopt. With none given, the format is
    // text.
    RowFormat format = RowFormat::Text;
    for (const QString& value : parser.values(u"format"_s)) {
        if (value == u"text")
            format = RowFormat::Text;
        else if (value == u"json")
            format = RowFormat::Json;
        else if (csv && value == u"csv")
            format = RowFormat::Csv;
        else
            return std::nullopt;
    }
    return format;
}

std::optional<QString> SingleValue(const QCommandLineParser& parser, const QString& name)
{
    const QStringList values = parser.values(name);
    // Example: "--source a --source b" gives nullopt, while no --source at all gives the null
    // QString that value(0) returns for an empty list.
    if (values.size() > 1)
        return std::nullopt;
    return values.value(0);
}

} // namespace cli

} // namespace sarnivo
