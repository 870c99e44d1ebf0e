/*
 * Runs the sarnivo-cli program end to end against a user's sources.json. It checks that list rules
 * from the file drive searches, that a site caption's domain reaches bing's site: query, and that
 * bad or hostile files are reported without losing the built-in sources or putting control
 * characters on the terminal. It also checks how the check command reports outcomes and paces its
 * requests. Each test writes its files into a fresh temporary folder, serves pages from loopback
 * TestHttpServer handlers that pick a response per request, and then judges the run's exit code,
 * standard output and standard error.
 */
#include "CliRunner.h"
#include "CsvReader.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

using sarnivo::test::CliOptions;
using sarnivo::test::CliRun;
using sarnivo::test::DirectEnvironment;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::RunCli;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WriteFileBytes;

namespace {

// sarnivo-cli in a folder of its own holding these files (name → bytes;
// a name ending in '/' is made a folder), reaching loopback servers directly.
CliRun runIn(const QStringList& arguments, const QList<QPair<QString, QByteArray>>& files)
{
    // The folder is removed when runIn returns, which is after RunCli has handed back a run that
    // already has its exit code, so the program sees every file for its whole run.
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    // A name such as "sources.json/" makes a folder of that name, which is how a test puts a
    // folder where the file is expected. qFatal stops the whole test binary, not just the current
    // test.
    for (const auto& [name, bytes] : files) {
        const bool made = name.endsWith(u'/') ? QDir(dir.path()).mkpath(name)
                                              : WriteFileBytes(dir.filePath(name), bytes);
        if (!made)
            qFatal("cannot write the test's files");
    }
    CliOptions options;
    options.workingDirectory = dir.path();
    options.environment = DirectEnvironment();
    return RunCli(arguments, options);
}

QStringList lines(const QByteArray& out)
{
    // Splitting "a\nb\n" gives "a", "b" and "", and the trailing empty string is dropped so the
    // count equals the printed lines. Empty output gives a single "", which is dropped too, so the
    // list comes back empty.
    QStringList result = QString::fromUtf8(out).split(u'\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// A list site's page: a header row, then rows of title, link, size and
// date, the way magnet sites lay them out.
const QByteArray kListPage = R"html(<html><body><table>
<tr><th>名称</th><th>链接</th><th>大小</th><th>时间</th></tr>
<tr><td><a href="/d/1">Win7 旗舰版</a></td><td><a href="magnet:?xt=urn:btih:aa">磁力</a></td>
    <td>4.2 GB</td><td>2024-05-01</td></tr>
<tr><td><a href="/d/2">Win7 精简</a></td><td><a href="/get/2">下载</a></td>
    <td>1.1 GB</td><td>2023-12-31</td></tr>
</table></body></html>)html";

// An entry of sources.json in the shape rule files are shared in.
QByteArray listEntry(const QString& name, const QUrl& url, const QList<QUrl>& mirrors = {})
{
    // Mirrors are written as plain URL strings, and no mirrors gives an empty array.
    QJsonArray mirrorList;
    for (const QUrl& mirror : mirrors)
        mirrorList.append(mirror.toString());
    // The group XPath //tr[td] keeps only rows with td cells, so kListPage's header row of th
    // cells yields no result. The preset path must expand to /search/win7/1 for keyword win7, as
    // the search test's server requires.
    const QJsonObject entry{
        {u"name"_s, name},
        {u"url"_s, url.toString()},
        {u"mirrors"_s, mirrorList},
        {u"icon"_s, u"unused.png"_s},
        {u"paths"_s, QJsonObject{{u"preset"_s, u"/search/{k}/{p}"_s}, {u"time"_s, u"/t/{k}"_s}}},
        {u"xpath"_s, QJsonObject{{u"group"_s, u"//tr[td]"_s},
                                 {u"name"_s, u"./td[1]/a"_s},
                                 {u"magnet"_s, u"./td[2]/a/@href"_s},
                                 {u"size"_s, u"./td[3]"_s},
                                 {u"date"_s, u"./td[4]"_s}}},
    };
    // Compact output keeps each entry on one line, and sourcesFile joins entries as raw JSON text.
    return QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

QByteArray sourcesFile(const QList<QByteArray>& entries)
{
    // Joins already-serialised entries with commas inside brackets; an empty list gives "[]".
    return '[' + entries.join(',') + ']';
}

// Config.ini that sends the site sources to bing at this server alone.
QByteArray bingAt(const TestHttpServer& server)
{
    // Order=bing leaves bing as the only engine, and its address is this server's root URL.
    return "[Engines]\nOrder=bing\nbing=" + server.url(QString()).toEncoded() + '\n';
}

HttpResponse listPage(const QByteArray& body)
{
    // The charset keeps the Chinese captions and titles decodable as UTF-8.
    return HttpResponse::html(body, "text/html; charset=utf-8");
}

} // namespace

class TestSourcesCli : public QObject
{
    Q_OBJECT

private slots:
    void search_listRuleFromTheFile_data();
    void search_listRuleFromTheFile();
    void search_replacedCaptionGoesToItsNewDomain();
    void badFile_saysWhyAndBuiltInsStay_data();
    void badFile_saysWhyAndBuiltInsStay();
    void hostileFile_cannotDriveTheTerminal_data();
    void hostileFile_cannotDriveTheTerminal();
    void check_reportsEachOutcome();
    void check_exitsZeroWhenAllOk_data();
    void check_exitsZeroWhenAllOk();
    void check_oneRequestAtATimePerHost();
};

// With deadFirst set, the entry's own address refuses connections and the site is reachable only
// as its mirror.
void TestSourcesCli::search_listRuleFromTheFile_data()
{
    QTest::addColumn<bool>("deadFirst");
    QTest::newRow("own address") << false;
    QTest::newRow("dead address, then its mirror") << true;
}

void TestSourcesCli::search_listRuleFromTheFile()
{
    QFETCH(bool, deadFirst);
    // Only /search/win7/1 gets the list. Any other target gets an empty 404, so a wrong path or
    // page number shows up as missing rows.
    TestHttpServer site([](const HttpRequest& request, HttpResponse& out) {
        out = request.target == "/search/win7/1" ? listPage(kListPage) : listPage("");
        if (request.target != "/search/win7/1")
            out.status = 404;
    });
    // In both rows the same live server answers; only the route to it differs.
    const QUrl own = deadFirst ? TestHttpServer::refusedUrl(QString()) : site.url(QString());
    const QList<QUrl> mirrors = deadFirst ? QList<QUrl>{site.url(QString())} : QList<QUrl>{};

    const CliRun run =
        runIn({u"search"_s, u"--format"_s, u"json"_s, u"卡片磁力"_s, u"win7"_s},
              {{u"sources.json"_s, sourcesFile({listEntry(u"卡片磁力"_s, own, mirrors)})}});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errText(), QString());
    // Exactly one request reaches the site, so the mirror is tried once and nothing is fetched
    // twice.
    QCOMPARE(site.requests().size(), 1);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    // The engine field names the host and port that actually answered, which in the dead-address
    // row is the mirror.
    QCOMPARE(json.value(u"engine"_s).toString(), u"127.0.0.1:"_s + QString::number(site.port()));
    const QJsonArray rows = json.value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)[u"title"_s].toString(), u"Win7 旗舰版"_s);
    QCOMPARE(rows.at(0)[u"link"_s].toString(), u"magnet:?xt=urn:btih:aa"_s);
    QCOMPARE(rows.at(1)[u"title"_s].toString(), u"Win7 精简"_s);
    // The relative href /get/2 comes back resolved against the site that served the page.
    QCOMPARE(rows.at(1)[u"link"_s].toString(), site.url(u"/get/2"_s).toString());
    // What the list says of each row, as parse gives it.
    QCOMPARE(rows.at(0)[u"size"_s].toString(), u"4.2 GB"_s);
    QCOMPARE(rows.at(0)[u"date"_s].toString(), u"2024-05-01"_s);
    QCOMPARE(rows.at(1)[u"size"_s].toString(), u"1.1 GB"_s);
    QCOMPARE(rows.at(1)[u"date"_s].toString(), u"2023-12-31"_s);

    // CSV gives them in its own columns.
    const CliRun csv =
        runIn({u"search"_s, u"--format=csv"_s, u"卡片磁力"_s, u"win7"_s},
              {{u"sources.json"_s, sourcesFile({listEntry(u"卡片磁力"_s, own, mirrors)})}});
    QCOMPARE(csv.exitCode, 0);
    const std::optional<sarnivo::test::CsvRecords> records = sarnivo::test::ReadCsv(csv.outText());
    QVERIFY(records.has_value());
    // Three records: a header line and the two rows.
    QCOMPARE(records->size(), 3);
    // The columns are a leading "1", title, link, an empty field, size, date and a trailing empty
    // field.
    QCOMPARE(records->at(1), (QStringList{u"1"_s, u"Win7 旗舰版"_s, u"magnet:?xt=urn:btih:aa"_s,
                                          QString(), u"4.2 GB"_s, u"2024-05-01"_s, QString()}));
    // mid(4, 2) takes the fifth and sixth columns, size and date, of the second row.
    QCOMPARE(records->at(2).mid(4, 2), (QStringList{u"1.1 GB"_s, u"2023-12-31"_s}));
}

