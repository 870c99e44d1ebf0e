/*
 * Runs the command-line program once per check, each time in a new temporary folder that may hold
 * a Config.ini and a sources.json, and compares its output, error text and exit code. The engines
 * command is checked against the default list, against Config.ini orderings and addresses, and
 * against a state file of rest periods. Parse is fed captured result pages in both text and JSON
 * form, and it is fed hand-made blocked pages that must exit with 4. The last checks confirm that
 * rules output pasted back as sources.json changes nothing, and that a user engine entry replaces
 * Bing's built-in rules.
 */
#include "CliRunner.h"
#include "TestData.h"

#include "sources/SourcesFile.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using sarnivo::test::CliOptions;
using sarnivo::test::CliRun;
using sarnivo::test::RunCli;
using sarnivo::test::WriteFileBytes;

namespace {

// The macro is joined to "/" by literal concatenation at compile time, so SARNIVO_TEST_DATA_DIR
// must expand to a string literal.
QString dataFile(const char* name)
{
    return QStringLiteral(SARNIVO_TEST_DATA_DIR "/") + QLatin1String(name);
}

// Splitting "a\nb\n" gives three parts, the last empty. Only that trailing empty part is dropped,
// leaving two rows. Empty output gives [""] and so yields an empty list.
QStringList lines(const QByteArray& out)
{
    QStringList result = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// sarnivo-cli run in a folder of its own, with this Config.ini there (none
// when `ini` is empty), and this sources.json (none when empty).
CliRun runIn(const QStringList& arguments, const QByteArray& ini, const QByteArray& input = {},
             const QByteArray& sources = {}, const QString& stateFolder = {})
{
    // The folder is removed when dir goes out of scope on return, so every run starts empty and
    // nothing carries over to the next run.
    QTemporaryDir dir;
    // qFatal stops the whole test binary. QVERIFY cannot be used here, because it returns from a
    // function that must return void.
    if (!dir.isValid())
        qFatal("no temporary folder");
    if (!ini.isEmpty() && !WriteFileBytes(dir.filePath(u"Config.ini"_s), ini))
        qFatal("cannot write Config.ini");
    if (!sources.isEmpty() && !WriteFileBytes(dir.filePath(u"sources.json"_s), sources))
        qFatal("cannot write sources.json");
    // The working folder is the temporary one, so the program finds the Config.ini and
    // sources.json written above. An empty stateFolder is passed on as it is.
    CliOptions options;
    options.workingDirectory = dir.path();
    options.input = input;
    options.stateFolder = stateFolder;
    return RunCli(arguments, options);
}

// Expected engines output with no configuration: one tab-separated line per engine, giving id,
// caption, address and status, in this order.
const QStringList kDefaultEngines = {
    u"baidu\t百度\thttps://www.baidu.com\tok"_s,
    u"bing\t必应\thttps://cn.bing.com\tok"_s,
    u"sogou\t搜狗\thttps://www.sogou.com\tok"_s,
    u"so360\t360搜索\thttps://www.so.com\tok"_s,
    u"duckduckgo\tDuckDuckGo\thttps://html.duckduckgo.com\tok"_s,
};

// Relative link as it appears in the captured sogou page; rows below prepend the engine's address
// to build the expected absolute link.
const char kSogouToken[] =
    "/link?url=hedJjaC291Osj6fmiZw1ZvXUlQL07XXmGE95qGcU4mXghylvexw11GoyHo00P8ru59_LYbDRQcmt5pUc3z"
    "y0dg..";

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestEnginesCli : public QObject
{
    Q_OBJECT

private slots:
    void engines_followConfigIni_data();
    void engines_followConfigIni();
    void parseEngine_capturedPage_data();
    void parseEngine_capturedPage();
    void parseEngine_blockedPage_exits4_data();
    void parseEngine_blockedPage_exits4();
    void engines_showTheirRest();
    void rules_printsTheBuiltInRulesToPaste();
    void userEngineEntry_changesWhatABingPageGives();
};

void TestEnginesCli::engines_followConfigIni_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no Config.ini
    QTest::addColumn<QStringList>("engines");

    QTest::newRow("no Config.ini") << QByteArray() << kDefaultEngines;
    // A bing key outside an [Engines] section must not move the engine.
    QTest::newRow("other sections only") << "[Main]\nbing=http://x.example\n"_ba << kDefaultEngines;
    // Only three lines come out: google is not a known id and is skipped, engines missing from
    // Order are left out, spaces after commas are accepted, and sogou takes the new address.
    QTest::newRow("order and a moved engine")
        << "[Engines]\nOrder=duckduckgo, sogou,google,bing\nsogou=http://127.0.0.1:8080\n"_ba
        << QStringList{u"duckduckgo\tDuckDuckGo\thttps://html.duckduckgo.com\tok"_s,
                       u"sogou\t搜狗\thttp://127.0.0.1:8080\tok"_s,
                       u"bing\t必应\thttps://cn.bing.com\tok"_s};
    // An ftp scheme, an address with a path and query, and plain text each leave that engine at
    // its default.
    QTest::newRow("bad addresses ignored")
        << "[Engines]\nbing=ftp://cn.bing.com\nso360=https://so.example/search?q=\n"
           "duckduckgo=not an address\n"_ba
        << kDefaultEngines;
}

void TestEnginesCli::engines_followConfigIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, engines);

    const CliRun run = runIn({u"engines"_s}, ini);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(lines(run.out), engines);
}

