/*
 * Runs the sarnivo-cli search command as a separate process whose proxy environment points at a
 * loopback TestHttpServer. Every request the tool makes arrives there with its full target address
 * and gets a captured or built page. Each test writes Config.ini into a temporary working folder
 * to place the engines, runs the tool through runSearch or RunCli, and checks the exit code,
 * standard error, standard output and the requests the server saw. The exit codes checked are 0
 * for success, 2 for a usage error, 3 for a failed load and 4 for a blocked search. Output is also
 * compared with what the parse command prints for the same page. Later tests cover engine
 * fallback, a rest kept in a state folder across runs, and paging.
 */
#include "CliRunner.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include "search/Search.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::CliRun;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ProxyEnvironment;
using sarnivo::test::ReadTestData;
using sarnivo::test::RunCli;
using sarnivo::test::TestHttpServer;

namespace {

// The JSON output without its timing, which differs from run to run.
QJsonObject withoutElapsed(const QByteArray& json)
{
    // Output that does not parse yields an empty object.
    QJsonObject object = QJsonDocument::fromJson(json).object();
    object.remove(u"elapsed"_s);
    object.remove(u"elapsed_ms"_s);
    return object;
}

// Config.ini that asks Baidu at plain http, where the loopback proxy
// serves it, and the other engines where they are.
const QByteArray kBaiduOverHttp = "[Engines]\nbaidu=http://www.baidu.com\n";

// sarnivo-cli with its requests going to the test's server, run in a folder
// holding this Config.ini, its engines' rest kept in `stateFolder` (a fresh
// one when empty).
// `configAfter`, when given, receives Config.ini as the run left it.
CliRun runSearch(const QStringList& arguments, const QUrl& proxy,
                 const QByteArray& ini = kBaiduOverHttp, const QString& stateFolder = {},
                 QByteArray* configAfter = nullptr)
{
    // The folder and its Config.ini are removed when this returns, so the run and the read for
    // configAfter both happen inside.
    QTemporaryDir dir;
    // qFatal ends the whole test binary, not just the one test.
    if (!dir.isValid() || !sarnivo::test::WriteFileBytes(dir.filePath(u"Config.ini"_s), ini))
        qFatal("cannot write Config.ini");
    sarnivo::test::CliOptions options;
    // Sends the tool's traffic to proxy through its environment.
    options.environment = ProxyEnvironment(proxy);
    options.workingDirectory = dir.path();
    options.stateFolder = stateFolder;
    CliRun run = RunCli(arguments, options);
    // Read after the run, so it shows whatever the tool left in the file.
    if (configAfter) {
        QFile config(dir.filePath(u"Config.ini"_s));
        *configAfter = config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
    }
    return run;
}

} // namespace

class TestSearchCommand : public QObject
{
    Q_OBJECT

private slots:
    void search_printsWhatParsePrintsForTheServedPage_data();
    void search_printsWhatParsePrintsForTheServedPage();
    void failedLoad_reportsItsReasonAndExits3_data();
    void failedLoad_reportsItsReasonAndExits3();
    void blankKeyword_isAUsageError();
    void verificationPage_printsTheMessageAndExits4_data();
    void verificationPage_printsTheMessageAndExits4();
    void engines_fallBackFromABlockedOne_data();
    void engines_fallBackFromABlockedOne();
    void rest_keptForTheNextRun();
    void notUnderstood_isNamedAndTheNextAnswers();
    void pages_followOneAnotherASecondApart_data();
    void pages_followOneAnotherASecondApart();
    void pages_badCountIsAUsageError_data();
    void pages_badCountIsAUsageError();
    void dotKeyword_failsWithItsReason();
};

