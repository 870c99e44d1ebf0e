/*
 * Runs the command-line tool as a child process against a loopback fake share service, or a proxy
 * that refuses every request, and checks what check-link and search --check-links report.
 * RunFolder gives each test its own temporary working folder. Its Config.ini names the fake
 * services, and XDG_CACHE_HOME points inside it, so runs in one folder share cached answers while
 * no run touches the user's cache. Output is read back through lines, readJson or a CSV reader and
 * compared row by row with expected tables. The requests the server saw are compared as sets with
 * sorted. Where one run's traffic must be told from an earlier run's, the request count is taken
 * between the runs.
 */
#include "CliRunner.h"
#include "CsvReader.h"
#include "FakeShareService.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

using sarnivo::test::CliOptions;
using sarnivo::test::CliRun;
using sarnivo::test::CsvRecords;
using sarnivo::test::FakeShareService;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadCsv;
using sarnivo::test::ReadFileBytes;
using sarnivo::test::RunCli;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WithoutRepeats;
using sarnivo::test::WriteFileBytes;

namespace {

// Splits output at line feeds and drops only the empty piece a final newline leaves: "a\nb\n"
// gives two lines, and "" gives none, because its single empty piece is removed.
QStringList lines(const QByteArray& out)
{
    QStringList result = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// A folder to run the tool in, with a cache folder of its own inside: runs
// in the same folder share their answers as the user's runs do.
struct RunFolder
{
    // Owns the folder, and so its Config.ini and cache. Both are deleted when the RunFolder goes
    // out of scope.
    QTemporaryDir dir;

    // Fails when the temporary folder could not be made, so the caller's QVERIFY stops the test
    // before any run.
    bool writeConfig(const QByteArray& ini) const
    {
        return dir.isValid() && WriteFileBytes(dir.filePath(u"Config.ini"_s), ini);
    }
    // The file the tool is expected to write its answers to under the cache folder that run sets.
    // The cut-cache test reads it and halves it.
    QString cacheFile() const { return dir.filePath(u"cache/sarnivo/shares"_s); }
    // The environment is taken by value, so adding the cache folder leaves the caller's copy
    // unchanged and it can be reused across runs.
    CliRun run(const QStringList& arguments, QProcessEnvironment environment) const
    {
        environment.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
        CliOptions options;
        options.workingDirectory = dir.path();
        options.environment = environment;
        return RunCli(arguments, options);
    }
};

// One verdict as the test reads it. disk stays empty when it is read from the text form, which has
// no disk column. reason is empty where the tool gave none.
struct Checked
{
    QString url;
    QString disk;
    QString state;
    QString reason;
};

// check-link's JSON array, each object with exactly its four members.
QList<Checked> readJson(const QByteArray& out)
{
    // Any failure returns an empty list, so the caller's size comparison fails instead of indexing
    // into missing data.
    QList<Checked> checked;
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(out, &error).array();
    if (error.error != QJsonParseError::NoError)
        return {};
    for (const auto item : array) {
        const QJsonObject object = item.toObject();
        // QJsonObject keeps its keys sorted, so this compares the exact key set: an object with a
        // member missing or an extra member makes the whole result empty.
        if (object.keys() != QStringList({u"disk"_s, u"reason"_s, u"state"_s, u"url"_s}))
            return {};
        checked.append({object.value(u"url").toString(), object.value(u"disk").toString(),
                        object.value(u"state").toString(), object.value(u"reason").toString()});
    }
    return checked;
}

// Takes the list by value and sorts the copy, so two request lists can be compared as sets when
// the order across disks is not part of the check.
QByteArrayList sorted(QByteArrayList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Target the Quark check is expected to request for each Quark share, before that share's detail
// request.
const QByteArray kQuarkToken = "/quark/1/clouddrive/share/sharepage/token";
// Builds the detail target for one share id. Everything after pwd_id must match byte for byte what
// the tool sends.
QByteArray quarkDetail(const QByteArray& id)
{
    return "/quark/1/clouddrive/share/sharepage/detail?pwd_id=" + id
           + "&stoken=cfjgadhIf%2FLffF9DWXhLyNJ9DA7hByrxezNns%2FtmAMQ%3D&ver=2&pr=ucpro&_page=1"
             "&_size=50";
}

} // namespace

// Each slot is one test. The _data slots give the rows their namesakes run once each.
class TestCheckLink : public QObject
{
    Q_OBJECT

private slots:
    void checkLink_reportsEachLinkInOrder_data();
    void checkLink_reportsEachLinkInOrder();
    void checkLink_withoutServiceSetting_asksTheDisksOwn_data();
    void checkLink_withoutServiceSetting_asksTheDisksOwn();
    void secondRun_findsTheFirstRunsAnswersAndPause();
    void cutCacheFile_isIgnoredAndReplaced();
    void searchCheckLinks_addsTheShareOfEachRow_data();
    void searchCheckLinks_addsTheShareOfEachRow();
};

// The same links are checked once for each output form.
void TestCheckLink::checkLink_reportsEachLinkInOrder_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void TestCheckLink::checkLink_reportsEachLinkInOrder()
{
    QFETCH(bool, json);

    // A fresh fake service per test, so its request log holds only this test's runs. configSection
    // supplies the Config.ini lines that point the disks at it.
    FakeShareService service;
    RunFolder folder;
    QVERIFY(folder.writeConfig(service.configSection()));

    // Every disk's links, and a field the tab form escapes in a link that is no share.
    const QList<Checked> expected = {
        {u"https://pan.baidu.com/s/1deleted"_s, u"baidu"_s, u"dead"_s, {}},
        {u"https://example.com/a\tb"_s, QString(), u"unsupported"_s, {}},
        {u"https://pan.baidu.com/s/1live"_s, u"baidu"_s, u"valid"_s, {}},
        {u"https://pan.quark.cn/s/live#/list/share"_s, u"quark"_s, u"valid"_s, {}},
        {u"http://pan.baidu.com/s/1code"_s, u"baidu"_s, u"needs_code"_s, {}},
        {u"https://pan.quark.cn/s/code?pwd=right"_s, u"quark"_s, u"valid"_s, {}},
        {u"https://www.aliyundrive.com/s/gone"_s, u"aliyun"_s, u"dead"_s, {}},
        {u"https://115.com/s/old?password=right"_s, u"115"_s, u"dead"_s, {}},
        {u"https://www.123684.com/s/code"_s, u"123"_s, u"needs_code"_s, {}},
        {u"https://pan.baidu.com/s/1broken"_s, u"baidu"_s, u"unknown"_s, {}},
    };
    // Links are passed in the order of expected, so comparing output position by position also
    // checks that the order is kept.
    QStringList arguments{u"check-link"_s};
    for (const Checked& link : expected)
        arguments << link.url;
    if (json)
        arguments << u"--format"_s << u"json"_s;

    const CliRun run = folder.run(arguments, sarnivo::test::DirectEnvironment());

    // Dead, unknown and unsupported links are verdicts, not failures: nothing goes to standard
    // error, and the status stays 0.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // Each share asked once, at the configured services, Baidu's in the
    // order given; the other link not at all.
    const QByteArrayList asked = WithoutRepeats(service.targets());
    // Only Baidu's share targets begin with "/s/". The other disks' paths differ, so this picks
    // out Baidu's requests in the order they were made.
    QByteArrayList baiduAsked;
    for (const QByteArray& target : asked) {
        if (target.startsWith("/s/"))
            baiduAsked << target;
    }
    // The http link 1code is asked the same as the https ones.
    QCOMPARE(baiduAsked, QByteArrayList({"/s/1deleted", "/s/1live", "/s/1code", "/s/1broken"}));
    // The 115 query carries the password from the link, and the unsupported link adds nothing.
    QCOMPARE(sorted(asked),
             sorted({"/s/1deleted", "/s/1live", "/s/1code", "/s/1broken", kQuarkToken,
                     quarkDetail("live"), kQuarkToken, quarkDetail("code"),
                     "/adrive/v3/share_link/get_share_by_anonymous?share_id=gone",
                     "/webapi/share/snap?share_code=old&offset=0&limit=20&receive_code=right&cid=",
                     "/api/share/info?shareKey=code"}));

    QList<Checked> checked;
    if (json) {
        checked = readJson(run.out);
    } else {
        // The text form is three tab-separated fields, link, state and reason, with no disk.
        for (const QString& line : lines(run.out)) {
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 3);
            checked.append({fields.at(0), QString(), fields.at(1), fields.at(2)});
        }
    }
    QCOMPARE(checked.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QString url = expected.at(i).url;
        if (!json)
            url.replace(u"\t"_s, u"\\t"_s);
        QCOMPARE(checked.at(i).url, url);
        QCOMPARE(checked.at(i).state, expected.at(i).state);
        if (json)
            QCOMPARE(checked.at(i).disk, expected.at(i).disk);
        // Every state but valid must carry a reason, in both forms.
        QVERIFY2(!checked.at(i).reason.isEmpty() || checked.at(i).state == u"valid",
                 qPrintable(u"no reason for "_s + url));
    }
}

void TestCheckLink::checkLink_withoutServiceSetting_asksTheDisksOwn_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no Config.ini
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("tunnel"); // where the proxy is asked to connect

