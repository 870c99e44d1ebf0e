// sarnivo-cli: the search core from a terminal.
#include "RowPrinter.h"
#include "SearchCommand.h"
#include "ShareCheck.h"

#include "common/Keyword.h"
#include "common/LoadedPage.h"
#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "extract/Charset.h"
#include "search/EngineRest.h"
#include "settings/ConfigFile.h"
#include "shares/ShareLink.h"
#include "sources/SourceCheck.h"
#include "sources/SourcesFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace sarnivo;
using namespace Qt::StringLiterals;

namespace {

// Runs one of eight subcommands from the command line, chosen by exact name from kCommands, after
// main has replaced the process-wide rule set with the built-in rules plus sources.json and
// printed that file's messages on standard error. Each command first strips its options from its
// own argument list with the take* helpers, which remove what they consume, and then counts the
// positional arguments that are left. parse feeds a saved page from readPage to an Engine; search,
// check and check-link pass the work on to RunSearch, SourceCheck and CheckShareLinks. All output
// goes through one buffered stream over standard output, and main turns a failed write into status
// kIoErrorStatus whatever the command returned.
const char kUsage[] =
    "usage: sarnivo-cli sources | engines | rules | address SOURCE KEYWORD"
    " | search [--format json] [--check-links] [--engine ID] [--pages N] SOURCE KEYWORD"
    " | parse [--format json] [--engine ID | --source NAME] site|magnet [FILE]"
    " | check-link [--format json] URL..."
    " | check [--format json] [--keyword K] [NAME...] | --help\n";

// Printed unchanged on standard output by --help or -h, with status 0; the options it describes
// are parsed by the functions below, so a change to an option needs a matching change in this
// text.
const char kHelp[] =
    "sarnivo-cli - search the Sarnivo sources from a terminal\n"
    "\n"
    "  sarnivo-cli sources\n"
    "      List the sources: index, caption, kind (site or list) and where it is found\n"
    "      (a site's domain; a list source's address and mirrors, separated by spaces),\n"
    "      separated by tabs. The twenty built-in sources come first, each replaced\n"
    "      where sources.json in the current directory gives one of that caption, then\n"
    "      the sources the file adds. Every command reads the file at start; what is\n"
    "      wrong with it goes to standard error, one line an entry, and the rest of it\n"
    "      still counts. Engine entries of the file (\"kind\": \"engine\") replace the\n"
    "      rules of the built-in engine of their id, or add an engine.\n"
    "  sarnivo-cli engines\n"
    "      List the search engines in the order they are tried: id, caption, base\n"
    "      address and state, separated by tabs. The state is \"ok\", or \"resting until\n"
    "      YYYY-MM-DD HH:MM\" (local time) for an engine that answered with its check\n"
    "      for a human: searches skip it until then (10 minutes after the first block,\n"
    "      twice as long after each further one, at most a day; an answer ends it). The\n"
    "      rest is kept in $XDG_STATE_HOME/sarnivo/engines.ini (~/.local/state/...),\n"
    "      which the window shares. Config.ini in the current directory sets the\n"
    "      engines in section [Engines]: Order=<id>,<id>,... lists the engines tried and\n"
    "      their order (unknown ids are ignored), <id>=<address> asks that engine at\n"
    "      another http or https address of scheme, host and port (other values are\n"
    "      ignored). Without the file, every engine in its default order at its own\n"
    "      address.\n"
    "  sarnivo-cli rules\n"
    "      Print the built-in rules (every engine and source) as one JSON document in\n"
    "      the form of sources.json: copy what you need into that file and edit it.\n"
    "  sarnivo-cli address SOURCE KEYWORD\n"
    "      Print the address requested for SOURCE (a caption or an index) and KEYWORD,\n"
    "      percent-encoded: a site source's at the first engine of engines, a list\n"
    "      source's at its own address.\n"
    "  sarnivo-cli parse [--format json] site|magnet [FILE]\n"
    "      Read a saved page from FILE (or standard input when FILE is missing or -),\n"
    "      at most its first 16 MiB as the page loader does (reading stops there),\n"
    "      decode it as the page loader's pages are (its charset, else UTF-8), read it\n"
    "      with the rules of the first engine of the rules (site: baidu) or of the\n"
    "      magnet list source (magnet: the first list source, 电影磁力下载) the way the\n"
    "      window does, and print the rows the window then shows,\n"
    "      one per line: number, title and link, separated by tabs; a row without a\n"
    "      link has an empty number. Inside a field a tab, newline, carriage return and\n"
    "      backslash are written \\t, \\n, \\r, \\\\, and every other control character\n"
    "      (U+0000 to U+001F, U+007F, U+0080 to U+009F) as \\xHH, its code in two\n"
    "      lowercase hex digits (an escape character is \\x1b), so no page can drive\n"
    "      the terminal.\n"
    "      --format json prints one JSON object instead:\n"
    "        {\"count\": <rows>, \"rows\": [{\"row\": 1, \"number\": \"1\",\n"
    "         \"title\": \"...\", \"link\": \"...\", \"target\": \"...\",\n"
    "         \"size\": \"...\", \"date\": \"...\"}, ...],\n"
    "         \"found\": \"<found count text>\", \"elapsed\": \"<elapsed time text>\",\n"
    "         \"found_count\": <rows>, \"elapsed_ms\": <milliseconds the parse took>,\n"
    "         \"engine\": \"<ID>\"}\n"
    "      where \"target\" is the destination the page gives for the link, empty when\n"
    "      it gives none, \"size\" and \"date\" what a list source's page says of the\n"
    "      row (empty elsewhere), and \"engine\" names the engine whose page it was\n"
    "      (list sources have none).\n"
    "      --format text (the default) is the tab form.\n"
    "  sarnivo-cli parse [--format json] --engine ID site [FILE]\n"
    "  sarnivo-cli parse [--format json] --engine=ID site [FILE]\n"
    "      Parse the saved page as a result page of the engine ID (see engines).\n"
    "      Relative links are read against the engine's base address as engines lists\n"
    "      it (Config.ini's where it sets one), or its own when Order leaves the engine\n"
    "      out. The rows are printed as above.\n"
    "  sarnivo-cli parse [--format json] --source NAME magnet [FILE]\n"
    "      Parse the saved page as a page of the list source NAME (a caption or an\n"
    "      index, see sources), its links read against the source's address.\n"
    "      When the page is the engine's (or site's) check for a human, no rows are\n"
    "      printed (JSON: its object with no rows), standard error says it blocked the\n"
    "      search and the exit status is 4. When the page has no rows and is neither\n"
    "      the site's own page of no results nor one its rules know (its markup changed,\n"
    "      say), or is a page the rules call a failure, standard error says so and the\n"
    "      exit status is 3.\n"
    "  sarnivo-cli search [--format json] [--check-links] [--engine ID] [--pages N] SOURCE\n"
    "                    KEYWORD\n"
    "      Search SOURCE for KEYWORD the way the window does (redirects, cookies, the\n"
    "      desktop's proxy settings, http_proxy and https_proxy included) and print the\n"
    "      rows as parse prints them. A site source is searched through the engines in\n"
    "      the order engines lists, skipping those at rest (while all rest, the one\n"
    "      back first is asked): when an engine answers with its check for a human, its\n"
    "      page does not load or its page is not understood, the same search goes to\n"
    "      the next, until one answers (rows or its own page of none). An engine whose\n"
    "      page was not understood is named on standard error. --engine ID asks that\n"
    "      engine alone, whatever its rest, with no fallback (not for a list source,\n"
    "      which asks its own site). JSON names the engine that answered as \"engine\".\n"
    "      When no page answers (no connection, a time limit, an HTTP error status such\n"
    "      as 404 or 503, a page over 16 MiB, a page not understood), no rows are\n"
    "      printed, the first reason goes to standard error and the exit status is 3.\n"
    "      When engines answered with their verification pages (and the others did not\n"
    "      answer), no rows are printed, the window's message naming the first engine\n"
    "      that blocked and its search address (open it in a browser to pass the check)\n"
    "      go to standard error and the exit status is 4. In both cases --format json\n"
    "      prints its object with no rows, no engine and an empty elapsed text.\n"
    "      --check-links checks the link of every row (its destination where the page\n"
    "      gives one) as check-link does, after the rows arrived, and prints each row\n"
    "      with one more field, share: the state word of its cloud-disk share, empty\n"
    "      for a row whose link is no such share. Text: a fourth tab-separated field;\n"
    "      JSON: \"share\" in each row, and \"disk\" beside it as check-link gives it.\n"
    "      --pages N (1 to 10, default 1) asks for up to N pages, as the window's\n"
    "      更多结果 does: the pages after the first come from the engine (or site) that\n"
    "      answered, at least a second apart, rows already printed left out; they end\n"
    "      early at a page with no new row. The rows of all pages are printed as one\n"
    "      list, numbered on. A later page that fails or is blocked ends them with a\n"
    "      note on standard error; the exit status is the first page's.\n"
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
    "      Exits 0 when every source is ok, 5 otherwise.\n"
    "  sarnivo-cli check-link [--format json] URL...\n"
    "      Check whether each cloud-disk share link still opens: Baidu\n"
    "      (https://pan.baidu.com/s/1..., /share/init?surl=...,\n"
    "      /share/link?shareid=...&uk=...), Quark (https://pan.quark.cn/s/...),\n"
    "      Aliyun (https://www.alipan.com/s/..., www.aliyundrive.com), 115\n"
    "      (https://115.com/s/..., 115cdn.com) and 123 (https://www.123pan.com/s/...,\n"
    "      123684.com, 123865.com). An extraction code in the link (?pwd=..., or\n"
    "      115's ?password=...) is tried where the disk allows it.\n"
    "      Each disk's service is asked one link a second at most, the disks side by\n"
    "      side; answers are kept in $XDG_CACHE_HOME/sarnivo/shares (by default\n"
    "      ~/.cache/sarnivo/shares) for the next run of either program. One line per\n"
    "      URL in the order given:\n"
    "      the URL, the state and the reason, separated by tabs and escaped as parse\n"
    "      escapes fields. The state is one of valid, needs_code (opens with an\n"
    "      extraction code), dead (the service says it is gone), unknown (no answer\n"
    "      that says either way: no connection, an HTTP error, the service asking to\n"
    "      slow down) and unsupported (no share link). Each disk's own service is\n"
    "      asked unless Config.ini in the current directory names another in section\n"
    "      [Shares], key baidu, quark, aliyun, 115 or 123.\n"
    "      --format json prints one JSON array instead, in the order given, with\n"
    "      each link's disk (baidu, quark, aliyun, 115, 123; empty for no share):\n"
    "        [{\"url\": \"...\", \"disk\": \"baidu\", \"state\": \"valid\",\n"
    "          \"reason\": \"...\"}, ...]\n"
    "\n"
    "Exit status: 0 success; 1 a file that cannot be read, or standard output that\n"
    "cannot be written (a full disk, a closed pipe), with the reason on standard\n"
    "error, also when the command failed otherwise; 2 bad usage (an unknown command,\n"
    "source, kind or format, or a missing argument; one line of usage goes to\n"
    "standard error); 3 as search and parse say; 4 as search and parse --engine say;\n"
    "5 as check says. check-link exits 0 when every URL was reported, whatever its state.\n";

// Exit status when a page file cannot be read or standard output cannot be written.
constexpr int kIoErrorStatus = 1;

// Writes the one-line usage text to standard error and gives status 2; each caller returns this
// before it has printed anything on standard output.
int usageError()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Exit status of a check in which some source was not ok.
constexpr int kCheckNotOkStatus = 5;

// The rules every command uses: the built-in ones with sources.json applied.
SourceSet& loadedRules()
{
    // A function-local static is built from BuiltInRules on its first call; main assigns the
    // result of LoadSources to it before any command runs, so every command sees sources.json
    // applied. The reference return is what makes that assignment possible.
    static SourceSet rules = BuiltInRules();
    return rules;
}

// Indices from findSource point into this list; they stay valid because nothing changes the list
// once main has loaded it.
QList<SearchSource>& loadedSources()
{
    return loadedRules().sources;
}

// The engines in the order tried, at the addresses Config.ini gives.
QList<ConfiguredEngine> configuredEngines()
{
    // Built anew on every call from Config.ini and the loaded engines, with nothing cached, so a
    // caller that loops over it, such as engineBaseAddress, reads the settings each time.
    return ReadEngineSettings(ConfigFilePath(), loadedRules().engines);
}

// A source named by its caption or its index; -1 when there is none.
int findSource(const QString& name)
{
    // A caption match is tried before the number, so a source whose caption is "3" is found by
    // that caption even when it is not at index 3.
    const auto& catalogue = loadedSources();
    for (int i = 0; i < catalogue.size(); ++i) {
        if (catalogue.at(i).caption == name)
            return i;
    }
    // The text must be a whole number inside the list: with twenty sources "19" gives 19, while
    // "20", "-1" and "1x" give -1.
    bool ok = false;
    const int index = name.toInt(&ok);
    return ok && index >= 0 && index < catalogue.size() ? index : -1;
}

// Takes every "--name V" and "--name=V" out of the arguments and gives
// their values in order. False when the last one has no value.
bool takeOptionValues(QStringList& args, const QString& name, QStringList& values)
{
    // After an option and its value are removed, --i at the end of the loop makes the same
    // position be looked at again, since it now holds the next argument. Example: ["--engine",
    // "bing", "x"] leaves values ["bing"] and args ["x"].
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == name) {
            // The option as the last argument has no value, so the result is false; callers treat
            // that as a usage error. Whatever argument follows the option is taken as its value,
            // even one that starts with "--".
            if (i + 1 >= args.size())
                return false;
            values.append(args.at(i + 1));
            args.remove(i, 2);
        } else if (args.at(i).startsWith(name + QLatin1Char('='))) {
            values.append(args.at(i).mid(name.size() + 1));
            args.remove(i);
        } else {
            // Skips the --i below, because nothing was removed at this position.
            continue;
        }
        --i;
    }
    return true;
}

