/*
 * Runs a search from the command line. run checks the arguments and picks the source, then
 * RunSearch drives Search through a local event loop until the asked pages are in or the search
 * fails or is blocked, prints the rows and turns the outcome into an exit status. ShareStates
 * supplies the optional share field and EnginesToTry the engine list. The signal handlers only
 * write into RunSearch's locals, which are read after loop.exec() returns, so each handler that
 * ends the search must quit the loop.
 */
#include "SearchCommand.h"

#include "Commands.h"
#include "Rules.h"
#include "ShareCheck.h"

#include "settings/ConfigFile.h"

#include "search/EngineRest.h"
#include "search/PageLoader.h"
#include "search/Search.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTextStream>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sarnivo {

QStringList ShareStates(const SearchResults& rows)
{
    // Links are collected first so that all of them are checked in one batch.
    QStringList links;
    for (const SearchResult& row : rows) {
        if (!row.link.isEmpty())
            links.append(row.openAddress());
    }
    // One entry per row, empty by default, so a row without a link keeps an empty state and the
    // indices still line up.
    QStringList states(rows.size());
    // No link at all: no network check, every state empty.
    if (links.isEmpty())
        return states;
    const QHash<QString, ShareVerdict> verdicts = CheckShareLinks(links, ConfiguredShareServices());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).link.isEmpty())
            continue;
        const auto verdict = verdicts.constFind(rows.at(i).openAddress());
        // A link the checker did not report counts as Unknown.
        const ShareState state = verdict == verdicts.cend() ? ShareState::Unknown : verdict->state;
        // Unsupported means the link is no share, shown as an empty field rather than a word.
        states[i] = state == ShareState::Unsupported ? QString() : ShareStateWord(state);
    }
    return states;
}

QList<ConfiguredEngine> EnginesToTry(const QList<Engine>& engines, const QString& engineId)
{
    const QList<ConfiguredEngine> configured = ReadEngineSettings(ConfigFilePath(), engines);
    // No id: every engine, in Config.ini's order and at its addresses.
    if (engineId.isEmpty())
        return configured;
    const Engine engine = FindEngine(engines, engineId);
    if (engine.isNull())
        return {};
    // The named engine keeps the base address Config.ini gives it, else its own.
    for (const ConfiguredEngine& entry : configured) {
        if (entry.engine.id() == engine.id())
            return {entry};
    }
    return {ConfiguredEngine{engine, engine.baseAddress()}};
}