    const QString baidu = u"https://pan.baidu.com/s/1live"_s;
    // No Config.ini, a Config.ini without [Shares], and an entry that is not an http address all
    // leave Baidu at its own host.
    QTest::newRow("baidu, no Config.ini") << QByteArray() << baidu << "pan.baidu.com:443"_ba;
    QTest::newRow("baidu, no [Shares] section")
        << "[Engines]\nbing=http://127.0.0.1:1\n"_ba << baidu << "pan.baidu.com:443"_ba;
    QTest::newRow("baidu, not an http address")
        << "[Shares]\nbaidu=ftp://127.0.0.1:1\n"_ba << baidu << "pan.baidu.com:443"_ba;
    // A [Shares] entry for one disk does not move another: the Quark link still tunnels to Quark's
    // host.
    QTest::newRow("quark, another disk moved")
        << "[Shares]\nbaidu=http://127.0.0.1:1\n"_ba << u"https://pan.quark.cn/s/live"_s
        << "drive-h.quark.cn:443"_ba;
    QTest::newRow("aliyun") << QByteArray() << u"https://www.alipan.com/s/live"_s
                            << "api.aliyundrive.com:443"_ba;
    QTest::newRow("115") << QByteArray() << u"https://115.com/s/live?password=a1"_s
                         << "115cdn.com:443"_ba;
    QTest::newRow("123") << QByteArray() << u"https://www.123865.com/s/live"_s
                         << "www.123pan.com:443"_ba;
}