// Takes "--format F" or "--format=F" out of the arguments. False when the
// option has no value or an unknown one.
bool takeFormatOption(QStringList& args, RowFormat& format)
{
    QStringList values;
    if (!takeOptionValues(args, QStringLiteral("--format"), values))
        return false;
    // Every value is checked and the last one wins: "--format json --format text" gives text,
    // while any unknown value makes the whole option a usage error.
    for (const QString& value : std::as_const(values)) {
        if (value == QLatin1String("json"))
            format = RowFormat::Json;
        else if (value == QLatin1String("text"))
            format = RowFormat::Text;
        else
            return false;
    }
    return true;
}

// Takes "--engine ID" or "--engine=ID" out of the arguments. False when the
// option has no value or is given twice.
bool takeEngineOption(QStringList& args, QString& id, bool& given)
{
    QStringList values;
    // Unlike --format, a second --engine is refused and not overridden.
    if (!takeOptionValues(args, QStringLiteral("--engine"), values) || values.size() > 1)
        return false;
    // given tells the caller whether the option was there, because an empty id is possible from
    // "--engine=".
    given = !values.isEmpty();
    if (given)
        id = values.first();
    return true;
}

// Takes a flag without a value out of the arguments; true when it was there.
bool takeFlag(QStringList& args, const QString& flag)
{
    // removeAll drops every copy, so a repeated flag is accepted and the flag may come anywhere,
    // even after the positional arguments.
    return args.removeAll(flag) > 0;
}

