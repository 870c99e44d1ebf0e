/*
 * Runs the command-line tool as a child process through each of its commands and checks standard
 * output, standard error and the exit status. It covers help text, option spellings, the source
 * list, and addresses compared with what the library's own Engine::request builds. It also covers
 * parse of captured and handmade pages, usage errors with status 2, and unreadable input or
 * unwritable output with status 1. Further tests cover the page-size limit, terminal controls in
 * text output, memory while streaming JSON, and CSV round trips. Many tests run one input in two
 * forms, such as text against JSON or the plain command against one with an option. Helpers like
 * unescapeField and jsonOf turn the forms back into comparable values.
 */
#include "CliRunner.h"
#include "CsvReader.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include "engines/Engine.h"
#include "extract/Charset.h"
#include "results/ResultsExport.h"
#include "sources/SourcesFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

using sarnivo::test::CliOptions;
using sarnivo::test::CliRun;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadTestData;
using sarnivo::test::RunCli;
using sarnivo::test::TestHttpServer;

namespace {

// Decoded result of one run. exitCode keeps -1 unless RunCli's result sets it.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// input is written to the tool's standard input; the default is empty.
Run runCli(const QStringList& args, const QByteArray& input = {})
{
    const CliRun run = RunCli(args, input);
    return {run.exitCode, run.outText(), run.errText()};
}

// SARNIVO_TEST_DATA_DIR is a string-literal macro, joined at compile time with "/" into the folder
// prefix.
QString dataFile(const char* name)
{
    return QStringLiteral(SARNIVO_TEST_DATA_DIR "/") + QLatin1String(name);
}

// Splits at line feeds and drops the one empty piece after a final newline, so "" gives no lines.
QStringList lines(const QString& out)
{
    QStringList result = out.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Reverses the tab form's escapes.
QString unescapeField(const QString& field)
{
    // Matches a backslash and then either x with two lowercase hex digits or any single character.
    static const QRegularExpression escape(u"\\\\(x[0-9a-f]{2}|.)"_s);
    QString text;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(field); it.hasNext();) {
        const auto match = it.next();
        // Copies the unescaped run between the previous match and this one unchanged.
        text += field.mid(at, match.capturedStart() - at);
        const QString code = match.captured(1);
        // A three-character capture is the xHH form, read as a hex code, so "\\x1b" becomes
        // U+001B. t, n and r become tab, line feed and carriage return. Any other character stands
        // for itself, so "\\\\" becomes one backslash.
        text += code.size() == 3 ? QChar(code.mid(1).toUShort(nullptr, 16))
                : code == u"t"_s ? QChar(u'\t')
                : code == u"n"_s ? QChar(u'\n')
                : code == u"r"_s ? QChar(u'\r')
                                 : code.at(0);
        at = match.capturedEnd();
    }
    // Appends whatever follows the last escape, or the whole field if it had none.
    return text + field.mid(at);
}

// A parse failure still returns an empty object, so later comparisons fail. The first 200 bytes
// are logged to show what came instead of JSON.
QJsonObject jsonOf(const QByteArray& out)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(out, &error).object();
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", out.left(200).constData());
    return object;
}

// Titles of the rows array in order. An object without rows gives an empty list.
QStringList titlesOf(const QJsonObject& json)
{
    QStringList titles;
    for (const auto row : json.value(u"rows").toArray())
        titles << row.toObject().value(u"title").toString();
    return titles;
}

// The title is inserted as is, so callers write JSON escapes such as \\n themselves. Every
// result's url is "x".
QByteArray siteResult(const QByteArray& title)
{
    return "<div data-tools='{\"title\":\"" + title + "\",\"url\":\"x\"}'></div>\n";
}

// A site page longer than the limit: result A at its start, result C ending
// on the limit's last byte, result B just past it.
QByteArray overLimitPage()
{
    const QByteArray head = "<html><body>\n" + siteResult("A");
    const QByteArray last = siteResult("C");
    QByteArray page = head;
    // Room for the page plus what follows the limit, so the loop does not reallocate.
    page.reserve(sarnivo::kMaxPageBytes + 4096);
    const QByteArray filler = "<p>filler</p>\n";
    while (page.size() + filler.size() <= sarnivo::kMaxPageBytes - last.size())
        page += filler;
    page += QByteArray(sarnivo::kMaxPageBytes - last.size() - page.size(), ' ');
    page += last;
    return page + siteResult("B") + "</body></html>\n";
}

// Where standard input comes from, or the page file, in the limit's cases.
enum class PageVia { FileArgument, Pipe, EndlessFileArgument, EndlessInput };

} // namespace

// QTest::addColumn<PageVia> needs the enum registered as a metatype.
Q_DECLARE_METATYPE(PageVia)

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Each slot is one test. The _data slots give the rows their namesakes run once each.
    void help_documentsEveryCommand();
    void help_ofEachCommandNamesItsOptions_data();
    void help_ofEachCommandNamesItsOptions();
    void options_eachSpellingAndPlaceGivesTheSameRun_data();
    void options_eachSpellingAndPlaceGivesTheSameRun();
    void sources_listsTwentyInGroupOrder();
    void address_isWhatTheWindowRequests_data();
    void address_isWhatTheWindowRequests();
    void parse_fixture_data();
    void parse_fixture();
    void parse_escapesFieldsAndReadsStandardInput();
    void badUsage_printsOneUsageLineAndExits2_data();
    void badUsage_printsOneUsageLineAndExits2();
    void unreadableFile_namesItAndExits1_data();
    void unreadableFile_namesItAndExits1();
    void parse_readsNoMoreThanTheLoaderKeeps_data();
    void parse_readsNoMoreThanTheLoaderKeeps();
    void textOutput_cannotDriveTheTerminal_data();
    void textOutput_cannotDriveTheTerminal();
    void json_rowsOfADensePageStreamed();
    void csv_readsBackAsTheRows_data();
    void csv_readsBackAsTheRows();
    void unwritableOutput_isReportedWithStatus1_data();
    void unwritableOutput_isReportedWithStatus1();
};