// A site-kind entry under an existing caption gives that caption a new domain. Bing's page here
// has no results, yet the run still exits 0.
void TestSourcesCli::search_replacedCaptionGoesToItsNewDomain()
{
    TestHttpServer engine([](const HttpRequest&, HttpResponse& out) {
        out = listPage("<html><body><ol id=\"b_results\"><li class=\"b_no\">No results</li>"
                       "</ol></body></html>");
    });
    const CliRun run = runIn(
        {u"search"_s, u"电影天堂"_s, u"win7"_s},
        {{u"Config.ini"_s, bingAt(engine)},
         {u"sources.json"_s,
          R"json([{"name": "电影天堂", "kind": "site", "domain": "dytt.example.net"}])json"}});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(engine.requests().size(), 1);
    // A request target is only path and query, so a dummy scheme and host are prefixed to make a
    // URL that QUrlQuery can read.
    const QUrlQuery query(QUrl::fromEncoded("http://x" + engine.requests().first().target));
    QCOMPARE(query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"win7 site:dytt.example.net"_s);
}

// Each row gives the file or folder to write, text the single error line must contain, and how
// many sources are listed. That count is 20 built-ins, or 21 when a valid entry survives beside an
// invalid one.
void TestSourcesCli::badFile_saysWhyAndBuiltInsStay_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("sourceCount");

    QTest::newRow("not JSON") << u"sources.json"_s << "[{\"name\": "_ba << u"不是有效的 JSON"_s
                              << 20;
    QTest::newRow("not a list") << u"sources.json"_s << "{\"name\": \"x\"}"_ba
                                << u"应是来源的数组"_s << 20;
    QTest::newRow("a folder") << u"sources.json/"_s << QByteArray() << u"不是普通文件"_s << 20;
    QTest::newRow("an entry without xpath, beside a good one")
        << u"sources.json"_s
        << sourcesFile({R"json({"name": "缺", "url": "https://a.example", "paths": "/s/{k}"})json",
                        listEntry(u"好"_s, QUrl(u"https://b.example"_s))})
        << u"缺少 xpath"_s << 21;
}