// Where the settings ask the engine, else its own address.
QUrl engineBaseAddress(const Engine& engine)
{
    // The first configured entry with the same id wins; an engine that Order leaves out falls back
    // to its own built-in address.
    for (const ConfiguredEngine& configured : configuredEngines()) {
        if (configured.engine.id() == engine.id())
            return configured.baseAddress;
    }
    return engine.baseAddress();
}

// The page in FILE, or on standard input for "-": its first kMaxPageBytes
// at most, as the page loader keeps of a body. Reading stops there, so an
// endless input (a device, a pipe that never closes) ends too. False with
// the reason when it cannot be read.
bool readPage(QFile& file, const QString& fileName, QByteArray& bytes, QString& reason)
{
    // Unbuffered: the bytes go straight into `bytes`, with no copy between.
    bool opened = false;
    // "-" opens the descriptor of standard input itself instead of a named file.
    if (fileName == QLatin1String("-")) {
        opened = file.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
    } else {
        file.setFileName(fileName);
        opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    if (!opened) {
        // The reason is the file's own error text; the caller prefixes it with the file name.
        reason = file.errorString();
        return false;
    }
    // A regular file is mapped rather than copied: a UTF-8 page is then
    // parsed where it lies. The mapping lasts as long as `file`.
    if (!file.isSequential() && file.size() > 0) {
        // A file larger than kMaxPageBytes is cut to its first kMaxPageBytes, not refused; when
        // map fails (it returns null) the code falls through to reading.
        const qint64 length = qMin<qint64>(file.size(), kMaxPageBytes);
        if (uchar* mapped = file.map(0, length)) {
            // fromRawData makes no copy, so these bytes live only as long as the mapping;
            // parsePage keeps `file` in the same block as the page for that reason.
            bytes =
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(length));
            return true;
        }
    }
    // A file that tells its size is read into one buffer one byte larger,
    // which the end of the file leaves unfilled; anything else gets room for
    // the whole limit, which takes memory only as it fills.
    const qint64 told = file.isSequential() ? kMaxPageBytes : file.size() + 1;
    // Example: a 1000-byte file gets a 1001-byte buffer; the first read returns 1000, the next
    // asks for the one spare byte and gets 0, so the end is found without growing the buffer. An
    // empty regular file gets told 1, and qBound keeps the size at least 1 so the doubling below
    // never starts from 0.
    bytes = QByteArray(qsizetype(qBound<qint64>(1, told, kMaxPageBytes)), Qt::Uninitialized);
    qsizetype size = 0;
    while (size < kMaxPageBytes) {
        // A full buffer doubles, capped at kMaxPageBytes (1001 becomes 2002), which covers a file
        // that grows while it is read and sequential input; the loop condition then stops reading
        // at exactly kMaxPageBytes.
        if (size == bytes.size())
            bytes.resize(qMin(kMaxPageBytes, 2 * size));
        const qint64 n = file.read(bytes.data() + size, bytes.size() - size);
        // A read error throws away what was already read, so the caller never parses part of a
        // page.
        if (n < 0) {
            reason = file.errorString();
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        size += qsizetype(n);
    }
    // Shrinks the buffer to the bytes actually read, dropping the spare byte or unused room.
    bytes.resize(size);
    return true;
}

int listSources(QStringList args, QTextStream& out)
{
    if (!args.isEmpty())
        return usageError();
    const auto& catalogue = loadedSources();
    // The printed index is the one findSource accepts, so its output can be fed back as SOURCE.
    for (int i = 0; i < catalogue.size(); ++i) {
        const SearchSource& s = catalogue.at(i);
        // Any kind other than ListSearch is printed as "site".
        const char* kind = s.kind == SourceKind::ListSearch ? "list" : "site";
        const QString where = SourceAddresses(s).join(u' ');
        out << i << '\t' << EscapeField(s.caption) << '\t' << kind << '\t' << EscapeField(where)
            << '\n';
    }
    return 0;
}

// The first address a search of the source asks for: a site source's at
// the first engine, a list source's at its own address; empty for a blank
// keyword.
QUrl addressOf(int sourceIndex, const QString& keyword)
{
    // The keyword goes into the request as given; a list source builds an Engine from its own list
    // rules and asks at its own address, while a site source asks the first configured engine at
    // the base address Config.ini gives it.
    const SearchRequest request{loadedSources().at(sourceIndex), keyword};
    if (request.source.kind == SourceKind::ListSearch)
        return Engine(request.source.list).request(request).url;
    const QList<ConfiguredEngine> engines = configuredEngines();
    // An Order that leaves no engine gives an empty address, which printAddress and searchSource
    // report as bad usage.
    if (engines.isEmpty())
        return QUrl();
    return engines.first().engine.request(request, engines.first().baseAddress).url;
}

int listEngines(QStringList args, QTextStream& out)
{
    if (!args.isEmpty())
        return usageError();
    const EngineRest rest;
    for (const ConfiguredEngine& configured : configuredEngines()) {
        // An invalid date from restsUntil means the engine is not resting and is shown as "ok"; a
        // valid one is converted to local time for display.
        const QDateTime until = rest.restsUntil(configured.engine.id());
        const QString state =
            until.isValid()
                ? u"resting until "_s + until.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s)
                : u"ok"_s;
        out << configured.engine.id() << '\t' << EscapeField(configured.engine.caption()) << '\t'
            << EscapeField(configured.baseAddress.toString()) << '\t' << state << '\n';
    }
    return 0;
}

