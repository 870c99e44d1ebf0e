/*
 * Runs the sarnivo-cli executable as a child process against an in-process TestHttpServer that it
 * reaches through http_proxy, then checks the child's exit code, standard output and standard
 * error. runCli waits on the process's finished signal, which keeps this test's event loop turning
 * so the server can answer while the child runs. The search cases compare the child's output with
 * parsedRows, which feeds the same page bytes through the library's extraction and printing in
 * this process. The other cases expect exit 3 for a failed load, exit 2 for a blank keyword and
 * exit 4 for a verification page.
 */
#include "TestData.h"
#include "TestHttpServer.h"

#include "RowPrinter.h"
#include "extract/PageText.h"
#include "extract/ResultParsers.h"
#include "results/ResultsTable.h"
#include "search/SearchCycle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

using sarnivo::test::ReadTestData;

namespace {

// Upper bound for one child run; on timeout runCli kills the child and returns a default Run.
constexpr int kWaitMs = 60'000;

// What `sarnivo-cli parse` prints for these page bytes.
QByteArray parsedRows(const QByteArray& page, bool magnet, RowFormat format)
{
    // The reader hands back the body text extracted once here. The chosen parser fills the table
    // and returns how many rows it added, and PrintRows prints that many in the requested format.
    const QString body = PageBodyText(page);
    ResultsTable table;
    const BodyTextReader read = [&] { return body; };
    const int count = magnet ? ParseMagnetResults(table, read) : ParseSitePage(table, read);
    QString text;
    QTextStream out(&text);
    PrintRows(out, table, count, format);
    // Flush before reading text, since QTextStream buffers what it writes.
    out.flush();
    return text.toUtf8();
}

// The JSON output without its timing, which differs from run to run.
QJsonObject withoutElapsed(const QByteArray& json)
{
    // Parses the whole output as one JSON object and drops the elapsed key, so the rest can be
    // compared exactly.
    QJsonObject object = QJsonDocument::fromJson(json).object();
    object.remove(u"elapsed"_s);
    return object;
}

// Result of one child run; the defaults (exit code -1, empty streams) are what a timed-out run
// returns.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs sarnivo-cli with http_proxy set, serving the test's event loop (and
// so its server) meanwhile.
Run runCli(const QStringList& arguments, const QByteArray& proxy)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clears every other proxy variable, in both cases, so that only http_proxy decides where the
    // child's requests go, and it points at the test server.
    for (const QString& name : {u"https_proxy"_s, u"all_proxy"_s, u"no_proxy"_s, u"HTTP_PROXY"_s,
                                u"HTTPS_PROXY"_s, u"ALL_PROXY"_s, u"NO_PROXY"_s})
        environment.remove(name);
    environment.insert(u"http_proxy"_s, QString::fromLatin1(proxy));
    process.setProcessEnvironment(environment);
    // Waiting on the spy runs this thread's event loop, so the server in this process can serve
    // the child meanwhile.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(SARNIVO_CLI_PATH), arguments);
    if (!finished.wait(kWaitMs)) {
        process.kill();
        // Reaps the killed child before returning the default Run.
        process.waitForFinished();
        return {};
    }
    // A crash is reported as -1, since exitCode is only meaningful after a normal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray proxyAddress(const TestHttpServer& server)
{
    // The server's port on the loopback address, in the form http_proxy expects.
    return "http://127.0.0.1:" + QByteArray::number(server.port());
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
};

void TestSearchCommand::search_printsWhatParsePrintsForTheServedPage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("magnet");
    QTest::addColumn<QByteArray>("target");

    // The recorded result page is served for both site cases; only the arguments and the expected
    // request target differ.
    const QByteArray page2022 = ReadTestData(u"baidu-serp-2022-12-wd-worldcup.html"_s);
    // Two magnet entries: one with its link in an anchor, the other with the link as bare text
    // after the title.
    const QByteArray magnetPage = "<html><body><a class=\"title\" href=\"/x\">电影 一</a>"
                                  "<a href=\"magnet:?xt=urn:btih:ABC\">磁力链接</a>"
                                  "<a class=\"title\">电影 二</a> magnet:?xt=urn:btih:DEF</body></html>";
    // Expected target: the keyword percent-encoded, the selected site as a site: filter, and fixed
    // paging parameters.
    QTest::newRow("site, 2022 page") << QStringList{u"search"_s, u"百度网盘"_s, u"世界杯"_s} << page2022
                                     << false
                                     << "http://www.baidu.com/s?word=%E4%B8%96%E7%95%8C%E6%9D%AF"
                                        "+site:pan.baidu.com&rn=100&lm=0&ct=0"_ba;
    // Selects the source by index 13 rather than by caption and asks for JSON; the target shows
    // the site that this index maps to.
    QTest::newRow("site by index, json")
        << QStringList{u"search"_s, u"--format"_s, u"json"_s, u"13"_s, u"win7"_s} << page2022 << false
        << "http://www.baidu.com/s?word=win7+site:xiazai.zol.com.cn&rn=100&lm=0&ct=0"_ba;
    // For the magnet source the keyword goes into the path, with its space encoded as %20.
    QTest::newRow("magnet") << QStringList{u"search"_s, u"电影磁力下载"_s, u"a b"_s} << magnetPage << true
                            << "http://www.cilimao.info/list/a%20b/1"_ba;
}