void TestCheckLink::checkLink_withoutServiceSetting_asksTheDisksOwn()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, link);
    QFETCH(QByteArray, tunnel);

    // The proxy sees where the check goes: a tunnel to the real service.
    // It refuses the tunnel, so the share stays unknown.
    TestHttpServer proxy([](const HttpRequest&, HttpResponse& out) { out.status = 403; });
    RunFolder folder;
    QVERIFY(folder.dir.isValid());
    if (!ini.isEmpty())
        QVERIFY(folder.writeConfig(ini));

    const CliRun run =
        folder.run({u"check-link"_s, link}, sarnivo::test::ProxyEnvironment(proxy.url()));

    QCOMPARE(run.exitCode, 0);
    // Exactly one request, the tunnel: the refused link is not tried again.
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().first().method, "CONNECT"_ba);
    QCOMPARE(proxy.requests().first().target, tunnel);
    // The text line starts with the link and the state unknown, then the reason field.
    QVERIFY2(run.out.startsWith((link + u"\tunknown\t"_s).toUtf8()), run.out.constData());
}

void TestCheckLink::secondRun_findsTheFirstRunsAnswersAndPause()
{
    FakeShareService service;
    RunFolder folder;
    QVERIFY(folder.writeConfig(service.configSection()));
    const QProcessEnvironment direct = sarnivo::test::DirectEnvironment();

    // The first run learns three answers, and Baidu asks it to wait ten minutes.
    const QStringList known = {u"https://pan.baidu.com/s/1live"_s,
                               u"https://pan.quark.cn/s/deleted"_s,
                               u"https://www.123pan.com/s/live"_s};
    // The fourth link is the one the comment above says makes Baidu ask for the ten-minute wait.
    const CliRun first = folder.run(QStringList{u"check-link"_s, u"--format=json"_s} + known
                                        + QStringList{u"https://pan.baidu.com/s/1toomany600"_s},
                                    direct);
    QCOMPARE(first.exitCode, 0);
    const QList<Checked> firstChecked = readJson(first.out);
    QCOMPARE(firstChecked.size(), 4);
    // The link that brought the wait has no answer of its own.
    QCOMPARE(firstChecked.at(3).state, u"unknown"_s);
    // Taken before the second run, so mid below keeps only that run's requests.
    const qsizetype asked = service.requests().size();

    // The second finds the answers, asks no Baidu share during the pause,
    // and asks the other disks what it does not know.
    const CliRun second = folder.run(
        QStringList{u"check-link"_s, u"--format=json"_s} + known
            + QStringList{u"https://pan.baidu.com/s/1deleted"_s, u"https://pan.quark.cn/s/live"_s},
        direct);
    QCOMPARE(second.exitCode, 0);
    const QList<Checked> secondChecked = readJson(second.out);
    QCOMPARE(secondChecked.size(), 5);
    // The first three links come back as the first run gave them, reason included, without being
    // asked again.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(secondChecked.at(i).url, firstChecked.at(i).url);
        QCOMPARE(secondChecked.at(i).state, firstChecked.at(i).state);
        QCOMPARE(secondChecked.at(i).reason, firstChecked.at(i).reason);
    }
    // A Baidu share not seen before is not asked during the pause and is reported unknown.
    QCOMPARE(secondChecked.at(3).state, u"unknown"_s);
    QCOMPARE(secondChecked.at(4).state, u"valid"_s);
    // Only the new Quark share reaches the service: the two Quark requests for "live", and nothing
    // for the cached links or the paused Baidu one.
    QCOMPARE(WithoutRepeats(service.targets().mid(asked)),
             QByteArrayList({kQuarkToken, quarkDetail("live")}));
}