int printRules(QStringList args, QTextStream& out)
{
    if (!args.isEmpty())
        return usageError();
    // The JSON is turned from UTF-8 bytes into text so that the stream writes it out in its own
    // encoding.
    out << QString::fromUtf8(BuiltInRulesJson());
    return 0;
}

int printAddress(QStringList args, QTextStream& out)
{
    // Exactly SOURCE and KEYWORD; an unknown source and an empty address both end in status 2.
    if (args.size() != 2)
        return usageError();
    const int index = findSource(args.at(0));
    const QUrl address = index < 0 ? QUrl() : addressOf(index, args.at(1));
    if (address.isEmpty())
        return usageError();
    // FullyEncoded prints the address percent-encoded, as the help promises.
    out << address.toString(QUrl::FullyEncoded) << '\n';
    return 0;
}

// Takes "--source NAME" or "--source=NAME" out of the arguments: the index
// of that source, -1 when none is named. False when the option has no value,
// is given twice or names no source.
bool takeSourceOption(QStringList& args, int& index)
{
    QStringList values;
    if (!takeOptionValues(args, QStringLiteral("--source"), values) || values.size() > 1)
        return false;
    // No --source gives -1 and true; a name that findSource does not know gives false.
    index = values.isEmpty() ? -1 : findSource(values.first());
    return values.isEmpty() || index >= 0;
}