// Each phrase must appear in the general help: the commands' usage lines, output members, exit
// statuses and the [Shares] setting.
void TestCli::help_documentsEveryCommand()
{
    const Run run = runCli({u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    for (const QString& word : {u"sources"_s,
                                u"address SOURCE KEYWORD"_s,
                                u"parse [--format json] site|magnet [FILE]"_s,
                                u"sarnivo-cli rules\n"_s,
                                u"resting until"_s,
                                u"\"size\""_s,
                                u"unreadable REASON"_s,
                                u"\"elapsed\""_s,
                                u"Exit status"_s,
                                u"exit status is 4"_s,
                                u"\\x1b"_s,
                                u"\"found_count\""_s,
                                u"\"elapsed_ms\""_s,
                                u"standard output that\ncannot be written"_s,
                                u"sarnivo-cli engines\n"_s,
                                u"--engine ID site [FILE]"_s,
                                u"\"target\""_s,
                                u"\"engine\": \"<ID>\"}"_s,
                                u"check-link [--format json] URL..."_s,
                                u"needs_code"_s,
                                u"unsupported"_s,
                                u"\"share\""_s,
                                u"search [--format json] [--check-links]"_s,
                                u"[Shares], key baidu"_s,
                                u"4 as search and parse --engine say"_s})
        QVERIFY2(run.out.contains(word), qPrintable(word));
}

void TestCli::help_ofEachCommandNamesItsOptions_data()
{
    QTest::addColumn<QString>("command");
    // named must all appear in that command's help, and so must "-h, --help". notNamed must not.
    QTest::addColumn<QStringList>("named");    // options and arguments its help names
    QTest::addColumn<QStringList>("notNamed"); // what it has not

    const QString format = u"--format <FORMAT>"_s;
    // Commands without output forms must not offer --format.
    QTest::newRow("sources") << u"sources"_s << QStringList() << QStringList{format};
    QTest::newRow("engines") << u"engines"_s << QStringList{u"Order=<id>"_s} << QStringList{format};
    QTest::newRow("rules") << u"rules"_s << QStringList() << QStringList{format};
    QTest::newRow("address") << u"address"_s << QStringList{u"SOURCE"_s, u"KEYWORD"_s}
                             << QStringList{format};
    // parse takes an engine and a source but has no links to check.
    QTest::newRow("parse")
        << u"parse"_s
        << QStringList{format,           u"json or csv"_s, u"--engine <ID>"_s, u"--source <NAME>"_s,
                       u"site|magnet"_s, u"FILE"_s}
        << QStringList{u"--check-links"_s};
    // search checks links but takes the source as an argument, not as --source.
    QTest::newRow("search")
        << u"search"_s
        << QStringList{format,      u"json or csv"_s, u"--check-links"_s, u"--engine <ID>"_s,
                       u"SOURCE"_s, u"KEYWORD"_s}
        << QStringList{u"--source <NAME>"_s};
    // check and check-link offer --format but not csv, and check-link has no --engine.
    QTest::newRow("check") << u"check"_s << QStringList{format, u"--keyword <K>"_s, u"NAME"_s}
                           << QStringList{u"csv"_s};
    QTest::newRow("check-link") << u"check-link"_s << QStringList{format, u"URL"_s}
                                << QStringList{u"csv"_s, u"--engine"_s};
}

void TestCli::help_ofEachCommandNamesItsOptions()
{
    QFETCH(QString, command);
    QFETCH(QStringList, named);
    QFETCH(QStringList, notNamed);

    const Run help = runCli({command, u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.err, QString());
    QVERIFY2(help.out.startsWith(u"Usage: sarnivo-cli "_s + command), qPrintable(help.out));
    for (const QString& word : std::as_const(named) + QStringList{u"-h, --help"_s})
        QVERIFY2(help.out.contains(word), qPrintable(word));
    for (const QString& word : std::as_const(notNamed))
        QVERIFY2(!help.out.contains(word), qPrintable(word));
    // What it says of the command is what the tool's --help says of it.
    const qsizetype start = help.out.indexOf(u"\n\n"_s) + 2;
    const qsizetype end = help.out.indexOf(u"\nOptions:"_s);
    QVERIFY(start > 1 && end > start);
    const QString said = help.out.mid(start, end - start);
    QVERIFY2(said.startsWith(u"  sarnivo-cli "_s + command), qPrintable(said));
    // The description must appear, word for word, in the general help.
    QVERIFY(runCli({u"--help"_s}).out.contains(said));
    // -h as well, and the help wherever it stands among the arguments.
    QCOMPARE(runCli({command, u"-h"_s}).out, help.out);
    // A stray argument before --help still gives help, not a usage error.
    QCOMPARE(runCli({command, u"x"_s, u"--help"_s}).out, help.out);
}

void TestCli::options_eachSpellingAndPlaceGivesTheSameRun_data()
{
    QTest::addColumn<QStringList>("one");
    QTest::addColumn<QStringList>("other");
    QTest::addColumn<QByteArray>("page"); // on standard input
    QTest::addColumn<QString>("out");     // what the output holds

    // The comma in the title makes the CSV form quote it. The one link is matched to the one
    // result.
    const QByteArray site = "<html><body>\n" + siteResult("一, 二")
                            + "<a href=\"http://www.baidu.com/link?url=L1\">\n</body></html>\n";
    const QByteArray bing = ReadTestData(u"bing-2024-03-q-microsoft-wikipedia.html"_s);
    const QByteArray magnet = "<html><body><a class=\"title\" href=\"/x\">片</a>"
                              "<a href=\"magnet:?xt=urn:btih:ABC\">m</a></body></html>";
    // The space-separated and the = spelling, before or after the kind, must give the same output.
    QTest::newRow("--format csv, --format=csv after the kind")
        << QStringList{u"parse"_s, u"--format"_s, u"csv"_s, u"site"_s}
        << QStringList{u"parse"_s, u"site"_s, u"--format=csv"_s} << site << u"1,\"一, 二\",http"_s;
    // A later --format replaces an earlier one, so json then text equals no option at all: the
    // default text form.
    QTest::newRow("the last --format counts")
        << QStringList{u"parse"_s, u"--format"_s, u"json"_s, u"--format=text"_s, u"site"_s}
        << QStringList{u"parse"_s, u"site"_s} << site << u"1\t一, 二\thttp"_s;
    // "-" names standard input. Both runs read the captured Bing page from it.
    QTest::newRow("--engine ID, --engine=ID after the file")
        << QStringList{u"parse"_s, u"--engine"_s, u"bing"_s, u"site"_s, u"-"_s}
        << QStringList{u"parse"_s, u"site"_s, u"-"_s, u"--engine=bing"_s} << bing
        << u"1\tMicrosoft - Wikipedia\t"_s;
    // Index 2 and the caption name the same source, the magnet list, as the sources test shows.
    QTest::newRow("--source by index, --source= by caption")
        << QStringList{u"parse"_s, u"--source"_s, u"2"_s, u"magnet"_s}
        << QStringList{u"parse"_s, u"magnet"_s, u"--source=电影磁力下载"_s} << magnet
        << u"\t片\t"_s;
    // An argument that begins with '-' goes after --.
    QTest::newRow("-- before a keyword that begins with -")
        << QStringList{u"address"_s, u"0"_s, u"--"_s, u"-1"_s}
        << QStringList{u"address"_s, u"--"_s, u"百度网盘"_s, u"-1"_s} << QByteArray()
        << u"word=-1+site"_s;
}

void TestCli::options_eachSpellingAndPlaceGivesTheSameRun()
{
    QFETCH(QStringList, one);
    QFETCH(QStringList, other);
    QFETCH(QByteArray, page);
    QFETCH(QString, out);

    // Both runs get the same standard input, so any difference comes from the arguments alone.
    const Run first = runCli(one, page);
    const Run second = runCli(other, page);
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.err, QString());
    QVERIFY2(first.out.contains(out), qPrintable(first.out));
    QCOMPARE(second.exitCode, first.exitCode);
    QCOMPARE(second.out, first.out);
    QCOMPARE(second.err, first.err);
}

// Each line is index, caption, kind and address, with indexes 0 to 19 in order. Only index 2 is a
// list source.
void TestCli::sources_listsTwentyInGroupOrder()
{
    const Run run = runCli({u"sources"_s});
    QCOMPARE(run.exitCode, 0);
    const QStringList rows = lines(run.out);
    QCOMPARE(rows.size(), 20);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList fields = rows.at(i).split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), QString::number(i));
        QCOMPARE(fields.at(2), i == 2 ? u"list"_s : u"site"_s);
        QVERIFY(!fields.at(3).isEmpty());
    }
    QCOMPARE(rows.at(0), u"0\t百度网盘\tsite\tpan.baidu.com"_s);
    QCOMPARE(rows.at(2), u"2\t电影磁力下载\tlist\thttp://www.cilimao.info"_s);
}