void TestCheckLink::cutCacheFile_isIgnoredAndReplaced()
{
    FakeShareService service;
    RunFolder folder;
    QVERIFY(folder.writeConfig(service.configSection()));
    const QProcessEnvironment direct = sarnivo::test::DirectEnvironment();
    const QStringList arguments = {u"check-link"_s, u"https://pan.baidu.com/s/1deleted"_s,
                                   u"https://www.alipan.com/s/live"_s};

    QCOMPARE(folder.run(arguments, direct).exitCode, 0);
    // One request per link on the first run.
    QCOMPARE(service.requests().size(), 2);
    const QByteArray whole = ReadFileBytes(folder.cacheFile());
    // The answer is in the cache before the file is cut, so the second run's requests show that
    // the cut file was ignored.
    QVERIFY(whole.contains("deleted"));
    // Keeps the first half of the bytes: the file the tool is expected to reject.
    QVERIFY(WriteFileBytes(folder.cacheFile(), whole.left(whole.size() / 2)));

    // Nothing of the cut file is believed: both are asked again, with the
    // same answers, and the file is whole again for the run after.
    const CliRun again = folder.run(arguments, direct);
    QCOMPARE(again.exitCode, 0);
    // Both links asked again, two more requests.
    QCOMPARE(service.requests().size(), 4);
    const CliRun third = folder.run(arguments, direct);
    // The third run asks nothing, so the second run wrote a whole file.
    QCOMPARE(service.requests().size(), 4);
    QCOMPARE(third.out, again.out);
    // Two lines in the order given: dead for the Baidu link, then valid for the alipan one.
    QCOMPARE(lines(third.out).size(), 2);
    QVERIFY(lines(third.out).at(0).contains(u"\tdead\t"_s));
    QVERIFY(lines(third.out).at(1).contains(u"\tvalid\t"_s));
}

// The same search in each output form.
void TestCheckLink::searchCheckLinks_addsTheShareOfEachRow_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("text") << u"text"_s;
    QTest::newRow("json") << u"json"_s;
    QTest::newRow("csv") << u"csv"_s;
}