void TestSourcesCli::badFile_saysWhyAndBuiltInsStay()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, sourceCount);

    // A bad file still exits 0; the complaint goes to standard error and the listing goes on.
    const CliRun run = runIn({u"sources"_s}, {{fileName, bytes}});
    QCOMPARE(run.exitCode, 0);
    const QStringList errors = lines(run.err);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(u"sarnivo-cli: "_s) && errors.first().contains(message),
             qPrintable(errors.first()));
    const QStringList rows = lines(run.out);
    QCOMPARE(rows.size(), sourceCount);
    // Listing rows are tab-separated: index, caption, kind, and domain or URL. The good entry
    // takes index 20, right after the built-ins 0 to 19.
    QCOMPARE(rows.at(0), u"0\t百度网盘\tsite\tpan.baidu.com"_s);
    QCOMPARE(rows.at(2), u"2\t电影磁力下载\tlist\thttp://www.cilimao.info"_s);
    if (sourceCount > 20)
        QCOMPARE(rows.at(20), u"20\t好\tlist\thttps://b.example"_s);
}

// Text that would retitle and clear the terminal, and the C1 and DEL
// controls that some terminals obey as well.
const QString kHostile = u"\x1b]0;owned\x07\x1b[2J\u009b31m\x7f"_s;

// The sources command quotes five bad fields. Parse and search also quote the failure reason,
// giving six, and they exit 3.
void TestSourcesCli::hostileFile_cannotDriveTheTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("hostileLines"); // messages that quote the hostile text

    // Every command reads the file and says what is wrong with it: the url,
    // the XPath, the mirror, the domain and the path of its entries.
    QTest::newRow("sources") << QStringList{u"sources"_s} << 0 << 5;
    // The reason of bing's failure rule, from the same file, ends the parse.
    QTest::newRow("parse of a page the rule calls a failure")
        << QStringList{u"parse"_s, u"--engine=bing"_s, u"site"_s} << 3 << 6;
    // "0" picks built-in source 0 by index, searched through bing, whose server answers with the
    // failure page.
    QTest::newRow("search answered by that page")
        << QStringList{u"search"_s, u"--engine"_s, u"bing"_s, u"0"_s, u"win7"_s} << 3 << 6;
}