void TestCli::address_isWhatTheWindowRequests_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("keyword");

    // Keywords that need trimming or percent-encoding, in both site and list sources.
    QTest::newRow("site, chinese with spaces around") << 0 << u" C# 入门\t"_s;
    QTest::newRow("site, characters of a query") << 13 << u"100% a+b&c=d#e?f"_s;
    QTest::newRow("site, line breaks inside") << 0 << u"a\r\nb\nc"_s;
    QTest::newRow("magnet, space") << 2 << u"a b"_s;
    QTest::newRow("magnet, slash and percent") << 2 << u"AC/DC 50%"_s;
}

void TestCli::address_isWhatTheWindowRequests()
{
    QFETCH(int, index);
    QFETCH(QString, keyword);

    // The source is taken from the library's table, so the caption and index runs can be compared
    // with the library's own request.
    const sarnivo::SearchSource source = sarnivo::BuiltInSources().at(index);
    const Run byCaption = runCli({u"address"_s, source.caption, keyword});
    const Run byIndex = runCli({u"address"_s, QString::number(index), keyword});

    QCOMPARE(byCaption.exitCode, 0);
    QCOMPARE(byCaption.err, QString());
    QCOMPARE(byIndex.out, byCaption.out);
    // One line, the address the window's search loads first: the first
    // engine's for a site, the list site's own for a list source.
    const sarnivo::Engine asked = source.kind == sarnivo::SourceKind::ListSearch
                                      ? sarnivo::Engine(source.list)
                                      : sarnivo::BuiltInEngines().first();
    const QUrl address = asked.request(sarnivo::SearchRequest{source, keyword}).url;
    QVERIFY(address.isValid());
    // The output is the fully encoded address and one line feed, and the caption and index forms
    // give it byte for byte.
    QCOMPARE(byCaption.out, address.toString(QUrl::FullyEncoded) + u"\n"_s);
    QCOMPARE(lines(byCaption.out).size(), 1);
}