int RunSearch(const SearchSource& source, const QString& keywordText, const SearchOptions& options,
              QTextStream& out, QTextStream& errors, const QList<Engine>& engines)
{
    const QString& engineId = options.engineId;
    // The network, loader, search and rest live on this frame; the handlers below capture locals
    // by reference and run only inside loop.exec().
    QNetworkAccessManager network;
    PageLoader loader(&network);
    Search search(loader);
    EngineRest rest;
    search.setEngines(EnginesToTry(engines, engineId));
    search.setRest(&rest);
    search.setChosenEngine(engineId);

    // The loader always ends its load (its time limits and the search's
    // deadline see to that), and each request reports exactly once.
    QEventLoop loop;
    SearchResults results;
    // Stays -1 until rows arrive, so a search with no rows prints an empty elapsed text.
    double elapsedSeconds = -1;
    QString failureReason;
    QUrl blockedAddress;
    QString blockedBy;
    QString answeredBy;
    // A later page's trouble ends the paging; the first page's is the search's.
    const auto laterPage = [&](const SearchRequest& request, const QString& note) {
        // Page 1's trouble is left to the caller as the search's own outcome. A later page's
        // trouble gets a note and quits the loop, so the rows so far are still printed with the
        // first page's status.
        if (request.page <= 1)
            return false;
        Complain(errors, u"page %1: "_s.arg(request.page) + note);
        loop.quit();
        return true;
    };
    QObject::connect(&search, &Search::resultsReady, &loop,
                     [&](const SearchRequest& request, const SearchResults& rows, double seconds,
                         const QString& engine) {
                         results += rows;
                         // The first page replaces -1 with its time and later pages add to it: 0.4
                         // s, then 0.3 s, gives 0.7.
                         elapsedSeconds = std::max(elapsedSeconds, 0.0) + seconds;
                         // The engine of the last page that answered is the one printed.
                         answeredBy = engine;
                         // Ends once the asked number of pages has come or search.more() gives 0;
                         // otherwise the loop goes on waiting for the next page.
                         if (request.page >= options.pages || search.more() == 0)
                             loop.quit();
                     });
    // Ends the wait with the rows so far and no failure.
    QObject::connect(&search, &Search::noMoreResults, &loop, &QEventLoop::quit);
    QObject::connect(&search, &Search::searchFailed, &loop,
                     [&](const SearchRequest& request, const QString& reason) {
                         if (laterPage(request, reason))
                             return;
                         // A first-page failure keeps its reason for after the loop.
                         failureReason = reason;
                         loop.quit();
                     });
    QObject::connect(&search, &Search::searchBlocked, &loop,
                     [&](const SearchRequest& request, const QUrl& address, const QString& who) {
                         if (laterPage(request, SearchBlockedMessage(who) + u' '
                                                    + address.toString(QUrl::FullyEncoded)))
                             return;
                         // The address and who blocked are kept, to be printed after the rows.
                         blockedAddress = address;
                         blockedBy = who;
                         loop.quit();
                     });
    // Said as it happens: a markup change shows the day it comes.
    QObject::connect(
        &search, &Search::pageNotUnderstood, &loop, [&](const SearchRequest&, const QString& who) {
            // Does not quit the loop: the search goes on to the next engine.
            Complain(errors, who
                                 + u": the page was not understood (its markup may have "
                                   u"changed)"_s);
        });
    // A start that returns 0 asks for nothing, so no signal would end the loop; run turns
    // kUsageStatus into the usage message.
    if (search.start(SearchRequest{source, keywordText}) == 0)
        return kUsageStatus;
    loop.exec();

    PrintOptions print;
    print.format = options.format;
    print.elapsedSeconds = elapsedSeconds;
    print.shares = options.checkLinks;
    print.engine = answeredBy;
    print.terminal = options.terminal;
    // Checked only after every page is in, so one batch covers all rows.
    const QStringList shares = options.checkLinks ? ShareStates(results) : QStringList();
    // Text prints nothing for no rows, while JSON still prints its object and CSV its header.
    if (options.format != RowFormat::Text || !results.isEmpty())
        PrintRows(out, results, print, shares);
    // The rows first, then what went wrong, when both go to one terminal.
    out.flush();
    // Blocked is checked first, so it decides the status if a failure was also kept.
    if (!blockedAddress.isEmpty()) {
        Complain(errors, SearchBlockedMessage(blockedBy));
        Complain(errors, blockedAddress.toString(QUrl::FullyEncoded));
        return kSearchBlockedStatus;
    }
    if (!failureReason.isEmpty()) {
        Complain(errors, failureReason);
        return kSearchFailedStatus;
    }
    return 0;
}

} // namespace sarnivo

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli search [--format json] [--check-links] [--engine ID] [--pages N]\n"
    "                     SOURCE KEYWORD\n"
    "      Search SOURCE for KEYWORD the way the window does (redirects, cookies, the\n"
    "      desktop's proxy settings, http_proxy and https_proxy included) and print the\n"
    "      rows as parse prints them (--format text, json or csv). A site source is\n"
    "      searched through the engines in the order engines lists, skipping those at\n"
    "      rest (while all rest, the one back first is asked): when an engine answers\n"
    "      with its check for a human, its page does not load or its page is not\n"
    "      understood, the same search goes to the next, until one answers (rows or\n"
    "      its own page of none). An engine whose page was not understood is named on\n"
    "      standard error. --engine ID asks that engine alone, whatever its rest, with\n"
    "      no fallback (not for a list source, which asks its own site). JSON names\n"
    "      the engine that answered as \"engine\".\n"
    "      When no page answers (no connection, a time limit, an HTTP error status such\n"
    "      as 404 or 503, a page over 16 MiB, a page not understood), no rows are\n"
    "      printed, the first reason goes to standard error and the exit status is 3.\n"
    "      When engines answered with their verification pages (and the others did not\n"
    "      answer), no rows are printed, the window's message naming the first engine\n"
    "      that blocked and its search address (open it in a browser to pass the check)\n"
    "      go to standard error and the exit status is 4. In both cases --format json\n"
    "      prints its object with no rows, no engine and an empty elapsed text, and\n"
    "      --format csv its header line.\n"
    "      --check-links checks the link of every row (its destination where the page\n"
    "      gives one) as check-link does, after the rows arrived, and prints each row\n"
    "      with one more field, share: the state word of its cloud-disk share, empty\n"
    "      for a row whose link is no such share. Text: a fourth tab-separated field;\n"
    "      JSON: \"share\" in each row, and \"disk\" beside it as check-link gives it;\n"
    "      CSV: the 状态 column, in the words the window's state column shows (有效,\n"
    "      需提取码, 已失效, 未知).\n"
    "      --pages N (1 to 10, default 1) asks for up to N pages, as the window's\n"
    "      更多结果 does: the pages after the first come from the engine (or site) that\n"
    "      answered, at least a second apart, rows already printed left out; they end\n"
    "      early at a page with no new row. The rows of all pages are printed as one\n"
    "      list, numbered on. A later page that fails or is blocked ends them with a\n"
    "      note on standard error; the exit status is the first page's.\n";