int parsePage(QStringList args, QTextStream& out)
{
    RowFormat format = RowFormat::Text;
    QString engineId;
    bool engineGiven = false;
    int sourceIndex = -1;
    // Options are taken out first, so they may stand before or after the kind; what remains must
    // be the kind and at most one file name.
    if (!takeFormatOption(args, format) || !takeEngineOption(args, engineId, engineGiven)
        || !takeSourceOption(args, sourceIndex) || args.isEmpty() || args.size() > 2)
        return usageError();
    const QString kind = args.at(0);
    const bool list = kind == QLatin1String("magnet");
    if (!list && kind != QLatin1String("site"))
        return usageError();
    // --engine fits only site and --source only magnet; any other pairing is bad usage.
    if ((list && engineGiven) || (!list && sourceIndex >= 0))
        return usageError();

    // The page is read as it came from the engine's (or site's) address.
    Engine engine;
    QUrl base;
    if (list) {
        // Without --source, the first ListSearch source in list order is used.
        if (sourceIndex < 0) {
            for (int i = 0; i < loadedSources().size() && sourceIndex < 0; ++i) {
                if (loadedSources().at(i).kind == SourceKind::ListSearch)
                    sourceIndex = i;
            }
        }
        // Refuses a --source that names a site source, as well as a rule set with no list source
        // at all.
        if (sourceIndex < 0 || loadedSources().at(sourceIndex).kind != SourceKind::ListSearch)
            return usageError();
        engine = Engine(loadedSources().at(sourceIndex).list);
        base = engine.baseAddress();
    } else {
        const QList<Engine>& engines = loadedRules().engines;
        // An unknown id, or no engines at all, leaves a null engine, which is reported as bad
        // usage.
        engine = engineGiven ? FindEngine(engines, engineId)
                             : (engines.isEmpty() ? Engine() : engines.first());
        if (engine.isNull())
            return usageError();
        base = engineBaseAddress(engine);
    }
    // No file name means standard input, the same as "-".
    const QString fileName = args.size() > 1 ? args.at(1) : QStringLiteral("-");

    EngineAnswer answer;
    double elapsedSeconds = 0;
    {
        // page.body may point into the mapping made through `file`, so both are declared in this
        // block and go together at its end.
        LoadedPage page;
        QFile file;
        QString reason;
        if (!readPage(file, fileName, page.body, reason)) {
            const QString name =
                fileName == QLatin1String("-") ? QStringLiteral("standard input") : fileName;
            QTextStream(stderr) << "sarnivo-cli: " << name << ": " << reason << '\n';
            return kIoErrorStatus;
        }
        // The page is made to look like a successful load (status 200) from the base address, so
        // the engine reads it as it would a fetched page and resolves relative links against that
        // base.
        page.requestedUrl = base;
        page.finalUrl = base;
        page.httpStatus = 200;
        if (format == RowFormat::Text) {
            // Each row goes out as the page is read: a page of hundreds of
            // thousands of rows is never held as a list beside the page.
            TextRowWriter writer(out);
            // index numbers the rows as they are written; once writer.ok() turns false after a
            // failed write, later rows are skipped while the read still runs to its end.
            qsizetype index = 0;
            answer = engine.read(page, [&](SearchResult&& row) {
                if (writer.ok())
                    writer.write(index++, row);
            });
        } else {
            // Only engine.read is timed, not the reading of the file.
            QElapsedTimer clock;
            clock.start();
            answer = engine.read(page);
            elapsedSeconds = double(clock.nsecsElapsed()) / 1e9;
        }
    } // the page's bytes are let go here, before the rows are printed

    // Only a Rows answer gives status 0; every other kind falls through to a message on standard
    // error.
    const bool rows = answer.kind == EngineAnswer::Kind::Rows;
    if (format == RowFormat::Json) {
        PrintOptions options;
        options.format = format;
        // A non-Rows answer passes -1 instead of the measured time, so PrintRows gets no elapsed
        // figure for a page without rows.
        options.elapsedSeconds = rows ? elapsedSeconds : -1;
        options.engine = engine.id();
        PrintRows(out, answer.rows, options);
    }
    if (rows)
        return 0;
    // Rows or JSON already buffered are flushed before the message is written to standard error,
    // so the two come out in that order.
    out.flush();
    // A list page is named by its source's caption and a site page by the engine id.
    const QString who = list ? loadedSources().at(sourceIndex).caption : engine.id();
    QTextStream errors(stderr);
    switch (answer.kind) {
    case EngineAnswer::Kind::Blocked:
        errors << "sarnivo-cli: " << who
               << ": blocked: the page is the engine's check for a human, not its results\n";
        return kSearchBlockedStatus;
    case EngineAnswer::Kind::NotUnderstood:
        errors << "sarnivo-cli: " << who
               << ": the page was not understood: it has no rows and is not the site's own "
                  "page of no results (its markup may have changed)\n";
        return kSearchFailedStatus;
    default:
        errors << "sarnivo-cli: " << who << ": " << answer.reason << '\n';
        return kSearchFailedStatus;
    }
}