void TestEnginesCli::parseEngine_capturedPage_data()
{
    QTest::addColumn<QString>("engine"); // empty: no --engine
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("firstLink");
    // The destination of this row is checked against target.
    QTest::addColumn<int>("row"); // a row whose destination is checked, from 0
    QTest::addColumn<QString>("target");

    // Links stay as the page gives them; the resolved destination appears only in target.
    QTest::newRow("bing: a1 base64 destinations")
        << u"bing"_s << dataFile("bing-2024-03-q-microsoft-wikipedia.html") << QByteArray() << 10
        << u"Microsoft - Wikipedia"_s
        << u"https://www.bing.com/ck/a?!&&p=04069a66b8059fd6JmltdHM9MTcxMDQ2MDgwMCZpZ3VpZD0xNWVi"
           u"YmNjMy05YmU3LTY3NTYtMzRhNC1hODgwOWE1ZDY2MTcmaW5zaWQ9NTIxOQ&ptn=3&ver=2&hsh=3&fclid="
           u"15ebbcc3-9be7-6756-34a4-a8809a5d6617&psq=Microsoft+wikipedia&u=a1aHR0cHM6Ly9lbi53aWtp"
           u"cGVkaWEub3JnL3dpa2kvTWljcm9zb2Z0&ntb=1"_s
        << 1 << u"https://en.wikipedia.org/wiki/History_of_Microsoft"_s;
    // An empty expected target means the key is present with an empty string. If the key were
    // absent, toString would return "missing" and the check would fail.
    QTest::newRow("sogou: relative links, no destinations")
        << u"sogou"_s << dataFile("sogou-2022-03-q-qiqiang.html") << QByteArray() << 10
        << u"台湾504把有杀伤力气枪销往德国遭退货被警方查获-中新网"_s
        << u"https://www.sogou.com"_s + QLatin1String(kSogouToken) << 0 << QString();
    // The relative link is resolved against the address from Config.ini, not the default one.
    QTest::newRow("sogou moved by Config.ini: links read against its address")
        << u"sogou"_s << dataFile("sogou-2022-03-q-qiqiang.html")
        << "[Engines]\nsogou=http://127.0.0.1:8080\n"_ba << 10
        << u"台湾504把有杀伤力气枪销往德国遭退货被警方查获-中新网"_s
        << u"http://127.0.0.1:8080"_s + QLatin1String(kSogouToken) << 0 << QString();
    QTest::newRow("so360: data-url destinations")
        << u"so360"_s << dataFile("so360-2019-03-q-site-chaxun-biz.html") << QByteArray() << 10
        << u"查询网"_s
        << u"http://www.so.com/link?m=a1KGKG8vO%2F7w3%2FB2Qwmz62I0XG%2B2XHrdmhLyOK0j2BLM3NQzPlWs"
           u"G%2BM5uBTBWyFbLtDTchmtrpoBzjXZ8cq6HrzgTEK0ltPAJ"_s
        << 1 << u"http://www.chaxun.biz/%E7%BA%AA%E5%BF%B5%E5%93%81.html"_s;
    QTest::newRow("duckduckgo: links are the destinations")
        << u"duckduckgo"_s << dataFile("duckduckgo-html-2021-05-q-hello.html") << QByteArray() << 28
        << u"Hello | Definition of Hello by Merriam-Webster"_s
        << u"https://www.merriam-webster.com/dictionary/hello"_s << 1
        << u"https://www.hellomagazine.com/"_s;
    // The first row's container names its destination (mu).
    QTest::newRow("baidu by name: today's rows")
        << u"baidu"_s << dataFile("baidu-serp-2021-05-wd-hello.html") << QByteArray() << 8
        << u"hello - 百度翻译"_s << u"http://fanyi.baidu.com/#en/zh/hello"_s << 0
        << u"http://fanyi.baidu.com/#en/zh/hello"_s;
    // Without --engine the program parses as baidu, and the JSON output names baidu too.
    QTest::newRow("no --engine: baidu")
        << QString() << dataFile("baidu-serp-2021-05-wd-hello.html") << QByteArray() << 8
        << u"hello - 百度翻译"_s << u"http://fanyi.baidu.com/#en/zh/hello"_s << 0
        << u"http://fanyi.baidu.com/#en/zh/hello"_s;
}