void TestCli::parse_fixture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("titles");
    // Rows 1 to linked carry a number and a link, and rows after that carry neither.
    QTest::addColumn<int>("linked"); // rows 1..linked carry number and link
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("lastTitle");
    QTest::addColumn<QString>("firstLink");
    // Expected exit status: 0 for a results page, 3 and 4 for the failure pages below.
    QTest::addColumn<int>("exitCode");

    // The captured pages: every data-tools attribute describes its result,
    // so each row holds that result's own title and link.
    QTest::newRow("2015: 10 results, single-quoted JSON")
        << dataFile("baidu-serp-2015-01-a-page9.html") << u"site"_s << 10 << 10
        << u"Physica A: Statistical Mechanics and its Applications -"_s
        << u"会员目录: A a B b - A\uFFFD\uFFFD\uFFFD Kovrigina | LinkedIn"_s
        << u"http://www.baidu.com/link?url=SMzQRszabNb9YTIU2EOcCFgPpo5kqgh3mBI5IUu7idDDz5ySZog"
           u"oae6OxIWPurDWNsmzjrt3j6uNa0rhGfOwEK"_s
        << 0;
    QTest::newRow("2018: 10 results, single-quoted JSON")
        << dataFile("baidu-serp-2018-09-wd-lianyungang.html") << u"site"_s << 10 << 10
        << u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s
        << u"月子中心推广-骐扬全网营销-专业从事月子会所精准客户宣传推广!"_s
        << u"http://www.baidu.com/link?url=jeV0NQCH2RHB4swmfQTDjb9z1LnCMKMH5WcZS56XvEr50j3ox9y"
           u"ERNH6CPGFYruc"_s
        << 0;
    QTest::newRow("2021: 8 results, an information card first")
        << dataFile("baidu-serp-2021-05-wd-hello.html") << u"site"_s << 8 << 8
        << u"hello - 百度翻译"_s << u"hello是什么意思"_s << u"http://fanyi.baidu.com/#en/zh/hello"_s
        << 0;
    QTest::newRow("2022: 9 results, entity-encoded")
        << dataFile("baidu-serp-2022-12-wd-worldcup.html") << u"site"_s << 9 << 9
        << u"荷兰阿根廷场上爆发冲突差点引发两队群殴……"_s
        << u"荷兰vs阿根廷前瞻:历史上有五次交锋,近两场比分均为0-0"_s
        << u"http://www.baidu.com/link?url=lRfph9n9lg9YhYStxQ-Rb8_tK1aFKxsZQ_k1O9lY9ow2bAhNwu9"
           u"Hlff1njWIAe6tb_HzM8zI564z6vrayXOVZKzX7kKUuVdcHzRaDIjinM7"_s
        << 0;
    // A page that sends the browser back to plain http is a failure with its
    // reason (3); the check for a human is a block (4).
    QTest::newRow("redirect stub")
        << dataFile("baidu-https-redirect-stub-2018-03.html") << u"site"_s << 0 << 0 << QString()
        << QString() << QString() << 3;
    QTest::newRow("security check page")
        << dataFile("baidu-security-verify-2020-06.html") << u"site"_s << 0 << 0 << QString()
        << QString() << QString() << 4;
    // The search page read with the magnet rules gives no rows, and still status 0.
    QTest::newRow("search page read as magnet list")
        << dataFile("baidu-serp-2022-12-wd-worldcup.html") << u"magnet"_s << 0 << 0 << QString()
        << QString() << QString() << 0;
}

void TestCli::parse_fixture()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(int, titles);
    QFETCH(int, linked);
    QFETCH(QString, firstTitle);
    QFETCH(QString, lastTitle);
    QFETCH(QString, firstLink);
    QFETCH(int, exitCode);

    const Run json = runCli({u"parse"_s, u"--format"_s, u"json"_s, kind, file});
    QCOMPARE(json.exitCode, exitCode);
    // The JSON begins with exactly this text, as the tool writes it.
    QVERIFY2(json.out.startsWith(u"{\"rows\": ["_s), qPrintable(json.out.left(80)));
    QJsonParseError error;
    const QJsonObject page = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // count and found_count both equal the number of rows read.
    QCOMPARE(page.value(u"count").toInt(-1), titles);
    QCOMPARE(page.value(u"found_count").toInt(-1), titles);
    QVERIFY(page.value(u"elapsed_ms").isDouble());
    // Site pages are Baidu's unless --engine says otherwise; magnet lists are no engine's.
    QCOMPARE(page.value(u"engine").toString(u"none"_s), kind == u"site" ? u"baidu"_s : u"none"_s);
    // found reads "找到 N 条结果" with N the row count, 0 included.
    QCOMPARE(page.value(u"found").toString(), u"找到 %1 条结果"_s.arg(titles));
    // No rows were read from a page that is no answer: no time for it.
    QCOMPARE(QRegularExpression(u"^用时 \\d+\\.\\d\\d 秒$"_s)
                 .match(page.value(u"elapsed").toString())
                 .hasMatch(),
             exitCode == 0);
    const QJsonArray rows = page.value(u"rows").toArray();
    QCOMPARE(rows.size(), titles);
    for (int k = 1; k <= rows.size(); ++k) {
        const QJsonObject row = rows.at(k - 1).toObject();
        QCOMPARE(row.value(u"row").toInt(), k);
        // Rows are numbered from 1 in row. number holds that same count as text while k is at most
        // linked, and is empty after.
        QCOMPARE(row.value(u"number").toString(), k <= linked ? QString::number(k) : QString());
        QCOMPARE(row.value(u"link").toString().isEmpty(), k > linked);
        // The captured pages give some rows the destination of their container.
        const QString target = row.value(u"target").toString(u"missing"_s);
        QVERIFY2(target.isEmpty() || target.startsWith(u"http"_s), qPrintable(target));
    }
    if (titles > 0) {
        QCOMPARE(rows.first().toObject().value(u"title").toString(), firstTitle);
        QCOMPARE(rows.last().toObject().value(u"title").toString(), lastTitle);
        QCOMPARE(rows.first().toObject().value(u"link").toString(), firstLink);
    }

    // The tab form holds the same rows, one line each.
    const Run text = runCli({u"parse"_s, kind, file});
    QCOMPARE(text.exitCode, exitCode);
    // Standard error is empty exactly when the status is 0.
    QCOMPARE(text.err.isEmpty(), exitCode == 0);
    const QStringList textRows = lines(text.out);
    QCOMPARE(textRows.size(), titles);
    if (titles > 0) {
        QString escapedFirst = firstTitle;
        // The expected text line escapes only line feeds in the title.
        escapedFirst.replace(u"\n"_s, u"\\n"_s);
        QCOMPARE(textRows.first(), u"1\t"_s + escapedFirst + u"\t"_s + firstLink);
    }
}