int checkLinks(QStringList args, QTextStream& out)
{
    RowFormat format = RowFormat::Text;
    // At least one URL is needed once --format is taken out.
    if (!takeFormatOption(args, format) || args.isEmpty())
        return usageError();
    // Any other leftover argument starting with "--", such as an unknown option, is bad usage.
    for (const QString& arg : std::as_const(args)) {
        if (arg.startsWith(QLatin1String("--")))
            return usageError();
    }
    // Every link is checked before anything is printed; verdicts are keyed by URL, so a URL given
    // twice prints the same verdict twice, and a URL with no entry gets a default-constructed
    // verdict.
    const QHash<QString, ShareVerdict> verdicts = CheckShareLinks(args, ConfiguredShareServices());

    if (format == RowFormat::Json)
        out << '[';
    // Printing stops at the first failed write; main reports the stream's error and returns
    // kIoErrorStatus.
    for (qsizetype i = 0; i < args.size() && out.status() == QTextStream::Ok; ++i) {
        const QString& url = args.at(i);
        const ShareVerdict verdict = verdicts.value(url);
        const QString state = ShareStateWord(verdict.state);
        if (format == RowFormat::Json) {
            out << (i > 0 ? ", " : "") << "{\"url\": " << JsonString(url)
                << ", \"disk\": " << JsonString(ShareDiskWordOf(url))
                << ", \"state\": " << JsonString(state)
                << ", \"reason\": " << JsonString(verdict.reason) << '}';
        } else {
            out << EscapeField(url) << '\t' << state << '\t' << EscapeField(verdict.reason) << '\n';
        }
    }
    if (format == RowFormat::Json)
        out << "]\n";
    return 0;
}