void TestCheckLink::searchCheckLinks_addsTheShareOfEachRow()
{
    QFETCH(QString, format);
    const bool json = format == u"json";

    // One result in the form the site rules read: a div whose data-tools attribute holds JSON with
    // the title and url.
    const auto row = [](const QByteArray& title, const QByteArray& url) {
        return "<div data-tools='{\"title\":\"" + title + "\",\"url\":\"" + url + "\"}'></div>\n";
    };
    const QByteArray page =
        "<html><body>\n" + row("Live", "https://pan.baidu.com/s/1live")
        + row("Deleted", "http://pan.baidu.com/s/1deleted")
        + row("Elsewhere", "http://example.com/page") + row("Quark", "https://pan.quark.cn/s/live")
        + row("Code", "https://pan.baidu.com/share/init?surl=code") + "</body></html>\n";
    // Expected share state per row, in page order. The example.com row is no share, so it has
    // none.
    const QStringList shares = {u"valid"_s, u"dead"_s, QString(), u"valid"_s, u"needs_code"_s};
    // The http and the share/init?surl= forms of a Baidu link still count as Baidu.
    const QStringList disks = {u"baidu"_s, u"baidu"_s, QString(), u"quark"_s, u"baidu"_s};

    // One loopback server is both the proxy that serves the result page and
    // the share services that Config.ini names.
    FakeShareService server([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
    });
    RunFolder folder;
    // Baidu at plain http, where the loopback proxy serves it.
    QVERIFY(folder.writeConfig(server.configSection() + "[Engines]\nbaidu=http://www.baidu.com\n"));
    const QProcessEnvironment proxy = sarnivo::test::ProxyEnvironment(server.url());

    QStringList arguments{u"search"_s, u"百度网盘"_s, u"win7"_s};
    // The format option goes straight after the command. The text row leaves it out, so the
    // default form is tested.
    if (format != u"text")
        arguments.insert(1, u"--format="_s + format);
    const CliRun plain = folder.run(arguments, proxy);
    QCOMPARE(plain.exitCode, 0);
    // Without --check-links the search makes no share request.
    QCOMPARE(server.requests().size(), 1); // the result page alone

    // Inserted at the front, so with a format the option order is --check-links first, then
    // --format.
    arguments.insert(1, u"--check-links"_s);
    const CliRun checked = folder.run(arguments, proxy);

    QCOMPARE(checked.err, QByteArray());
    QCOMPARE(checked.exitCode, 0);
    QByteArrayList sharesAsked;
    for (const QByteArray& target : WithoutRepeats(server.targets())) {
        if (!target.startsWith("http://"))
            sharesAsked << target;
    }
    QCOMPARE(sorted(sharesAsked),
             sorted({"/s/1live", "/s/1deleted", "/s/1code", kQuarkToken, quarkDetail("live")}));
    if (json) {
        const QJsonArray before =
            QJsonDocument::fromJson(plain.out).object().value(u"rows").toArray();
        const QJsonArray after =
            QJsonDocument::fromJson(checked.out).object().value(u"rows").toArray();
        QCOMPARE(after.size(), shares.size());
        QCOMPARE(before.size(), shares.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            QJsonObject object = after.at(i).toObject();
            // toString("missing") returns "missing" when the member is absent, so a row left
            // without share or disk fails here. The example row must hold empty strings.
            QCOMPARE(object.value(u"share").toString(u"missing"_s), shares.at(i));
            QCOMPARE(object.value(u"disk").toString(u"missing"_s), disks.at(i));
            QVERIFY(!before.at(i).toObject().contains(u"share"));
            QVERIFY(!before.at(i).toObject().contains(u"disk"));
            // Apart from the share, the row as it was.
            object.remove(u"share"_s);
            object.remove(u"disk"_s);
            // Apart from share and disk, each checked row must equal the plain run's row, member
            // for member.
            QCOMPARE(object, before.at(i).toObject());
        }
    } else if (format == u"csv") {
        // The state column says what the window's says.
        const QStringList captions = {u"有效"_s, u"已失效"_s, QString(), u"有效"_s, u"需提取码"_s};
        const std::optional<CsvRecords> before = ReadCsv(plain.outText());
        const std::optional<CsvRecords> after = ReadCsv(checked.outText());
        QVERIFY(before && after);
        // One header record plus one record per result row in both runs.
        QCOMPARE(after->size(), shares.size() + 1);
        QCOMPARE(before->size(), shares.size() + 1);
        for (qsizetype i = 1; i < after->size(); ++i) {
            // The state column is present but empty without --check-links. With it, the column
            // holds the caption, and the first six columns stay as they were.
            QCOMPARE(before->at(i).last(), QString());
            QCOMPARE(after->at(i).last(), captions.at(i - 1));
            QCOMPARE(after->at(i).first(6), before->at(i).first(6));
        }
    } else {
        const QStringList before = lines(plain.out);
        const QStringList after = lines(checked.out);
        // In the text form each row gains one tab and the state. The example row ends in a tab
        // followed by nothing.
        QCOMPARE(after.size(), shares.size());
        QCOMPARE(before.size(), shares.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i), before.at(i) + u"\t"_s + shares.at(i));
    }
}

QTEST_GUILESS_MAIN(TestCheckLink)
#include "tst_checklink.moc"