void TestSearchCommand::search_printsWhatParsePrintsForTheServedPage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("magnet");
    // target is the absolute address the proxy receives: the keyword percent-encoded as UTF-8, the
    // site filter joined with '+', then fixed paging parameters.
    QTest::addColumn<QByteArray>("target");

    const QByteArray page2022 = ReadTestData(u"baidu-serp-2022-12-wd-worldcup.html"_s);
    // Two rows: one with a magnet anchor, one with its magnet address only as bare text.
    const QByteArray magnetPage =
        "<html><body><a class=\"title\" href=\"/x\">电影 一</a>"
        "<a href=\"magnet:?xt=urn:btih:ABC\">磁力链接</a>"
        "<a class=\"title\">电影 二</a> magnet:?xt=urn:btih:DEF</body></html>";
    QTest::newRow("site, 2022 page")
        << QStringList{u"search"_s, u"百度网盘"_s, u"世界杯"_s} << page2022 << false
        << "http://www.baidu.com/s?word=%E4%B8%96%E7%95%8C%E6%9D%AF"
           "+site:pan.baidu.com&rn=100&lm=0&ct=0"_ba;
    // A number in place of a site name picks a site from the tool's list; the expected address
    // shows which one.
    QTest::newRow("site by index, json")
        << QStringList{u"search"_s, u"--format"_s, u"json"_s, u"13"_s, u"win7"_s} << page2022
        << false << "http://www.baidu.com/s?word=win7+site:xiazai.zol.com.cn&rn=100&lm=0&ct=0"_ba;
    // The magnet site takes the keyword in its path, with a space as %20 and the page number 1
    // last.
    QTest::newRow("magnet") << QStringList{u"search"_s, u"电影磁力下载"_s, u"a b"_s} << magnetPage
                            << true << "http://www.cilimao.info/list/a%20b/1"_ba;
    QTest::newRow("site, csv") << QStringList{u"search"_s, u"百度网盘"_s, u"世界杯"_s,
                                              u"--format=csv"_s}
                               << page2022 << false
                               << "http://www.baidu.com/s?word=%E4%B8%96%E7%95%8C%E6%9D%AF"
                                  "+site:pan.baidu.com&rn=100&lm=0&ct=0"_ba;
}

void TestSearchCommand::search_printsWhatParsePrintsForTheServedPage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, page);
    QFETCH(bool, magnet);
    QFETCH(QByteArray, target);

    // Every request gets the same page, gzip-compressed, so the tool has to decode it before
    // parsing.
    TestHttpServer proxy([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
        out.gzip = true;
    });
    const CliRun run = runSearch(arguments, proxy.url());

    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // One run makes exactly one request, for the page the arguments describe.
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().first().target, target);
    // The same page saved and parsed.
    const bool json = arguments.contains(u"json"_s);
    QStringList parseArguments{u"parse"_s, magnet ? u"magnet"_s : u"site"_s};
    if (json)
        parseArguments << u"--format=json"_s;
    if (arguments.contains(u"--format=csv"_s))
        parseArguments << u"--format=csv"_s;
    // parse gets the same page bytes and the matching format, with no server involved.
    const CliRun parsed = RunCli(parseArguments, page);
    QCOMPARE(parsed.exitCode, 0);
    QVERIFY(!run.out.isEmpty());
    if (json) {
        QVERIFY(!QJsonDocument::fromJson(run.out).object().value(u"rows").toArray().isEmpty());
        // Timing differs between the two runs, so JSON is compared without its elapsed fields. The
        // check for non-empty rows keeps two empty objects from passing.
        QCOMPARE(withoutElapsed(run.out), withoutElapsed(parsed.out));
    } else {
        // Text and CSV carry no timing and must match byte for byte.
        QCOMPARE(run.out, parsed.out);
    }
}

void TestSearchCommand::failedLoad_reportsItsReasonAndExits3_data()
{
    QTest::addColumn<int>("status"); // 0: nothing listens at the proxy's address
    QTest::addColumn<bool>("json");
    QTest::addColumn<QByteArray>("reason");

    // Error pages that hold results all the same: they are no results of the search.
    QTest::newRow("HTTP 404") << 404 << false << "HTTP 404"_ba;
    QTest::newRow("HTTP 404, json") << 404 << true << "HTTP 404"_ba;
    QTest::newRow("HTTP 500") << 500 << false << "HTTP 500"_ba;
    QTest::newRow("HTTP 503, json") << 503 << true << "HTTP 503"_ba;
    // Status 0 makes the run use an address where nothing listens, so the connection is refused
    // and the reason is the tool's own message.
    QTest::newRow("nothing listening at the proxy address") << 0 << false << "无法连接服务器"_ba;
}