// Takes "--pages N" or "--pages=N" out of the arguments: N from 1 to
// kMaxSearchPages. False when the option has no value or another one.
bool takePagesOption(QStringList& args, int& pages)
{
    QStringList values;
    if (!takeOptionValues(args, QStringLiteral("--pages"), values) || values.size() > 1)
        return false;
    if (values.isEmpty())
        return true;
    bool ok = false;
    pages = values.first().toInt(&ok);
    // The number must parse and lie in range: "0", "11" when kMaxSearchPages is 10, and "two" are
    // all refused.
    return ok && pages >= 1 && pages <= kMaxSearchPages;
}

int searchSource(QStringList args, QTextStream& out)
{
    RowFormat format = RowFormat::Text;
    // The flag is removed before the other options, so its position among them does not matter.
    const bool shares = takeFlag(args, QStringLiteral("--check-links"));
    QString engineId;
    bool engineGiven = false;
    int pages = 1;
    if (!takeFormatOption(args, format) || !takeEngineOption(args, engineId, engineGiven)
        || !takePagesOption(args, pages) || args.size() != 2)
        return usageError();
    const int index = findSource(args.at(0));
    // An unknown source, or an empty first address, is bad usage before any request goes out.
    if (index < 0 || addressOf(index, args.at(1)).isEmpty())
        return usageError();
    // A list source asks its own site, never an engine.
    const SearchSource& source = loadedSources().at(index);
    // --engine must name a known engine and is refused for a list source, which asks only its own
    // site.
    if (engineGiven
        && (FindEngine(loadedRules().engines, engineId).isNull()
            || source.kind != SourceKind::SiteSearch))
        return usageError();
    QTextStream errors(stderr);
    // RunSearch does the fetching and printing and returns the exit status.
    return RunSearch(source, args.at(1), format, out, errors, loadedRules().engines, shares,
                     engineId, pages);
}

// Takes "--keyword K" or "--keyword=K" out of the arguments. False when the
// option has no value.
bool takeKeywordOption(QStringList& args, QString& keyword)
{
    QStringList values;
    if (!takeOptionValues(args, QStringLiteral("--keyword"), values))
        return false;
    // The last --keyword wins; none leaves the default.
    if (!values.isEmpty())
        keyword = values.last();
    return true;
}