void TestCli::parse_escapesFieldsAndReadsStandardInput()
{
    // The first data-tools JSON holds a raw tab and a raw CR LF, with backslashes. The second
    // holds backslash-escaped quotes. The single anchor gives only the first result a link.
    const QByteArray page =
        "<html><head><meta charset=\"utf-8\"></head><body>\n"
        "<div data-tools='{\"title\":\"tab\there\r\nnew\\\\line\",\"url\":\"x\"}'></div>\n"
        "<div data-tools='{\"title\":\"\xe4\xb8\xad \\\"q\\\"\",\"url\":\"x\"}'></div>\n"
        "<a href=\"http://www.baidu.com/link?url=L1\">\n"
        "</body></html>\n";

    const Run text = runCli({u"parse"_s, u"site"_s}, page);
    QCOMPARE(text.exitCode, 0);
    // A tab becomes \t, CR LF becomes \r\n, and each backslash is doubled, so two backslashes
    // become four. The second row has no number and no link: it starts and ends with a tab.
    QCOMPARE(text.out, u"1\ttab\\there\\r\\nnew\\\\\\\\line\thttp://www.baidu.com/link?url=L1\n"
                       u"\t中 \\\\\"q\\\\\"\t\n"_s);

    // "-" reads standard input just as a missing file argument does.
    const Run dash = runCli({u"parse"_s, u"site"_s, u"-"_s}, page);
    QCOMPARE(dash.out, text.out);

    const Run json = runCli({u"parse"_s, u"site"_s, u"--format=json"_s}, page);
    QCOMPARE(json.exitCode, 0);
    const QJsonArray rows =
        QJsonDocument::fromJson(json.out.toUtf8()).object().value(u"rows").toArray();
    QCOMPARE(rows.size(), 2);
    // JSON keeps the title's raw controls and backslashes as the attribute had them, escaping only
    // as JSON requires.
    QCOMPARE(rows.at(0).toObject().value(u"title").toString(), u"tab\there\r\nnew\\\\line"_s);
    QCOMPARE(rows.at(1).toObject().value(u"title").toString(), u"中 \\\"q\\\""_s);
    QCOMPARE(rows.at(1).toObject().value(u"number").toString(), QString());
}

void TestCli::badUsage_printsOneUsageLineAndExits2_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s};
    QTest::newRow("sources with an argument") << QStringList{u"sources"_s, u"x"_s};
    QTest::newRow("address without keyword") << QStringList{u"address"_s, u"百度网盘"_s};
    QTest::newRow("address of unknown source") << QStringList{u"address"_s, u"百度"_s, u"x"_s};
    // Sources are indexed 0 to 19, so 20 is out of range.
    QTest::newRow("address of index 20") << QStringList{u"address"_s, u"20"_s, u"x"_s};
    QTest::newRow("address with blank keyword") << QStringList{u"address"_s, u"0"_s, u" \t"_s};
    QTest::newRow("parse without kind") << QStringList{u"parse"_s};
    // Kinds are only site and magnet, matched case for case.
    QTest::newRow("parse of unknown kind") << QStringList{u"parse"_s, u"web"_s, u"x.html"_s};
    QTest::newRow("parse of kind in capitals") << QStringList{u"parse"_s, u"SITE"_s};
    QTest::newRow("parse with two files")
        << QStringList{u"parse"_s, u"site"_s, u"a.html"_s, u"b.html"_s};
    QTest::newRow("unknown format") << QStringList{u"parse"_s, u"--format"_s, u"xml"_s, u"site"_s};
    QTest::newRow("format without value") << QStringList{u"parse"_s, u"site"_s, u"--format"_s};
    QTest::newRow("engines with an argument") << QStringList{u"engines"_s, u"bing"_s};
    QTest::newRow("unknown engine") << QStringList{u"parse"_s, u"site"_s, u"--engine=google"_s};
    QTest::newRow("engine in capitals")
        << QStringList{u"parse"_s, u"--engine"_s, u"Bing"_s, u"site"_s};
    QTest::newRow("engine without value") << QStringList{u"parse"_s, u"site"_s, u"--engine"_s};
    QTest::newRow("engine given twice")
        << QStringList{u"parse"_s, u"--engine=bing"_s, u"--engine=sogou"_s, u"site"_s};
    // Magnet lists belong to no engine, so --engine with magnet is misuse.
    QTest::newRow("engine of a magnet list")
        << QStringList{u"parse"_s, u"magnet"_s, u"--engine"_s, u"baidu"_s};
    QTest::newRow("check-link without an address") << QStringList{u"check-link"_s};
    QTest::newRow("check-link, only a format")
        << QStringList{u"check-link"_s, u"--format"_s, u"json"_s};
    QTest::newRow("check-link, unknown option")
        << QStringList{u"check-link"_s, u"--fast"_s, u"https://pan.baidu.com/s/1x"_s};
    QTest::newRow("search, links checked but no keyword")
        << QStringList{u"search"_s, u"--check-links"_s, u"0"_s};
    QTest::newRow("csv for check-link")
        << QStringList{u"check-link"_s, u"--format=csv"_s, u"https://pan.baidu.com/s/1x"_s};
    QTest::newRow("csv for check") << QStringList{u"check"_s, u"--format"_s, u"csv"_s};
    QTest::newRow("unknown option") << QStringList{u"parse"_s, u"--fast"_s, u"site"_s};
    QTest::newRow("a flag given a value")
        << QStringList{u"search"_s, u"--check-links=1"_s, u"0"_s, u"win7"_s};
    QTest::newRow("source given twice")
        << QStringList{u"parse"_s, u"--source=2"_s, u"--source"_s, u"2"_s, u"magnet"_s};
    QTest::newRow("an argument that begins with -, before --")
        << QStringList{u"address"_s, u"0"_s, u"-1"_s};
}