void TestSearchCommand::failedLoad_reportsItsReasonAndExits3()
{
    QFETCH(int, status);
    QFETCH(bool, json);
    QFETCH(QByteArray, reason);

    const QByteArray page = ReadTestData(u"baidu-serp-2022-12-wd-worldcup.html"_s);
    TestHttpServer proxy([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
        // The page holds real results served with the error status, and none of them may be
        // printed.
        out.status = status;
    });
    QStringList arguments{u"search"_s, u"百度网盘"_s, u"win7"_s};
    // Inserted right after "search", before the site word.
    if (json)
        arguments.insert(1, u"--format=json"_s);
    const CliRun run =
        runSearch(arguments, status == 0 ? TestHttpServer::refusedUrl() : proxy.url());

    QCOMPARE(run.exitCode, 3);
    // stderr is one line: the tool's name, the reason and a newline.
    QCOMPARE(run.err, "sarnivo-cli: " + reason + '\n');
    if (!json) {
        // In text mode a failed load prints nothing on stdout.
        QCOMPARE(run.out, QByteArray());
        return;
    }
    // JSON mode still prints an object with zero counts, an empty rows array and elapsed as an
    // empty string; the default "none" fails the check if the elapsed key is missing.
    const QJsonObject object = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(object.value(u"count").toInt(-1), 0);
    QCOMPARE(object.value(u"found_count").toInt(-1), 0);
    QCOMPARE(object.value(u"rows").toArray(), QJsonArray());
    QCOMPARE(object.value(u"elapsed").toString(u"none"_s), QString());
}

void TestSearchCommand::blankKeyword_isAUsageError()
{
    TestHttpServer proxy;
    // A keyword of only spaces and a tab counts as blank.
    const CliRun run = runSearch({u"search"_s, u"百度网盘"_s, u" \t "_s}, proxy.url());

    // Exit 2 with a single usage line and no request sent: the keyword is checked before the
    // network is used.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.startsWith("usage: "));
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(proxy.requests().size(), 0);
}

void TestSearchCommand::verificationPage_printsTheMessageAndExits4_data()
{
    QTest::addColumn<QByteArray>("redirect");
    QTest::addColumn<int>("status"); // of the page finally served

    // The search itself answers 200 with the verification page.
    QTest::newRow("the check page itself") << QByteArray() << 200;
    // The search redirects with 302, and the verification host serves the same page with 403.
    QTest::newRow("redirect to the verification host, which answers 403")
        << "http://wappass.baidu.com/static/captcha/tuxing.html?ak=1"_ba << 403;
}

void TestSearchCommand::verificationPage_printsTheMessageAndExits4()
{
    QFETCH(QByteArray, redirect);
    QFETCH(int, status);

    const QByteArray checkPage = ReadTestData(u"baidu-security-verify-2020-06.html"_s);
    // The address the run asks for first; only this request gets the redirect.
    const QByteArray search =
        "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0";
    TestHttpServer proxy([&](const HttpRequest& request, HttpResponse& out) {
        // The followed redirect arrives with another target and lands in the branch below.
        if (!redirect.isEmpty() && request.target == search) {
            out = HttpResponse::redirect(302, redirect);
            return;
        }
        out = HttpResponse::html(checkPage, "text/html; charset=utf-8");
        out.status = status;
    });
    const CliRun run = runSearch({u"search"_s, u"百度网盘"_s, u"win7"_s}, proxy.url());

    QCOMPARE(run.exitCode, 4);
    // Two stderr lines: the blocked message naming the engine by its display name, then the search
    // address.
    QCOMPARE(QString::fromUtf8(run.err), u"sarnivo-cli: "_s + SearchBlockedMessage(u"百度"_s)
                                             + u"\nsarnivo-cli: "_s + QString::fromLatin1(search)
                                             + u"\n"_s);
    QCOMPARE(run.out, QByteArray());
    // The first request is the search, whatever follows it.
    QCOMPARE(proxy.requests().first().target, search);
}