void declare(QCommandLineParser& parser)
{
    parser.addOption(FormatOption(true));
    parser.addOption(QCommandLineOption(
        u"check-links"_s, u"Check each row's link as a cloud-disk share and print its state."_s));
    parser.addOption(
        EngineOption(u"Ask this engine alone, whatever its rest, with no fallback (site)."_s));
    // The default "1" gives the option a value even when it is not given.
    parser.addOption(QCommandLineOption(
        u"pages"_s, u"Ask for up to N pages (1 to 10), as 更多结果 does."_s, u"N"_s, u"1"_s));
    parser.addPositionalArgument(u"SOURCE"_s, u"A source's caption or index (see sources)."_s);
    parser.addPositionalArgument(u"KEYWORD"_s, u"What to search for."_s);
}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    const QStringList arguments = parser.positionalArguments();
    const std::optional<RowFormat> format = FormatOf(parser, true);
    const std::optional<QString> engineId = SingleValue(parser, u"engine"_s);
    const std::optional<QString> pagesText = SingleValue(parser, u"pages"_s);
    bool pagesOk = false;
    // When SingleValue gives no value pagesOk stays false, a usage error; "abc", "0" and "11" fail
    // too, "10" passes.
    const int pages = pagesText ? pagesText->toInt(&pagesOk) : 0;
    if (!format || !engineId || !pagesOk || pages < 1 || pages > kMaxSearchPages
        || arguments.size() != 2)
        return UsageError(kSearchCommand);
    const int index = FindSource(arguments.at(0));
    // An empty first address means there is nothing to ask (a blank keyword, or a site source with
    // no engine).
    if (index < 0 || FirstAddress(Sources().at(index), arguments.at(1)).isEmpty())
        return UsageError(kSearchCommand);
    // A list source asks its own site, never an engine.
    const SearchSource& source = Sources().at(index);
    // The id must name an engine of the loaded rules, and only a site source takes one.
    if (parser.isSet(u"engine"_s)
        && (FindEngine(Rules().engines, *engineId).isNull()
            || source.kind != SourceKind::SiteSearch))
        return UsageError(kSearchCommand);

    SearchOptions options;
    options.format = *format;
    options.checkLinks = parser.isSet(u"check-links"_s);
    options.engineId = *engineId;
    options.pages = pages;
    // Only a terminal on standard output counts, not a pipe or a file; it decides whether CSV
    // escapes control characters.
    options.terminal = ::isatty(STDOUT_FILENO) == 1;
    QTextStream errors(stderr);
    // The loaded rules' engines, so engines that sources.json adds can be searched too.
    const int status = RunSearch(source, arguments.at(1), options, out, errors, Rules().engines);
    // A blank keyword that got past FirstAddress still ends as a usage error.
    return status == kUsageStatus ? UsageError(kSearchCommand) : status;
}

} // namespace

const Command kSearchCommand{
    "search",
    "search [--format text|json|csv] [--check-links] [--engine ID] [--pages N] SOURCE KEYWORD",
    kHelp, declare, run};

} // namespace sarnivo::cli