void TestCli::badUsage_printsOneUsageLineAndExits2()
{
    QFETCH(QStringList, args);
    // Each run gets a small page on standard input, so a row that did reach reading it would not
    // wait for input.
    const Run run = runCli(args, "<body></body>");
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(u"usage: sarnivo-cli "_s), qPrintable(run.err));
    // Exactly one line on standard error, and nothing on standard output.
    QCOMPARE(lines(run.err).size(), 1);
}

void TestCli::unreadableFile_namesItAndExits1_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // The missing file's reason must contain the system's "No such file" text. For a directory,
    // any reason will do.
    QTest::newRow("missing") << u"no-such-page.html"_s << u"No such file"_s;
    QTest::newRow("directory") << u"folder"_s << QString();
}

void TestCli::unreadableFile_namesItAndExits1()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    const QString path = dir.filePath(name);

    const Run run = runCli({u"parse"_s, u"site"_s, path});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(lines(run.err).size(), 1);
    // The message names the path exactly as given, then ": ", then the reason.
    QVERIFY2(run.err.startsWith(u"sarnivo-cli: "_s + path + u": "_s), qPrintable(run.err));
    // Longer than the prefix and line feed alone, so some reason follows the path.
    QVERIFY2(run.err.size() > (u"sarnivo-cli: "_s + path + u": \n"_s).size(), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

void TestCli::parse_readsNoMoreThanTheLoaderKeeps_data()
{
    QTest::addColumn<PageVia>("via");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("exitCode");

    // The page loader keeps a body's first kMaxPageBytes; so does parse, and
    // it stops reading there. Endless zeros are no page of the engine's: not
    // understood (3), once read up to the limit.
    QTest::newRow("page over the limit in a file")
        << PageVia::FileArgument << QStringList{u"A"_s, u"C"_s} << 0;
    QTest::newRow("page over the limit on a pipe")
        << PageVia::Pipe << QStringList{u"A"_s, u"C"_s} << 0;
    QTest::newRow("endless file: /dev/zero") << PageVia::EndlessFileArgument << QStringList() << 3;
    QTest::newRow("endless standard input: < /dev/zero")
        << PageVia::EndlessInput << QStringList() << 3;
}

void TestCli::parse_readsNoMoreThanTheLoaderKeeps()
{
    QFETCH(PageVia, via);
    QFETCH(QStringList, titles);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList args{u"parse"_s, u"--format"_s, u"json"_s, u"site"_s};
    // Far more than a page of the limit needs, far less than reading on
    // without end takes before it fails.
    CliOptions options;
    // A 1 GiB address space and a one-minute timeout. A run that reads /dev/zero without stopping
    // is cut off by one or the other.
    options.addressSpaceLimit = qint64(1) << 30;
    options.timeoutMs = 60'000;
    switch (via) {
    case PageVia::FileArgument:
        args << dir.filePath(u"page.html"_s);
        // Written to a file the run names as its argument.
        QVERIFY(sarnivo::test::WriteFileBytes(args.last(), overLimitPage()));
        break;
    case PageVia::Pipe:
        // Written to standard input through a pipe.
        options.input = overLimitPage();
        break;
    case PageVia::EndlessFileArgument:
        args << u"/dev/zero"_s;
        break;
    case PageVia::EndlessInput:
        // Standard input is opened on /dev/zero itself.
        options.inputFile = u"/dev/zero"_s;
        break;
    }

    const CliRun run = RunCli(args, options);

    // finished and not crashed: neither the timeout nor the memory limit ended the run.
    QVERIFY2(run.finished && !run.crashed, run.err.constData());
    QCOMPARE(run.exitCode, exitCode);
    // The "not understood" message appears exactly when the status is 3.
    QCOMPARE(run.err.contains("the page was not understood"), exitCode == 3);
    // A and C lie within the limit and B lies past it, so only A and C are read. Endless zeros
    // give no titles at all.
    QCOMPARE(titlesOf(jsonOf(run.out)), titles);
}

void TestCli::textOutput_cannotDriveTheTerminal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("page");

    const auto sitePage = [](const QByteArray& title, const QByteArray& link = "L") {
        return "<html><body>\n" + siteResult(title)
               + "<a href=\"http://www.baidu.com/link?url=" + link + "\">\n</body></html>\n";
    };
    // Cursor and screen escapes, an OSC title with its BEL, and DEL, as raw bytes in the title.
    QTest::newRow("clear screen, C0") << u"site"_s << sitePage("a\x1b[2J\x1b[Hb");
    QTest::newRow("window title and bell, C0") << u"site"_s << sitePage("\x1b]0;owned\x07t");
    QTest::newRow("delete") << u"site"_s << sitePage("rub\x7fout");
    // C1 controls written as two-byte UTF-8 sequences, which decode to U+0080 to U+009F.
    QTest::newRow("C1 control sequence introducer") << u"site"_s
                                                    << sitePage("\xc2\x9b"
                                                                "31mred \xc2\x9d"
                                                                "0;t\xc2\x9c");
    QTest::newRow("C1 next line") << u"site"_s << sitePage("one\xc2\x85two");
    // The magnet rules read the anchor text, so a magnet title carries controls as well.
    QTest::newRow("magnet title")
        << u"magnet"_s
        << "<html><body><a class=\"title\" href=\"/x\">\x1b[8mhidden\xc2\x9b"
           "0m</a>"
           "<a href=\"magnet:?xt=urn:btih:ABC\">m</a></body></html>"_ba;
}