void TestSearchCommand::engines_fallBackFromABlockedOne_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("bingBlocks");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("engine"); // the one that answered
    QTest::addColumn<bool>("bingAsked");

    // Bing's captured page answers with ten rows, and JSON names bing.
    QTest::newRow("baidu blocks, bing answers") << QStringList() << false << 0 << u"bing"_s << true;
    // Both block: exit 4, no engine named and no rows.
    QTest::newRow("both block") << QStringList() << true << 4 << QString() << true;
    // Naming an engine asks only that one, so its block ends the run with exit 4.
    QTest::newRow("--engine baidu never falls back")
        << QStringList{u"--engine"_s, u"baidu"_s} << false << 4 << QString() << false;
    // With bing named, Baidu is never asked.
    QTest::newRow("--engine bing asks bing alone")
        << QStringList{u"--engine=bing"_s} << false << 0 << u"bing"_s << true;
}

void TestSearchCommand::engines_fallBackFromABlockedOne()
{
    QFETCH(QStringList, options);
    QFETCH(bool, bingBlocks);
    QFETCH(int, exitCode);
    QFETCH(QString, engine);
    QFETCH(bool, bingAsked);

    // One loopback server stands in as the proxy for both engines: Baidu
    // answers its verification page, the moved Bing its captured results or a
    // redirect to its captcha.
    const QByteArray checkPage = ReadTestData(u"baidu-security-verify-2020-06.html"_s);
    const QByteArray bingPage = ReadTestData(u"bing-2024-03-q-microsoft-wikipedia.html"_s);
    TestHttpServer proxy([&](const HttpRequest& request, HttpResponse& out) {
        // Bing's search path gets results or a 302 to its captcha, and other Bing paths, the
        // captcha among them, get a small page. Every other host is taken as Baidu and gets the
        // verification page.
        if (request.target.startsWith("http://bing.test/search")) {
            out = bingBlocks ? HttpResponse::redirect(302, "http://bing.test/captcha/challenge")
                             : HttpResponse::html(bingPage, "text/html; charset=utf-8");
        } else if (request.target.startsWith("http://bing.test/")) {
            out = HttpResponse::html("<html><body>verify</body></html>");
        } else {
            out = HttpResponse::html(checkPage, "text/html; charset=utf-8");
        }
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile settings(dir.filePath(u"Config.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Order lists the engines to try in turn; each engine key sets where that engine is reached.
    settings.write(
        "[Engines]\nOrder=baidu,bing\nbaidu=http://www.baidu.com\nbing=http://bing.test\n");
    settings.close();

    sarnivo::test::CliOptions cli;
    cli.environment = ProxyEnvironment(proxy.url());
    cli.workingDirectory = dir.path();
    // --format json comes before the case's options, then the site word and the keyword.
    const CliRun run = RunCli(QStringList{u"search"_s, u"--format"_s, u"json"_s} + options
                                  + QStringList{u"百度网盘"_s, u"win7"_s},
                              cli);

    QCOMPARE(run.exitCode, exitCode);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    // The engine key names the one that answered; it reads empty when none did.
    QCOMPARE(json.value(u"engine").toString(), engine);
    // The captured Bing page yields ten rows; a blocked run prints none.
    QCOMPARE(json.value(u"count").toInteger(), exitCode == 0 ? 10 : 0);
    bool asked = false;
    for (const HttpRequest& request : proxy.requests())
        asked = asked || request.target.startsWith("http://bing.test/search?q=win7");
    QCOMPARE(asked, bingAsked);
    if (exitCode == 4) {
        // The first blocked search is the one to open in a browser.
        QVERIFY2(run.errText().contains(SearchBlockedMessage(u"百度"_s)), run.err.constData());
    } else {
        const QJsonObject first = json.value(u"rows").toArray().first().toObject();
        // The first row's target is the result's own address, taken from the captured page.
        QCOMPARE(first.value(u"target").toString(), u"https://en.wikipedia.org/wiki/Microsoft"_s);
    }
}

namespace {

// Bing and Sogou at loopback names the proxy serves: Bing's check for a human
// (a redirect to its captcha) or its page, Sogou its captured page.
struct TwoEngines
{
    // Starts blocked. A test flips it or swaps bingPage between runs, and the handler reads both
    // at each request.
    bool bingBlocks = true;
    QByteArray bingPage = ReadTestData(u"bing-2024-03-q-microsoft-wikipedia.html"_s);
    // The handler captures this, so a TwoEngines must stay where it was made and not be copied or
    // moved.
    TestHttpServer proxy{[this](const HttpRequest& request, HttpResponse& out) {
        if (request.target.startsWith("http://bing.test/search"))
            out = bingBlocks ? HttpResponse::redirect(302, "http://bing.test/captcha/challenge")
                             : HttpResponse::html(bingPage, "text/html; charset=utf-8");
        else if (request.target.startsWith("http://sogou.test/web"))
            out = HttpResponse::html(ReadTestData(u"sogou-2022-03-q-qiqiang.html"_s),
                                     "text/html; charset=utf-8");
        else
            out = HttpResponse::html("<html><body>verify</body></html>");
    }};
    // Bing is tried first, then Sogou.
    const QByteArray ini =
        "[Engines]\nOrder=bing,sogou\nbing=http://bing.test\nsogou=http://sogou.test\n";

    // The engines a run asked, in order. Qt sends a request once more when
    // a kept-alive connection drops without an answer: still one turn.
    QStringList asked(qsizetype from) const
    {
        // from skips the requests of earlier runs on the same server.
        QStringList engines;
        for (const HttpRequest& request : proxy.requests().mid(from)) {
            QString engine;
            if (request.target.startsWith("http://bing.test/search"))
                engine = u"bing"_s;
            else if (request.target.startsWith("http://sogou.test/web"))
                engine = u"sogou"_s;
            // Consecutive requests to one engine collapse into one entry, so bing, bing, sogou
            // gives bing, sogou. Only search paths count, so Bing's captcha page adds nothing.
            if (!engine.isEmpty() && (engines.isEmpty() || engines.last() != engine))
                engines.append(engine);
        }
        return engines;
    }
};

} // namespace

// An engine that blocked rests, and the rest outlives the run: the next
// run skips it, `engines` says until when, and --engine asks it at once.
void TestSearchCommand::rest_keptForTheNextRun()
{
    TwoEngines engines;
    QTemporaryDir state;
    QVERIFY(state.isValid());
    const QStringList search{u"search"_s, u"--format=json"_s, u"百度网盘"_s, u"win7"_s};

    // The request count before each run marks where that run's requests start in the server's
    // shared log.
    qsizetype before = engines.proxy.requests().size();
    QByteArray config;
    // A fresh state folder, reused by every later run below.
    CliRun run = runSearch(search, engines.proxy.url(), engines.ini, state.path(), &config);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(run.out).object().value(u"engine"_s).toString(), u"sogou"_s);
    // Bing's captcha redirect ends its turn and Sogou answers.
    QCOMPARE(engines.asked(before), (QStringList{u"bing"_s, u"sogou"_s}));
    // The rest is the program's own: the user's settings stay as they were.
    QCOMPARE(config, engines.ini);

    // A second process, the same state folder: bing waits its turn.
    before = engines.proxy.requests().size();
    run = runSearch(search, engines.proxy.url(), engines.ini, state.path());
    QCOMPARE(run.exitCode, 0);
    // Bing is not asked at all while it rests.
    QCOMPARE(engines.asked(before), (QStringList{u"sogou"_s}));
    // engines prints the name, display name, address and state, separated by tabs; bing's state
    // says when its rest ends.
    const CliRun listed = runSearch({u"engines"_s}, engines.proxy.url(), engines.ini, state.path());
    QVERIFY2(listed.out.contains("bing\t必应\thttp://bing.test\tresting until "),
             listed.out.constData());
    QVERIFY2(listed.out.contains("sogou\t搜狗\thttp://sogou.test\tok\n"), listed.out.constData());

    // Asked by name, it is asked whatever its rest; its answer ends the rest.
    engines.bingBlocks = false;
    before = engines.proxy.requests().size();
    // Text output this time; only which engine is asked matters.
    run = runSearch({u"search"_s, u"--engine=bing"_s, u"百度网盘"_s, u"win7"_s},
                    engines.proxy.url(), engines.ini, state.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(engines.asked(before), (QStringList{u"bing"_s}));
    before = engines.proxy.requests().size();
    run = runSearch(search, engines.proxy.url(), engines.ini, state.path());
    // The next default run asks Bing first again and takes its answer, so the rest was cleared.
    QCOMPARE(engines.asked(before), (QStringList{u"bing"_s}));
    QCOMPARE(QJsonDocument::fromJson(run.out).object().value(u"engine"_s).toString(), u"bing"_s);
}

// A page its rules do not understand (Bing's markup changed, say): the
// search goes on to the next engine and says whose page it was.
void TestSearchCommand::notUnderstood_isNamedAndTheNextAnswers()
{
    TwoEngines engines;
    engines.bingBlocks = false;
    // A results container with no result in it: Bing answers, but its rules find nothing they
    // understand.
    engines.bingPage = "<html><body><main><div class=\"results\"></div></main></body></html>";
    const CliRun run =
        runSearch({u"search"_s, u"百度网盘"_s, u"win7"_s}, engines.proxy.url(), engines.ini);
    QCOMPARE(run.exitCode, 0);
    // One stderr line naming Bing by its display name; Sogou's answer keeps the exit at 0.
    QCOMPARE(run.errText(),
             u"sarnivo-cli: 必应: the page was not understood (its markup may have changed)\n"_s);
    // Text output has one line per row of Sogou's captured page, ten here.
    QCOMPARE(run.out.count('\n'), 10);
}

namespace {

// A page of the magnet site with a row for each name: its title and its
// magnet link (the name as the hash).
QByteArray magnetPage(const QList<QByteArray>& names)
{
    // Each name gives an anchor titled with it and a bare magnet address after it, one row per
    // line.
    QByteArray body = "<html><body>";
    for (const QByteArray& name : names)
        body += "<a class=\"title\" href=\"/d/" + name + "\">" + name
                + "</a> magnet:?xt=urn:btih:" + name + "\n";
    return body + "</body></html>";
}

} // namespace

void TestSearchCommand::pages_followOneAnotherASecondApart_data()
{
    QTest::addColumn<QStringList>("options");
    // Each page the site serves, as its row names ("500": that error).
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("asked"); // pages asked for
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The rows AA, BB and CC, numbered 1 to 3, as the tab form prints them with their magnet
    // links.
    const QByteArray abc = "1\tAA\tmagnet:?xt=urn:btih:AA\n2\tBB\tmagnet:?xt=urn:btih:BB\n"
                           "3\tCC\tmagnet:?xt=urn:btih:CC\n";
    // BB comes back on page 2 and is dropped; page 3 (DD) is never asked for with a count of 2.
    QTest::newRow("two pages, a row listed already left out")
        << QStringList{u"--pages"_s, u"2"_s} << QStringList{u"AA BB"_s, u"BB CC"_s, u"DD"_s} << 2
        << abc << QByteArray();
    // Page 3 holds only AA and CC, both already listed, so it adds nothing; the fourth page is
    // never asked for.
    QTest::newRow("up to three, the third with nothing new")
        << QStringList{u"--pages=3"_s} << QStringList{u"AA BB"_s, u"CC"_s, u"AA CC"_s, u"DD"_s} << 3
        << abc << QByteArray();
    // Without --pages, one page is asked: only AA and BB, the text cut before row 3.
    QTest::newRow("one page as before") << QStringList() << QStringList{u"AA BB"_s, u"CC"_s} << 1
                                        << abc.left(abc.indexOf("3\t")) << QByteArray();
    // Page 2 answers 500. Its error goes to stderr with the page number, page 1's rows stay
    // printed and the exit stays 0.
    QTest::newRow("a later page that fails ends them")
        << QStringList{u"--pages"_s, u"3"_s} << QStringList{u"AA BB CC"_s, u"500"_s} << 2 << abc
        << "sarnivo-cli: page 2: HTTP 500\n"_ba;
}

// --pages asks for the pages after the first as the window's 更多结果 does,
// and never two of them to one host within a second.
void TestSearchCommand::pages_followOneAnotherASecondApart()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, pages);
    QFETCH(int, asked);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // Recorded inside the handler, so the gaps measure when requests arrived, not when the tool
    // sent them.
    QList<qint64> arrivals; // milliseconds, on the server's clock
    QElapsedTimer clock;
    clock.start();
    TestHttpServer proxy([&](const HttpRequest& request, HttpResponse& answer) {
        arrivals.append(clock.elapsed());
        // The page number is the last path segment. pages.value gives an empty string past the
        // list's end, so such a page has no rows.
        const int page = request.target.split('/').last().toInt();
        const QString names = pages.value(page - 1);
        if (names == u"500") {
            answer = HttpResponse::html("<html></html>");
            answer.status = 500;
            return;
        }
        QList<QByteArray> rows;
        for (const QString& name : names.split(u' ', Qt::SkipEmptyParts))
            rows.append(name.toLatin1());
        answer = HttpResponse::html(magnetPage(rows), "text/html; charset=utf-8");
    });
    const CliRun run = runSearch(
        QStringList{u"search"_s} + options + QStringList{u"电影磁力下载"_s, u"kw"_s}, proxy.url());

    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, out);
    QCOMPARE(proxy.requests().size(), asked);
    // Pages are asked for in order from 1, each at its own path.
    for (int page = 1; page <= asked; ++page)
        QCOMPARE(proxy.requests().at(page - 1).target,
                 "http://www.cilimao.info/list/kw/" + QByteArray::number(page));
    // Any two successive arrivals must be at least 1000 ms apart; the failure message gives the
    // gap.
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= 1000,
                 qPrintable(QString::number(arrivals.at(i) - arrivals.at(i - 1))));
}