void TestSourcesCli::hostileFile_cannotDriveTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, hostileLines);

    // The page holds the failure rule's pattern. It is served by the engine and also fed on
    // standard input for the parse command.
    const QByteArray failurePage = "<html><body><p>HOSTILE-FAILURE</p></body></html>";
    TestHttpServer engine(
        [&](const HttpRequest&, HttpResponse& out) { out = listPage(failurePage); });
    // Each of the first five entries below carries kHostile in one field of its own: url, XPath
    // group, mirror, domain and path. The sixth is a bing engine rule whose failure reason is
    // kHostile.
    const QJsonObject xpath{
        {u"group"_s, u"//tr"_s}, {u"name"_s, u"./td[1]/a"_s}, {u"magnet"_s, u"./td[2]/a/@href"_s}};
    QJsonObject badXPath = xpath;
    badXPath.insert(u"group"_s, u"//tr["_s + kHostile);
    const auto list = [&](const QString& name, const QString& url) {
        return QJsonObject{
            {u"name"_s, name}, {u"url"_s, url}, {u"paths"_s, u"/s/{k}"_s}, {u"xpath"_s, xpath}};
    };
    QJsonObject badXPathEntry = list(u"二"_s, u"https://b.example"_s);
    badXPathEntry.insert(u"xpath"_s, badXPath);
    QJsonObject mirrorEntry = list(u"三"_s, u"https://c.example"_s);
    mirrorEntry.insert(u"mirrors"_s, QJsonArray{u"ftp://m"_s + kHostile});
    QJsonObject pathEntry = list(u"五"_s, u"https://e.example"_s);
    pathEntry.insert(u"paths"_s, u"/s/"_s + kHostile);
    const QJsonArray entries{
        list(u"一"_s, u"https://a.example/"_s + kHostile),
        badXPathEntry,
        mirrorEntry,
        QJsonObject{{u"name"_s, u"四"_s},
                    {u"kind"_s, u"site"_s},
                    {u"domain"_s, u"x"_s + kHostile + u".com"_s}},
        pathEntry,
        QJsonObject{{u"kind"_s, u"engine"_s},
                    {u"id"_s, u"bing"_s},
                    {u"failures"_s, QJsonArray{QJsonObject{{u"pattern"_s, u"HOSTILE-FAILURE"_s},
                                                           {u"reason"_s, kHostile}}}}},
    };

    // The folder is built by hand rather than through runIn because this run also needs
    // options.input.
    CliOptions options;
    options.input = failurePage;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteFileBytes(dir.filePath(u"sources.json"_s), QJsonDocument(entries).toJson()));
    QVERIFY(WriteFileBytes(dir.filePath(u"Config.ini"_s), bingAt(engine)));
    options.workingDirectory = dir.path();
    options.environment = DirectEnvironment();
    const CliRun run = RunCli(arguments, options);

    QCOMPARE(run.exitCode, exitCode);
    const QString err = run.errText();
    // Apart from newline, no C0 control (below 0x20), DEL or C1 control (0x7f to 0x9f) may appear.
    // On failure the message names the character, for example U+001b.
    for (const QChar c : err)
        QVERIFY2(c == u'\n'
                     || !(c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)),
                 qPrintable(u"U+%1 on standard error"_s.arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    // Each message still says what it quotes, escaped as text fields are
    // (a domain in small letters).
    // The file's own messages quote its text with each unseen character as
    // \uXXXX, and that backslash is escaped again on the way out.
    const QString escaped = u"\\x1b]0;owned\\x07\\x1b[2J\\x9b31m\\x7f"_s;
    const QString quotedByFile = u"\\\\u001B]0;owned\\\\u0007\\\\u001B[2J\\\\u009B31m\\\\u007F"_s;
    // A line counts once if it holds either quoted form. Matching ignores case, so hex digits and
    // the lowercased domain still match.
    qsizetype quoting = 0;
    for (const QString& line : lines(run.err)) {
        QVERIFY2(line.startsWith(u"sarnivo-cli: "_s), qPrintable(line));
        quoting += line.contains(escaped, Qt::CaseInsensitive)
                           || line.contains(quotedByFile, Qt::CaseInsensitive)
                       ? 1
                       : 0;
    }
    // The quoting count must equal the data row's hostileLines exactly, so every bad field is
    // reported once and no message drops the quote.
    QCOMPARE(quoting, hostileLines);
    // The reason ends the run, the last thing said.
    if (exitCode == 3)
        QVERIFY2(lines(run.err).last().endsWith(escaped), qPrintable(err));
}