void TestCli::textOutput_cannotDriveTheTerminal()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, page);

    const Run text = runCli({u"parse"_s, kind}, page);
    const Run json = runCli({u"parse"_s, u"--format=json"_s, kind}, page);
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(json.exitCode, 0);
    // JSON writes every control as \u00XX, DEL and C1 too: it holds no
    // control but the line feeds between its rows.
    for (const QChar c : json.out)
        QVERIFY2(c == QLatin1Char('\n')
                     || !(c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)),
                 qPrintable(u"U+%1 in JSON"_s.arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    const QJsonArray rows = jsonOf(json.out.toUtf8()).value(u"rows").toArray();
    const QStringList textRows = lines(text.out);
    QCOMPARE(textRows.size(), rows.size());
    QVERIFY(!rows.isEmpty());

    bool controlInPage = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // In the text form the only control allowed is the tab between fields.
        for (const QChar c : textRows.at(i))
            QVERIFY2(
                c == QLatin1Char('\t')
                    || !(c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)),
                qPrintable(
                    u"U+%1 in %2"_s.arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(textRows.at(i))));
        const QStringList fields = textRows.at(i).split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        const QJsonObject row = rows.at(i).toObject();
        // Unescaping the text fields must give back JSON's title and link exactly, so the escapes
        // lose nothing.
        QCOMPARE(unescapeField(fields.at(1)), row.value(u"title").toString());
        QCOMPARE(unescapeField(fields.at(2)), row.value(u"link").toString());
        // A text field that differs from its JSON value must have held something escaped.
        controlInPage = controlInPage || fields.at(1) != row.value(u"title").toString();
    }
    // The fixture's control characters reached the rows, so the check above saw them.
    QVERIFY(controlInPage);
}

void TestCli::json_rowsOfADensePageStreamed()
{
    // A page of the limit made of the smallest rows the site's rules read.
    // Holding them all as a list until the end took 6.6 times the page.
    QByteArray page;
    page.reserve(sarnivo::kMaxPageBytes);
    qsizetype count = 0;
    // Adds rows until the next one would pass the limit, so the page stays within kMaxPageBytes
    // and count is the number of rows written. The rows lengthen as their numbers gain digits.
    for (;;) {
        const QByteArray row =
            "<p data-tools='{\"title\":\"" + QByteArray::number(count + 1) + "\",\"url\":\"\"}'>\n";
        if (page.size() + row.size() > sarnivo::kMaxPageBytes)
            break;
        page += row;
        ++count;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"dense.html"_s);
    QVERIFY(sarnivo::test::WriteFileBytes(path, page));

    CliOptions options;
    // Set only where peak memory can be measured. Otherwise the check below is skipped and only
    // logged.
    options.measurePeakMemory = sarnivo::test::PeakMemoryMeasurable();
    const CliRun run = RunCli({u"parse"_s, u"--format=json"_s, u"site"_s, path}, options);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    if (options.measurePeakMemory)
        QVERIFY2(run.peakMemoryKiB > 0 && run.peakMemoryKiB * 1024 <= 5 * page.size(),
                 qPrintable(u"peak %1 KiB, %2 times the page"_s.arg(run.peakMemoryKiB)
                                .arg(double(run.peakMemoryKiB) * 1024 / page.size(), 0, 'f', 1)));
    else
        qInfo("peak memory not measured: needs /usr/bin/time and a build without "
              "AddressSanitizer");
    // A row a line as each is read, then the count.
    QVERIFY(run.out.startsWith("{\"rows\": [\n"));
    QVERIFY(run.out.contains("\n], \"count\": " + QByteArray::number(count) + ", "));
    // One line feed after the opening, one ending each row and one at the end: count + 2 in all.
    QCOMPARE(run.out.count('\n'), count + 2);
    const QJsonObject json = jsonOf(run.out);
    QCOMPARE(json.value(u"count").toInteger(), count);
    QCOMPARE(json.value(u"found_count").toInteger(), count);
    const QJsonArray rows = json.value(u"rows").toArray();
    QCOMPARE(rows.size(), count);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        // Stops at the first row out of place and shows it as compact JSON, instead of one
        // comparison per row.
        if (row.value(u"row").toInteger() != i + 1
            || row.value(u"title").toString() != QString::number(i + 1))
            QFAIL(qPrintable(u"row %1: %2"_s.arg(i + 1).arg(
                QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)))));
    }
}

void TestCli::csv_readsBackAsTheRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("page");

    QTest::newRow("captured 2022 page")
        << u"site"_s << ReadTestData(u"baidu-serp-2022-12-wd-worldcup.html"_s);
    // Every field exactly as the page has it: quoted where it must be, and no
    // mark before what a spreadsheet would take for a formula.
    QTest::newRow("commas, quotes, line breaks, formula marks")
        << u"site"_s
        << "<html><body>\n" + siteResult("a, b") + siteResult("say \\\"hi\\\"")
               + siteResult("two\\nlines\\r\\nthree") + siteResult("=1+1") + siteResult("-x")
               + siteResult("@sum(A1)") + siteResult("\\ttab first")
               + "<a href=\"http://www.baidu.com/link?url=L1,2\">"
                 "<a href=\"http://www.baidu.com/link?url=L\\\"3\">\n</body></html>\n"_ba;
    QTest::newRow("magnet list") << u"magnet"_s
                                 << "<html><body><a class=\"title\" href=\"/x\">片, 一</a>"
                                    "<a href=\"magnet:?xt=urn:btih:ABC\">m</a></body></html>"_ba;
    // With no rows, the CSV is the header record alone.
    QTest::newRow("no rows: the header alone") << u"magnet"_s << "<html><body></body></html>"_ba;
}