void TestSearchCommand::pages_badCountIsAUsageError_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("none") << QStringList{u"--pages=0"_s};
    // 0 and 11 lie just outside the accepted counts, while 2 and 3 pass in the paging test.
    QTest::newRow("more than ten") << QStringList{u"--pages"_s, u"11"_s};
    QTest::newRow("not a number") << QStringList{u"--pages"_s, u"two"_s};
    QTest::newRow("negative") << QStringList{u"--pages=-1"_s};
    // Giving --pages twice is refused, even with valid values.
    QTest::newRow("twice") << QStringList{u"--pages=2"_s, u"--pages=3"_s};
    // The keyword comes before --pages, which then has no value.
    QTest::newRow("no value") << QStringList{u"电影"_s, u"--pages"_s};
}

void TestSearchCommand::pages_badCountIsAUsageError()
{
    QFETCH(QStringList, options);

    TestHttpServer proxy;
    QStringList arguments{u"search"_s, u"电影磁力下载"_s};
    // Every case but the last gets the keyword before its options; the last carries it itself.
    if (!options.contains(u"电影"_s))
        arguments.append(u"电影"_s);
    const CliRun run = runSearch(arguments + options, proxy.url());

    // Refused while the arguments are read: exit 2, a usage line and no request.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.startsWith("usage: "));
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(proxy.requests().size(), 0);
}

// A keyword the magnet site's address would carry as a ".." segment: no
// request, the reason, and the status of a search that failed.
void TestSearchCommand::dotKeyword_failsWithItsReason()
{
    TestHttpServer proxy;
    // ".." would become a path segment of the magnet site's address.
    const CliRun run = runSearch({u"search"_s, u"电影磁力下载"_s, u".."_s}, proxy.url());

    QCOMPARE(run.exitCode, 3);
    // The reason is DotKeywordRefusal's text, with exit 3 as for a failed load.
    QCOMPARE(QString::fromUtf8(run.err), u"sarnivo-cli: "_s + DotKeywordRefusal() + u'\n');
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(proxy.requests().size(), 0);
}

// Runs the slots with a console application and no GUI.
QTEST_GUILESS_MAIN(TestSearchCommand)
#include "tst_searchcommand.moc"