// Four list sources and built-in source 0 each land in a different outcome: ok, empty, failed,
// unreadable and blocked. Mixed outcomes give exit code 5, where check_exitsZeroWhenAllOk expects
// 0 when every source is ok.
void TestSourcesCli::check_reportsEachOutcome()
{
    TestHttpServer good([](const HttpRequest&, HttpResponse& out) { out = listPage(kListPage); });
    TestHttpServer empty([](const HttpRequest&, HttpResponse& out) {
        out = listPage("<html><body></body></html>");
    });
    // The body is a full list, but the 503 status makes this source fail, with no answering host
    // reported.
    TestHttpServer broken([](const HttpRequest&, HttpResponse& out) {
        out = listPage(kListPage);
        out.status = 503;
    });
    // A list site whose markup changed: its rules know its page of none, and
    // this is neither that nor a page of rows.
    TestHttpServer changed([](const HttpRequest&, HttpResponse& out) {
        out = listPage("<html><body><div class=\"grid\"><a href=\"/d/1\">Win7</a></div>"
                       "</body></html>");
    });
    QJsonObject unreadable =
        QJsonDocument::fromJson(listEntry(u"乱"_s, changed.url(QString()))).object();
    // The noResults XPath matches nothing on the changed page, and the group XPath finds no rows
    // either, so the page is judged unreadable.
    unreadable.insert(u"noResults"_s, QJsonObject{{u"xpath"_s, u"//p[@class='none']"_s}});
    // bing's check for a human.
    TestHttpServer engine([](const HttpRequest&, HttpResponse& out) {
        out = listPage(
            "<html><body><form id=\"challenge\" action=\"/challenge\"></form></body></html>");
    });
    const QList<QPair<QString, QByteArray>> files = {
        {u"Config.ini"_s, bingAt(engine)},
        {u"sources.json"_s,
         sourcesFile(
             {listEntry(u"好"_s, good.url(QString())), listEntry(u"空"_s, empty.url(QString())),
              listEntry(u"坏"_s, broken.url(QString())), QJsonDocument(unreadable).toJson()})},
    };
    // "0" names built-in source 0 by index, and the report lists it under its caption 百度网盘.
    const QStringList names = {u"好"_s, u"空"_s, u"坏"_s, u"乱"_s, u"0"_s};

    const CliRun text = runIn(QStringList{u"check"_s, u"--keyword"_s, u"win7"_s} + names, files);
    QCOMPARE(text.exitCode, 5);
    QMap<QString, QStringList> byName;
    // Text output has four tab fields: name, answering host, outcome with detail, and a whole
    // number. byName keeps the middle two under each name.
    for (const QString& line : lines(text.out)) {
        const QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 4);
        bool isNumber = false;
        fields.at(3).toLongLong(&isNumber);
        QVERIFY2(isNumber, qPrintable(line));
        byName.insert(fields.at(0), fields.mid(1, 2));
    }
    const QString host = u"127.0.0.1:"_s;
    QCOMPARE(byName.value(u"好"_s), (QStringList{host + QString::number(good.port()), u"ok 2"_s}));
    QCOMPARE(byName.value(u"空"_s),
             (QStringList{host + QString::number(empty.port()), u"empty"_s}));
    QCOMPARE(byName.value(u"坏"_s), (QStringList{QString(), u"failed HTTP 503"_s}));
    QCOMPARE(byName.value(u"乱"_s), (QStringList{u"乱"_s, u"unreadable 乱：页面无法识别"_s}));
    QCOMPARE(byName.value(u"百度网盘"_s).value(0), host + QString::number(engine.port()));
    QVERIFY(byName.value(u"百度网盘"_s).value(1).startsWith(u"blocked "_s));
    QCOMPARE(byName.size(), 5);
    // --keyword puts win7 into the engine's request.
    QVERIFY(engine.requests().first().target.contains("win7"));

    const CliRun json = runIn(QStringList{u"check"_s, u"--format=json"_s} + names, files);
    QCOMPARE(json.exitCode, 5);
    QMap<QString, QString> outcomes;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.out).array()) {
        const QJsonObject object = value.toObject();
        // QJsonObject keys come back sorted, so this compares the exact set of six fields.
        QCOMPARE(object.keys(), (QStringList{u"answered_by"_s, u"elapsed_ms"_s, u"name"_s,
                                             u"outcome"_s, u"reason"_s, u"rows"_s}));
        outcomes.insert(object[u"name"_s].toString(),
                        object[u"outcome"_s].toString() + u' '
                            + QString::number(object[u"rows"_s].toInt()));
    }
    // Every outcome other than ok reports zero rows.
    QCOMPARE(outcomes, (QMap<QString, QString>{{u"好"_s, u"ok 2"_s},
                                               {u"空"_s, u"empty 0"_s},
                                               {u"坏"_s, u"failed 0"_s},
                                               {u"乱"_s, u"unreadable 0"_s},
                                               {u"百度网盘"_s, u"blocked 0"_s}}));
}

