/*
 * Implements the check command. It turns the named arguments into a list of sources, or takes
 * every source when none is named. It hands them, with the keyword and the configured engines, to
 * a SourceCheck that uses one network manager and an EngineRest. A local event loop runs until the
 * check's finished signal. Each sourceChecked result is written as it comes, as a tab-separated
 * line or as one element of a JSON array, and is folded into whether every source was Ok, which
 * decides between status 0 and kCheckNotOkStatus.
 */
#include "Commands.h"
#include "JsonText.h"
#include "Rules.h"

#include "common/Keyword.h"
#include "search/EngineRest.h"
#include "sources/SourceCheck.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli check [--format json] [--keyword K] [NAME...]\n"
    "      Search each source named (a caption or an index; every source when none is\n"
    "      named) once for K (default 电影) as search would, and print one line per\n"
    "      source as its search ends: caption, who answered (engine id, or a list\n"
    "      source's host[:port]), outcome and milliseconds taken, separated by tabs and\n"
    "      escaped as parse escapes fields. The outcome is \"ok N\" (a page with N rows),\n"
    "      \"empty\" (a page without rows), \"blocked ADDRESS\" (a check for a human\n"
    "      stopped it), \"unreadable REASON\" (a page came that its rules do not\n"
    "      understand, and none answered) or \"failed REASON\" (no page loaded). Engines\n"
    "      at rest are skipped as search skips them. A host is asked one\n"
    "      request at a time and at most four hosts at once, so site sources, which\n"
    "      all go through the engines, are checked one after another.\n"
    "      --format json prints one JSON array, an object a line as each ends:\n"
    "        [{\"name\": \"...\", \"answered_by\": \"...\", \"outcome\": \"ok\",\n"
    "          \"rows\": 3, \"elapsed_ms\": 120, \"reason\": \"\"}, ...]\n"
    "      Exits 0 when every source is ok, 5 otherwise.\n";

void declare(QCommandLineParser& parser)
{
    parser.addOption(FormatOption(false));
    parser.addOption(KeywordOption(u"What each source is searched for (default 电影)."_s));
    parser.addPositionalArgument(u"NAME"_s,
                                 u"A source's caption or index (see sources); every source "
                                 u"when none is named."_s,
                                 u"[NAME...]"_s);
}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    const std::optional<RowFormat> format = FormatOf(parser, false);
    const QStringList keywords = parser.values(u"keyword"_s);
    // --keyword may be repeated; the last one given wins, and with none the default is used.
    const QString keyword = keywords.isEmpty() ? u"电影"_s : keywords.last();
    // An unknown --format is a usage error, and so is a keyword that SearchKeyword turns into an
    // empty string.
    if (!format || SearchKeyword(keyword).isEmpty())
        return UsageError(kCheckCommand);
    QList<SearchSource> sources;
    for (const QString& name : parser.positionalArguments()) {
        const int index = FindSource(name);
        // One unknown name stops the whole command before any request is sent.
        if (index < 0)
            return UsageError(kCheckCommand);
        sources.append(Sources().at(index));
    }
    if (sources.isEmpty())
        sources = Sources();

    QNetworkAccessManager network;
    SourceCheck check(&network);
    EngineRest rest;
    check.setRest(&rest);
    QEventLoop loop;
    bool allOk = true;
    bool first = true;
    const bool json = *format == RowFormat::Json;
    if (json)
        out << '[';
    QObject::connect(
        &check, &SourceCheck::sourceChecked, &loop, [&](const SourceCheckResult& result) {
            // Once one result is not Ok, allOk stays false for the rest of the run.
            allOk = allOk && result.outcome == SourceCheckOutcome::Ok;
            const QString word = SourceCheckOutcomeWord(result.outcome);
            if (json) {
                // Being static, it is built once and its key list serves every row.
                static const JsonObjectText object{"name", "answered_by", "outcome",
                                                   "rows", "elapsed_ms",  "reason"};
                const QJsonArray values{result.name, result.answeredBy, word,
                                        result.rows, result.elapsedMs,  result.reason};
                out << (first ? "\n" : ",\n") << QString::fromUtf8(object(values));
            } else {
                QString outcome = word;
                // Only Ok gets the row count, as in "ok 3"; other outcomes get their reason when
                // there is one, and "empty" with no reason stays a single word.
                if (result.outcome == SourceCheckOutcome::Ok)
                    outcome += u' ' + QString::number(result.rows);
                else if (!result.reason.isEmpty())
                    outcome += u' ' + result.reason;
                out << EscapeField(result.name) << '\t' << EscapeField(result.answeredBy) << '\t'
                    << EscapeField(outcome) << '\t' << result.elapsedMs << '\n';
            }
            first = false;
            // Each line as its source ends, for whoever watches.
            out.flush();
        });
    QObject::connect(&check, &SourceCheck::finished, &loop, &QEventLoop::quit);
    check.start(sources, keyword, ConfiguredEngines());
    loop.exec();
    // With no result written, first is still true and the output is "[]"; otherwise the closing
    // bracket goes on its own line.
    if (json)
        out << (first ? "]\n" : "\n]\n");
    return allOk ? 0 : kCheckNotOkStatus;
}

} // namespace

const Command kCheckCommand{"check", "check [--format text|json] [--keyword K] [NAME...]", kHelp,
                            declare, run};

} // namespace sarnivo::cli
