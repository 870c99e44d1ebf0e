#include "Commands.h"
#include "Rules.h"

#include "common/LoadedPage.h"
#include "extract/Charset.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sarnivo::cli {

namespace {

const char kHelp[] =
    "  sarnivo-cli parse [--format json] site|magnet [FILE]\n"
    "      Read a saved page from FILE (or standard input when FILE is missing or -),\n"
    "      at most its first 16 MiB as the page loader does (reading stops there),\n"
    "      decode it as the page loader's pages are (its charset, else UTF-8), read it\n"
    "      with the rules of the first engine of the rules (site: baidu) or of the\n"
    "      magnet list source (magnet: the first list source, 电影磁力下载) the way the\n"
    "      window does, and print the rows the window then shows, each as it is read,\n"
    "      one per line: number, title and link, separated by tabs; a row without a\n"
    "      link has an empty number. Inside a field a tab, newline, carriage return and\n"
    "      backslash are written \\t, \\n, \\r, \\\\, and every other control character\n"
    "      (U+0000 to U+001F, U+007F, U+0080 to U+009F) as \\xHH, its code in two\n"
    "      lowercase hex digits (an escape character is \\x1b), so no page can drive\n"
    "      the terminal.\n"
    "      --format json prints one JSON object instead, a row a line (here on two):\n"
    "        {\"rows\": [\n"
    "        {\"row\": 1, \"number\": \"1\", \"title\": \"...\", \"link\": \"...\",\n"
    "         \"target\": \"...\", \"size\": \"...\", \"date\": \"...\"},\n"
    "        ...\n"
    "        ], \"count\": <rows>, \"found\": \"<found count text>\",\n"
    "        \"elapsed\": \"<elapsed time text>\", \"found_count\": <rows>,\n"
    "        \"elapsed_ms\": <milliseconds the parse took>,"
    " \"engine\": \"<ID>\"}\n"
    "      where \"target\" is the destination the page gives for the link, empty when\n"
    "      it gives none, \"size\" and \"date\" what a list source's page says of the\n"
    "      row (empty elsewhere), and \"engine\" names the engine whose page it was\n"
    "      (list sources have none). Every control character, DEL and U+0080 to\n"
    "      U+009F included, is written \\u00XX. Each row is written as it is read\n"
    "      and the count follows the rows, so that no list of rows is held.\n"
    "      --format csv prints the rows as CSV with the columns of the window's\n"
    "      export, 序号,资源名称,链接,目标,大小,日期,状态 (number, title, link,\n"
    "      target, size, date, share state), a header line and then a record a row,\n"
    "      each ending with CR LF, a field holding a comma, a double quote or a line\n"
    "      break in double quotes (RFC 4180). It is for programs that read a pipe:\n"
    "      UTF-8 without a byte order mark, and every field exactly as the page has\n"
    "      it, without the \"'\" the window's export puts before a field a spreadsheet\n"
    "      would run as a formula (=, +, -, @). To open the rows in a spreadsheet,\n"
    "      export them from the window, or import the file as UTF-8 text there. On a\n"
    "      terminal, a control character but tab and line feed is written as in the\n"
    "      tab form (\\r, \\x1b, ...).\n"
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
    "      printed (JSON: its object with no rows; CSV: the header line), standard\n"
    "      error says it blocked the search and the exit status is 4. When the page\n"
    "      has no rows and is neither the site's own page of no results nor one its\n"
    "      rules know (its markup changed, say), or is a page the rules call a\n"
    "      failure, standard error says so and the exit status is 3.\n";

void declare(QCommandLineParser& parser)
{
    parser.addOption(FormatOption(true));
    parser.addOption(EngineOption(u"Read the page with the rules of this engine (site)."_s));
    parser.addOption(SourceOption(
        u"Read the page with the rules of this list source, a caption or an index (magnet)."_s));
    parser.addPositionalArgument(u"site|magnet"_s, u"An engine's result page, or a list's."_s);
    parser.addPositionalArgument(u"FILE"_s, u"The saved page; standard input when - or none."_s,
                                 u"[FILE]"_s);
}

// The page in FILE, or on standard input for "-": its first kMaxPageBytes
// at most, as the page loader keeps of a body. Reading stops there, so an
// endless input (a device, a pipe that never closes) ends too. False with
// the reason when it cannot be read.
bool readPage(QFile& file, const QString& fileName, QByteArray& bytes, QString& reason)
{
    // Unbuffered: the bytes go straight into `bytes`, with no copy between.
    bool opened = false;
    if (fileName == u"-") {
        opened = file.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered);
    } else {
        file.setFileName(fileName);
        opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    if (!opened) {
        reason = file.errorString();
        return false;
    }
    // A regular file is mapped rather than copied: a UTF-8 page is then
    // parsed where it lies. The mapping lasts as long as `file`.
    if (!file.isSequential() && file.size() > 0) {
        const qint64 length = qMin<qint64>(file.size(), kMaxPageBytes);
        if (uchar* mapped = file.map(0, length)) {
            bytes =
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(length));
            return true;
        }
    }
    // A file that tells its size is read into one buffer one byte larger,
    // which the end of the file leaves unfilled; anything else gets room for
    // the whole limit, which takes memory only as it fills.
    const qint64 told = file.isSequential() ? kMaxPageBytes : file.size() + 1;
    bytes = QByteArray(qsizetype(qBound<qint64>(1, told, kMaxPageBytes)), Qt::Uninitialized);
    qsizetype size = 0;
    while (size < kMaxPageBytes) {
        if (size == bytes.size())
            bytes.resize(qMin(kMaxPageBytes, 2 * size));
        const qint64 n = file.read(bytes.data() + size, bytes.size() - size);
        if (n < 0) {
            reason = file.errorString();
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        size += qsizetype(n);
    }
    bytes.resize(size);
    return true;
}

// Reads the page with the engine's rules and writes its rows as they are
// made; returns the answer (its rows handed over, not kept).
EngineAnswer writeRows(const Engine& engine, const LoadedPage& page, PrintOptions options,
                       QTextStream& out)
{
    // Each row is written as the parse makes it and the count follows the
    // rows: a page of a million tiny rows is never held as a list of rows.
    RowWriter writer(out, options);
    qsizetype index = 0;
    QElapsedTimer clock;
    clock.start();
    const EngineAnswer answer = engine.read(page, [&](SearchResult&& row) {
        if (writer.ok())
            writer.write(index++, row);
    });
    writer.setElapsedSeconds(
        answer.kind == EngineAnswer::Kind::Rows ? double(clock.nsecsElapsed()) / 1e9 : -1);
    writer.finish();
    return answer;
}

int run(const QCommandLineParser& parser, QTextStream& out)
{
    const QStringList arguments = parser.positionalArguments();
    const std::optional<RowFormat> format = FormatOf(parser, true);
    const std::optional<QString> engineId = SingleValue(parser, u"engine"_s);
    const std::optional<QString> sourceName = SingleValue(parser, u"source"_s);
    if (!format || !engineId || !sourceName || arguments.isEmpty() || arguments.size() > 2)
        return UsageError(kParseCommand);
    const QString kind = arguments.at(0);
    const bool list = kind == u"magnet";
    const bool engineGiven = parser.isSet(u"engine"_s);
    const bool sourceGiven = parser.isSet(u"source"_s);
    if ((!list && kind != u"site") || (list && engineGiven) || (!list && sourceGiven))
        return UsageError(kParseCommand);

    // The page is read as it came from the engine's (or site's) address.
    Engine engine;
    QString who;
    if (list) {
        int index = -1;
        if (!sourceGiven) {
            for (qsizetype i = 0; i < Sources().size() && index < 0; ++i) {
                if (Sources().at(i).kind == SourceKind::ListSearch)
                    index = int(i);
            }
        } else {
            index = FindSource(*sourceName);
        }
        if (index < 0 || Sources().at(index).kind != SourceKind::ListSearch)
            return UsageError(kParseCommand);
        engine = Engine(Sources().at(index).list);
        who = Sources().at(index).caption;
    } else {
        const QList<Engine>& engines = Rules().engines;
        engine = engineGiven ? FindEngine(engines, *engineId)
                             : (engines.isEmpty() ? Engine() : engines.first());
        if (engine.isNull())
            return UsageError(kParseCommand);
        who = engine.id();
    }
    const QUrl base = list ? engine.baseAddress() : EngineBaseAddress(engine);
    const QString fileName = arguments.value(1, u"-"_s);

    LoadedPage page;
    QFile file;
    QString reason;
    if (!readPage(file, fileName, page.body, reason)) {
        Complain((fileName == u"-" ? u"standard input"_s : fileName) + u": "_s + reason);
        return kIoErrorStatus;
    }
    page.requestedUrl = base;
    page.finalUrl = base;
    page.httpStatus = 200;

    PrintOptions options;
    options.format = *format;
    options.engine = engine.id();
    options.terminal = ::isatty(STDOUT_FILENO) == 1;
    const EngineAnswer answer = writeRows(engine, page, options, out);
    if (answer.kind == EngineAnswer::Kind::Rows)
        return 0;
    // The rows first, then what went wrong, when both go to one terminal.
    out.flush();
    switch (answer.kind) {
    case EngineAnswer::Kind::Blocked:
        Complain(who + u": blocked: the page is the engine's check for a human, not its results"_s);
        return kSearchBlockedStatus;
    case EngineAnswer::Kind::NotUnderstood:
        Complain(who
                 + u": the page was not understood: it has no rows and is not the site's own "
                   u"page of no results (its markup may have changed)"_s);
        return kSearchFailedStatus;
    default:
        Complain(who + u": "_s + answer.reason);
        return kSearchFailedStatus;
    }
}

} // namespace

const Command kParseCommand{
    "parse", "parse [--format text|json|csv] [--engine ID | --source NAME] site|magnet [FILE]",
    kHelp, declare, run};

} // namespace sarnivo::cli