void TestSourcesCli::check_exitsZeroWhenAllOk_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("exitCode");
    // Index 20 is the file's entry 好, placed after the 20 built-ins, so one source is named twice.
    QTest::newRow("every source ok") << QStringList{u"好"_s, u"20"_s} << 0;
    // An unknown name gives exit 2 and nothing on standard output, not even the known source.
    QTest::newRow("an unknown name") << QStringList{u"好"_s, u"无此来源"_s} << 2;
}

void TestSourcesCli::check_exitsZeroWhenAllOk()
{
    QFETCH(QStringList, names);
    QFETCH(int, exitCode);
    TestHttpServer good([](const HttpRequest&, HttpResponse& out) { out = listPage(kListPage); });
    const CliRun run =
        runIn(QStringList{u"check"_s} + names,
              {{u"sources.json"_s, sourcesFile({listEntry(u"好"_s, good.url(QString()))})}});
    QCOMPARE(run.exitCode, exitCode);
    // A source named twice, by caption and by index, is checked twice.
    QCOMPARE(lines(run.out).size(), exitCode == 0 ? names.size() : 0);
}

// Three sources on one host and five on hosts of their own, each answer
// taking a while: the shared host never has two requests at once, and no
// more than four hosts are asked at once.
void TestSourcesCli::check_oneRequestAtATimePerHost()
{
    constexpr int kAnswerMs = 300;
    QElapsedTimer clock;
    clock.start();
    struct Visit
    {
        int server;
        qint64 at;
    };
    QList<Visit> visits;
    std::vector<std::unique_ptr<TestHttpServer>> servers;
    QList<QByteArray> entries;
    // Six servers: entries 0 to 2 share server 0, and entry i from 3 to 7 uses server i − 2, so
    // entry 5 uses server 3.
    for (int i = 0; i < 6; ++i) {
        servers.push_back(std::make_unique<TestHttpServer>(
            [i, &visits, &clock](const HttpRequest&, HttpResponse& out) {
                // Each arrival records its server and time since start. delayMs holds the answer
                // back kAnswerMs, so requests that overlap show up as close arrivals.
                visits.append({i, clock.elapsed()});
                out = listPage(kListPage);
                out.delayMs = kAnswerMs;
            }));
    }
    for (int i = 0; i < 8; ++i) {
        const int server = i < 3 ? 0 : i - 2;
        entries.append(listEntry(u"站"_s + QString::number(i), servers.at(server)->url(QString())));
    }
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names.append(u"站"_s + QString::number(i));
    const CliRun run =
        runIn(QStringList{u"check"_s} + names, {{u"sources.json"_s, sourcesFile(entries)}});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(visits.size(), 8);

    // A request is busy from its arrival until its answer, kAnswerMs later
    // (a little less allowed for timing).
    const qint64 busy = kAnswerMs - 50;
    for (const Visit& visit : visits) {
        int atOnce = 0;
        for (const Visit& other : visits) {
            // This counts the arrivals whose busy window covers this arrival, itself included. For
            // example, arrivals at 0 and 100 overlap, because 0 ≤ 100 < 250.
            if (other.at <= visit.at && visit.at < other.at + busy) {
                ++atOnce;
                QVERIFY2(other.server != visit.server || &other == &visit,
                         "two requests at once to one host");
            }
        }
        // The limit of four includes the arrival being checked.
        QVERIFY2(atOnce <= 4, qPrintable(QString::number(atOnce)));
    }
}

// The macro supplies main with a non-GUI application. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSourcesCli)
#include "tst_sources_cli.moc"