void TestEnginesCli::parseEngine_capturedPage()
{
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QFETCH(QByteArray, ini);
    QFETCH(int, count);
    QFETCH(QString, firstTitle);
    QFETCH(QString, firstLink);
    QFETCH(int, row);
    QFETCH(QString, target);

    // The two forms use different option spellings and positions: "--engine x" after the file, or
    // "--engine=x" inserted at index 1, before --format.
    QStringList textArguments{u"parse"_s, u"site"_s, file};
    QStringList jsonArguments{u"parse"_s, u"--format=json"_s, u"site"_s, file};
    if (!engine.isEmpty()) {
        textArguments << u"--engine"_s << engine;
        jsonArguments.insert(1, u"--engine="_s + engine);
    }

    const CliRun text = runIn(textArguments, ini);
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(text.exitCode, 0);
    const QStringList rows = lines(text.out);
    QCOMPARE(rows.size(), count);
    QCOMPARE(rows.first(), u"1\t"_s + firstTitle + u"\t"_s + firstLink);
    // Rows must be numbered 1..n with no gaps. For example, k=3 checks that rows.at(2) starts with
    // "3\t".
    for (int k = 1; k <= rows.size(); ++k)
        QVERIFY2(rows.at(k - 1).startsWith(QString::number(k) + u"\t"_s),
                 qPrintable(rows.at(k - 1)));

    const CliRun json = runIn(jsonArguments, ini);
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error;
    const QJsonObject page = QJsonDocument::fromJson(json.out, &error).object();
    // Checked first, because object() of a document that failed to parse is empty and every later
    // check would fail less clearly.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(page.value(u"engine").toString(), engine.isEmpty() ? u"baidu"_s : engine);
    // The default -1 keeps a missing count from matching a real count of 0.
    QCOMPARE(page.value(u"count").toInt(-1), count);
    const QJsonArray jsonRows = page.value(u"rows").toArray();
    QCOMPARE(jsonRows.size(), count);
    QCOMPARE(jsonRows.first().toObject().value(u"title").toString(), firstTitle);
    QCOMPARE(jsonRows.first().toObject().value(u"link").toString(), firstLink);
    QCOMPARE(jsonRows.at(row).toObject().value(u"target").toString(u"missing"_s), target);
    // "target" stands right after "link" in every row.
    QVERIFY(json.out.contains("\", \"target\": \""));
    // One "target" key per row, including rows whose target is empty.
    QCOMPARE(json.out.count("\"target\": "), count);
}

void TestEnginesCli::parseEngine_blockedPage_exits4_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("page");

    // In the so360 and duckduckgo pages a result-like element follows the block sign, so block
    // detection has to win over parsing.
    QTest::newRow("bing: challenge form")
        << u"bing"_s
        << "<html><body><form id=\"b_challenge\" action=\"/challenge/verify\"></form>"
           "</body></html>"_ba;
    QTest::newRow("so360: verification title")
        << u"so360"_s
        << "<html><head><title>360搜索_安全验证</title></head><body>"
           "<li class=\"res-list\"><h3><a href=\"/x\">not a result</a></h3></li></body></html>"_ba;
    QTest::newRow("duckduckgo: challenge form")
        << u"duckduckgo"_s
        << "<html><body><form id=\"challenge-form\"></form><div id=\"links\">"
           "<div class=\"result web-result\"><h2><a href=\"https://a.example/\">a</a></h2>"
           "</div></div></body></html>"_ba;
}

void TestEnginesCli::parseEngine_blockedPage_exits4()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, page);

    // The page goes to standard input, with no Config.ini.
    const CliRun text = runIn({u"parse"_s, u"site"_s, u"--engine"_s, engine}, {}, page);
    QCOMPARE(text.exitCode, 4);
    QCOMPARE(text.out, QByteArray());
    // Exactly one line of error text.
    QCOMPARE(text.err.count('\n'), 1);
    QVERIFY2(text.errText().contains(engine + u": blocked"_s), text.err.constData());

    const CliRun json =
        runIn({u"parse"_s, u"site"_s, u"--engine="_s + engine, u"--format=json"_s}, {}, page);
    QCOMPARE(json.exitCode, 4);
    // Both formats must report the block identically on stderr, while JSON still prints an object
    // with no rows.
    QCOMPARE(json.err, text.err);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(object.value(u"engine").toString(), engine);
    QCOMPARE(object.value(u"count").toInt(-1), 0);
    QCOMPARE(object.value(u"rows").toArray(), QJsonArray());
}