int checkSources(QStringList args, QTextStream& out)
{
    RowFormat format = RowFormat::Text;
    QString keyword = QStringLiteral("电影");
    // A keyword that SearchKeyword makes empty is refused up front, since no source could be
    // searched for it.
    if (!takeFormatOption(args, format) || !takeKeywordOption(args, keyword)
        || SearchKeyword(keyword).isEmpty())
        return usageError();
    QList<SearchSource> sources;
    // Names are kept in the order given; a name given twice is checked twice, and one unknown name
    // refuses the whole command.
    for (const QString& name : std::as_const(args)) {
        const int index = findSource(name);
        if (index < 0)
            return usageError();
        sources.append(loadedSources().at(index));
    }
    // No names means every loaded source, in list order.
    if (args.isEmpty())
        sources = loadedSources();

    // The network manager, the check and the rest state live on the stack for as long as the event
    // loop below runs.
    QNetworkAccessManager network;
    SourceCheck check(&network);
    EngineRest rest;
    // With the rest state set, engines at rest are skipped as a search skips them.
    check.setRest(&rest);
    QEventLoop loop;
    bool allOk = true;
    bool first = true;
    if (format == RowFormat::Json)
        out << '[';
    // The handler captures locals by reference and runs inside loop.exec(); allOk stays false once
    // any source is not Ok.
    QObject::connect(
        &check, &SourceCheck::sourceChecked, &loop, [&](const SourceCheckResult& result) {
            allOk = allOk && result.outcome == SourceCheckOutcome::Ok;
            const QString word = SourceCheckOutcomeWord(result.outcome);
            if (format == RowFormat::Json) {
                // first picks the separator, so two results print "[", "\n{...}", ",\n{...}" and
                // then "\n]".
                out << (first ? "\n" : ",\n") << "{\"name\": " << JsonString(result.name)
                    << ", \"answered_by\": " << JsonString(result.answeredBy)
                    << ", \"outcome\": " << JsonString(word) << ", \"rows\": " << result.rows
                    << ", \"elapsed_ms\": " << result.elapsedMs
                    << ", \"reason\": " << JsonString(result.reason) << '}';
            } else {
                QString outcome = word;
                // An ok outcome carries the row count, as in "ok 3"; other outcomes carry their
                // reason when there is one.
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
    // Both signals are connected before start, so no result sent once the check runs goes
    // unhandled; finished ends loop.exec().
    QObject::connect(&check, &SourceCheck::finished, &loop, &QEventLoop::quit);
    check.start(sources, keyword, configuredEngines());
    loop.exec();
    // With no result, the array closes at once as "[]".
    if (format == RowFormat::Json)
        out << (first ? "]\n" : "\n]\n");
    return allOk ? 0 : kCheckNotOkStatus;
}

// A subcommand name matched exactly against the first argument, and the function that receives the
// arguments after it.
struct Command
{
    const char* name;
    int (*run)(QStringList args, QTextStream& out);
};

// Every subcommand; each checks its own arguments.
const Command kCommands[] = {
    {"sources", listSources},   {"engines", listEngines}, {"rules", printRules},
    {"address", printAddress},  {"parse", parsePage},     {"search", searchSource},
    {"check-link", checkLinks}, {"check", checkSources},
};

// args comes without the program name; --help and -h count only as the first argument.
int run(QStringList args, QTextStream& out)
{
    if (args.isEmpty())
        return usageError();
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        out << kHelp;
        return 0;
    }
    // Names are compared whole, so "check" and "check-link" never match each other.
    for (const Command& c : kCommands) {
        if (command == QLatin1String(c.name))
            return c.run(args, out);
    }
    return usageError();
}

} // namespace

int main(int argc, char* argv[])
{
    // A reader that went away then fails the write, which is reported
    // below, instead of ending the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // The application object is created before its argument list is read and before any network
    // object exists.
    QCoreApplication app(argc, argv);

    // One buffered stream for everything the commands print; the file under
    // it passes each full buffer straight on and keeps the reason of a
    // failed write.
    QFile standardOutput;
    // Unbuffered here because the QTextStream on top already buffers; a failed write leaves its
    // reason in the file's errorString.
    standardOutput.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream out(&standardOutput);

    {
        // The sources are loaded before any command runs; the messages about the file go to
        // standard error, and the command runs anyway with whatever of the file was accepted.
        const SourceSet set = LoadSources(SourcesFilePath());
        loadedRules() = set;
        QTextStream errors(stderr);
        for (const QString& message : set.messages)
            errors << "sarnivo-cli: " << message << '\n';
    }
    // mid(1) drops the program name.
    const int status = run(app.arguments().mid(1), out);
    out.flush();
    // A failed write replaces the command's own status with kIoErrorStatus, after the file's
    // reason has gone to standard error.
    if (out.status() != QTextStream::Ok) {
        QTextStream(stderr) << "sarnivo-cli: standard output: " << standardOutput.errorString()
                            << '\n';
        return kIoErrorStatus;
    }
    return status;
}