void TestCli::csv_readsBackAsTheRows()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, page);

    const Run json = runCli({u"parse"_s, u"--format=json"_s, kind}, page);
    // Taken as a CliRun, not a Run, so the raw bytes can be checked for a byte order mark.
    const CliRun csv = RunCli({u"parse"_s, u"--format"_s, u"csv"_s, kind}, page);
    QCOMPARE(csv.exitCode, json.exitCode);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(csv.err, QByteArray());
    // For programs that read a pipe: no byte order mark.
    QVERIFY(!csv.out.startsWith("\xef\xbb\xbf"));
    const std::optional<sarnivo::test::CsvRecords> records = sarnivo::test::ReadCsv(csv.outText());
    QVERIFY2(records.has_value(), csv.out.left(300).constData());
    // The header is the same captions the results export uses.
    QCOMPARE(records->value(0), sarnivo::ExportColumnCaptions());

    const QJsonArray rows = jsonOf(json.out.toUtf8()).value(u"rows").toArray();
    QCOMPARE(records->size(), rows.size() + 1);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        QStringList fields;
        // Columns follow this order, and each must equal the JSON row's member of that name.
        for (const char16_t* key : {u"number", u"title", u"link", u"target", u"size", u"date"})
            fields << row.value(QStringView(key)).toString();
        fields << QString(); // no share state without --check-links
        QCOMPARE(records->at(i + 1), fields);
    }
}

void TestCli::unwritableOutput_isReportedWithStatus1_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("outputFile");
    QTest::addColumn<int>("error"); // what the write meets

    const QString full = u"/dev/full"_s;
    const QString page = dataFile("baidu-serp-2022-12-wd-worldcup.html");
    // Writes to /dev/full fail with ENOSPC.
    QTest::newRow("help, full disk") << QStringList{u"--help"_s} << full << ENOSPC;
    QTest::newRow("sources, full disk") << QStringList{u"sources"_s} << full << ENOSPC;
    QTest::newRow("address, full disk")
        << QStringList{u"address"_s, u"0"_s, u"x"_s} << full << ENOSPC;
    QTest::newRow("parse, full disk") << QStringList{u"parse"_s, u"site"_s, page} << full << ENOSPC;
    QTest::newRow("search, full disk")
        << QStringList{u"search"_s, u"0"_s, u"win7"_s} << full << ENOSPC;
    QTest::newRow("engines, full disk") << QStringList{u"engines"_s} << full << ENOSPC;
    QTest::newRow("parse of another engine, full disk")
        << QStringList{u"parse"_s, u"--engine=duckduckgo"_s, u"site"_s,
                       dataFile("duckduckgo-html-2021-05-q-hello.html")}
        << full << ENOSPC;
    // Links that are no shares: answered without a request.
    QTest::newRow("check-link json, closed pipe")
        << QStringList{u"check-link"_s, u"--format=json"_s, u"http://a.example/"_s} << QString()
        << EPIPE;
    QTest::newRow("check-link, full disk")
        << QStringList{u"check-link"_s, u"http://a.example/"_s} << full << ENOSPC;
    QTest::newRow("sources, closed pipe") << QStringList{u"sources"_s} << QString() << EPIPE;
    QTest::newRow("parse json, closed pipe")
        << QStringList{u"parse"_s, u"--format"_s, u"json"_s, u"site"_s, page} << QString() << EPIPE;
    QTest::newRow("search json, closed pipe")
        << QStringList{u"search"_s, u"--format"_s, u"json"_s, u"0"_s, u"win7"_s} << QString()
        << EPIPE;
    // A failed search that prints nothing but JSON's empty object.
    QTest::newRow("failed search json, full disk")
        << QStringList{u"search"_s, u"--format"_s, u"json"_s, u"0"_s, u"missing"_s} << full
        << ENOSPC;
}

void TestCli::unwritableOutput_isReportedWithStatus1()
{
    QFETCH(QStringList, args);
    QFETCH(QString, outputFile);
    QFETCH(int, error);

    const QByteArray page = ReadTestData(u"baidu-serp-2022-12-wd-worldcup.html"_s);
    // Every request through the proxy gets the captured page. A target containing "missing" gets
    // it with status 404, so that search fails.
    TestHttpServer proxy([&](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
        if (request.target.contains("missing"))
            out.status = 404;
    });

    // Baidu asked at plain http, where the loopback proxy serves it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Runs in this folder, so the tool reads this Config.ini.
    QVERIFY(sarnivo::test::WriteFileBytes(dir.filePath(u"Config.ini"_s),
                                          "[Engines]\nbaidu=http://www.baidu.com\n"));
    CliOptions options;
    options.outputFile = outputFile;
    options.outputPipeClosed = outputFile.isEmpty();
    options.environment = sarnivo::test::ProxyEnvironment(proxy.url());
    options.workingDirectory = dir.path();
    const CliRun run = RunCli(args, options);

    QVERIFY2(run.finished, "did not end");
    // A run that ended by a signal would have no exit status to check.
    QVERIFY2(!run.crashed, "ended by a signal, without a word");
    QCOMPARE(run.exitCode, 1);
    // The write's reason comes last, after whatever else the command said.
    QVERIFY2(run.errText().endsWith(u"sarnivo-cli: standard output: "_s
                                    + QString::fromLocal8Bit(std::strerror(error)) + u"\n"_s),
             run.err.constData());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