// An engine at rest says until when, in local time; one whose rest is over
// is ok again.
void TestEnginesCli::engines_showTheirRest()
{
    // The state folder holds sarnivo/engines.ini and is passed to the program as its state folder.
    QTemporaryDir state;
    QVERIFY(state.isValid());
    QVERIFY(QDir(state.path()).mkpath(u"sarnivo"_s));
    // Built in UTC to match the Z stamp, then shown in local time, so the expected line holds in
    // any time zone.
    const QDateTime until(QDate(2099, 12, 13), QTime(10, 42), Qt::UTC);
    // sogou's until lies in the past, so it is expected to stay ok whatever its blocks count.
    QVERIFY(WriteFileBytes(state.filePath(u"sarnivo/engines.ini"_s),
                           "[bing]\nuntil=2099-12-13T10:42:00Z\nblocks=1\n"
                           "[sogou]\nuntil=2001-01-01T00:00:00Z\nblocks=3\n"));
    const CliRun run = runIn({u"engines"_s}, {}, {}, {}, state.path());
    QCOMPARE(run.exitCode, 0);
    QStringList expected = kDefaultEngines;
    // Index 1 is bing in the default order.
    expected[1] = u"bing\t必应\thttps://cn.bing.com\tresting until "_s
                  + until.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    QCOMPARE(lines(run.out), expected);
}

// What `rules` prints is the built-in rules, and as sources.json it changes
// nothing: a user copies from it what to mend.
void TestEnginesCli::rules_printsTheBuiltInRulesToPaste()
{
    const CliRun rules = runIn({u"rules"_s}, {});
    QCOMPARE(rules.exitCode, 0);
    QCOMPARE(rules.err, QByteArray());
    // The output must match the built-in rules byte for byte.
    QCOMPARE(rules.out, sarnivo::BuiltInRulesJson());

    // plain has no sources.json, so it is the reference for the pasted run.
    const CliRun plain = runIn({u"sources"_s}, {});
    const CliRun pasted = runIn({u"sources"_s}, {}, {}, rules.out);
    QCOMPARE(pasted.err, QByteArray());
    QCOMPARE(pasted.out, plain.out);
    QCOMPARE(runIn({u"engines"_s}, {}, {}, rules.out).out, runIn({u"engines"_s}, {}).out);
}

// An engine entry of sources.json with Bing's id replaces its rules in the
// command line too: the same page gives what the new rule reads.
void TestEnginesCli::userEngineEntry_changesWhatABingPageGives()
{
    // The name is read from the cite element, so the first column changes from the page title to
    // the cited address while the row count stays 10.
    const QByteArray sources = R"json([{"kind": "engine", "id": "bing", "caption": "必应（改）",
        "results": {"group": "//ol[@id='b_results']/li[contains(@class, 'b_algo')]",
                    "name": ".//cite", "link": ".//h2/a/@href"}}])json";
    const QString page = dataFile("bing-2024-03-q-microsoft-wikipedia.html");
    const CliRun builtIn = runIn({u"parse"_s, u"--engine=bing"_s, u"site"_s, page}, {});
    const CliRun mended = runIn({u"parse"_s, u"--engine=bing"_s, u"site"_s, page}, {}, {}, sources);
    QCOMPARE(mended.exitCode, 0);
    QCOMPARE(mended.err, QByteArray());
    QCOMPARE(lines(builtIn.out).size(), 10);
    QCOMPARE(lines(mended.out).size(), 10);
    QVERIFY2(lines(builtIn.out).first().startsWith(u"1\tMicrosoft - Wikipedia\t"_s),
             builtIn.out.constData());
    QVERIFY2(
        lines(mended.out).first().startsWith(u"1\thttps://en.wikipedia.org/wiki/Microsoft\t"_s),
        mended.out.constData());
    // The new caption shows in the engines listing, while the address and status stay as before.
    QVERIFY(lines(runIn({u"engines"_s}, {}, {}, sources).out)
                .contains(u"bing\t必应（改）\thttps://cn.bing.com\tok"_s));
}

// Builds a main with a non-GUI application object. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestEnginesCli)
#include "tst_engines_cli.moc"