void TestSearchCommand::search_printsWhatParsePrintsForTheServedPage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, page);
    QFETCH(bool, magnet);
    QFETCH(QByteArray, target);

    // Every request gets the same page with gzip set, whatever the target.
    TestHttpServer proxy([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
        out.gzip = true;
    });
    const Run run = runCli(arguments, proxyAddress(proxy));

    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // Exactly one request shows that the child fetched the page once, and the target shows what it
    // asked for.
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().first().target, target);
    if (arguments.contains(u"json"_s)) {
        QCOMPARE(withoutElapsed(run.out), withoutElapsed(parsedRows(page, magnet, RowFormat::Json)));
    } else {
        // Guards against both sides being empty, which would otherwise compare equal.
        QVERIFY(!run.out.isEmpty());
        QCOMPARE(run.out, parsedRows(page, magnet, RowFormat::Text));
    }
}

void TestSearchCommand::failedLoad_reportsItsReasonAndExits3_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");

    // Status 0 marks the row where nothing answers at all.
    QTest::newRow("HTTP 404") << 404 << "HTTP 404"_ba;
    QTest::newRow("nothing listening at the proxy address") << 0 << "无法连接服务器"_ba;
}

void TestSearchCommand::failedLoad_reportsItsReasonAndExits3()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reason);

    TestHttpServer proxy([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<body>no</body>");
        out.status = status;
    });
    // For status 0 the child is pointed at refusedUrl, with its last character dropped, instead of
    // the running server, so the connection itself fails.
    const QByteArray proxyUrl = status == 0 ? TestHttpServer::refusedUrl().toEncoded().chopped(1)
                                            : proxyAddress(proxy);
    const Run run = runCli({u"search"_s, u"百度网盘"_s, u"win7"_s}, proxyUrl);

    QCOMPARE(run.exitCode, 3);
    // The reason makes up the whole of standard error, as one prefixed line.
    QCOMPARE(run.err, "sarnivo-cli: " + reason + '\n');
    QCOMPARE(run.out, QByteArray());
}

void TestSearchCommand::blankKeyword_isAUsageError()
{
    // No handler is needed, because the blank keyword must be rejected before any request.
    TestHttpServer proxy;
    const Run run = runCli({u"search"_s, u"百度网盘"_s, u" \t "_s}, proxyAddress(proxy));

    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.startsWith("usage: "));
    // Exactly one newline: the usage text is a single line.
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(proxy.requests().size(), 0);
}

void TestSearchCommand::verificationPage_printsTheMessageAndExits4_data()
{
    QTest::addColumn<QByteArray>("redirect");
    QTest::addColumn<int>("status"); // of the page finally served

    // Empty redirect: every request, the search included, gets the check page with status 200.
    QTest::newRow("the check page itself") << QByteArray() << 200;
    // The search is answered with a 302 to the verification host, and that follow-up request gets
    // the check page with status 403.
    QTest::newRow("redirect to the verification host, which answers 403")
        << "http://wappass.baidu.com/static/captcha/tuxing.html?ak=1"_ba << 403;
}

void TestSearchCommand::verificationPage_printsTheMessageAndExits4()
{
    QFETCH(QByteArray, redirect);
    QFETCH(int, status);

    const QByteArray checkPage = ReadTestData(u"baidu-security-verify-2020-06.html"_s);
    // The address the child requests for this source and keyword; standard error must repeat it on
    // a second line after the blocked message.
    const QByteArray search = "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0";
    TestHttpServer proxy([&](const HttpRequest& request, HttpResponse& out) {
        // Only the search request is redirected, so the follow-up to the redirect target falls
        // through to the check page.
        if (!redirect.isEmpty() && request.target == search) {
            out = HttpResponse::redirect(302, redirect);
            return;
        }
        out = HttpResponse::html(checkPage, "text/html; charset=utf-8");
        out.status = status;
    });
    const Run run = runCli({u"search"_s, u"百度网盘"_s, u"win7"_s}, proxyAddress(proxy));

    QCOMPARE(run.exitCode, 4);
    QCOMPARE(QString::fromUtf8(run.err),
             u"sarnivo-cli: "_s + SearchBlockedMessage() + u"\nsarnivo-cli: "_s
                 + QString::fromLatin1(search) + u"\n"_s);
    QCOMPARE(run.out, QByteArray());
    // The first request must be the search itself, in the redirect row too.
    QCOMPARE(proxy.requests().first().target, search);
}

QTEST_GUILESS_MAIN(TestSearchCommand)
#include "tst_searchcommand.moc"
