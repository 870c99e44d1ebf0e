#include "CliRunner.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using sarnivo::test::CliOptions;
using sarnivo::test::CliRun;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadTestData;
using sarnivo::test::RunCli;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WriteFileBytes;

namespace {

QStringList lines(const QByteArray& out)
{
    QStringList result = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// The share service as checks see it, by the path asked: the captured pages
// of a live and a deleted share, the redirect of a share that needs its
// code, and a failing server. `page` answers every other request: the
// result page, when the same server is the proxy of a search.
void answerShare(const HttpRequest& request, HttpResponse& out, const QByteArray& page = {})
{
    // As a proxy the server is sent the whole address; as the service, the path.
    const QString path = QUrl(QString::fromLatin1(request.target)).path();
    if (path == u"/s/1live") {
        out = HttpResponse::html(ReadTestData("baidu-share-page-alive-2026-01.html"),
                                 "text/html; charset=utf-8");
    } else if (path == u"/s/1deleted") {
        out = HttpResponse::html(ReadTestData("baidu-share-page-deleted-errno145-2026-01.html"),
                                 "text/html; charset=utf-8");
    } else if (path == u"/s/1code") {
        out = HttpResponse::redirect(302, "/share/init?surl=code");
    } else if (path == u"/s/1broken") {
        out = HttpResponse::html("<html><body>server error</body></html>");
        out.status = 500;
    } else if (!page.isEmpty() && path == u"/s") {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
    } else {
        out.status = 404;
    }
}

// The paths of the share pages the service was asked for, in order.
QStringList sharesAsked(const TestHttpServer& server)
{
    QStringList paths;
    for (const HttpRequest& request : server.requests()) {
        const QString path = QUrl(QString::fromLatin1(request.target)).path();
        if (path.startsWith(u"/s/"))
            paths << path;
    }
    return paths;
}

CliRun runWith(const QStringList& arguments, const QTemporaryDir& dir,
               const QProcessEnvironment& environment)
{
    CliOptions options;
    options.workingDirectory = dir.path();
    options.environment = environment;
    return RunCli(arguments, options);
}

// A folder whose Config.ini sends share checks to `service`, and asks Baidu
// at plain http, where the loopback proxy serves it.
bool writeServiceConfig(const QTemporaryDir& dir, const QUrl& service)
{
    return dir.isValid()
           && WriteFileBytes(dir.filePath(u"Config.ini"_s),
                             "[Shares]\nbaidu=" + service.toEncoded()
                                 + "\n[Engines]\nbaidu=http://www.baidu.com\n");
}

struct Expected
{
    QString url;
    QString state;
};

} // namespace

class TestCheckLink : public QObject
{
    Q_OBJECT

private slots:
    void checkLink_reportsEachLinkInOrder_data();
    void checkLink_reportsEachLinkInOrder();
    void checkLink_withoutServiceSetting_asksBaidu_data();
    void checkLink_withoutServiceSetting_asksBaidu();
    void searchCheckLinks_addsTheShareOfEachRow_data();
    void searchCheckLinks_addsTheShareOfEachRow();
};

void TestCheckLink::checkLink_reportsEachLinkInOrder_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void TestCheckLink::checkLink_reportsEachLinkInOrder()
{
    QFETCH(bool, json);

    TestHttpServer service(
        [](const HttpRequest& request, HttpResponse& out) { answerShare(request, out); });
    QTemporaryDir dir;
    QVERIFY(writeServiceConfig(dir, service.url()));

    // A field the tab form escapes, in a link that is no share.
    const QList<Expected> expected = {
        {u"https://pan.baidu.com/s/1deleted"_s, u"dead"_s},
        {u"https://example.com/a\tb"_s, u"unsupported"_s},
        {u"https://pan.baidu.com/s/1live"_s, u"valid"_s},
        {u"http://pan.baidu.com/s/1code"_s, u"needs_code"_s},
        {u"https://pan.baidu.com/s/1broken"_s, u"unknown"_s},
    };
    QStringList arguments{u"check-link"_s};
    for (const Expected& link : expected)
        arguments << link.url;
    if (json)
        arguments << u"--format"_s << u"json"_s;

    const CliRun run = runWith(arguments, dir, sarnivo::test::DirectEnvironment());

    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // Each share asked once, at the configured service; the other link not at all.
    QCOMPARE(sharesAsked(service),
             QStringList({u"/s/1deleted"_s, u"/s/1live"_s, u"/s/1code"_s, u"/s/1broken"_s}));

    QStringList states;
    QStringList urls;
    QStringList reasons;
    if (json) {
        QJsonParseError error;
        const QJsonArray array = QJsonDocument::fromJson(run.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (const auto item : array) {
            const QJsonObject object = item.toObject();
            QCOMPARE(object.keys(), QStringList({u"reason"_s, u"state"_s, u"url"_s}));
            urls << object.value(u"url").toString();
            states << object.value(u"state").toString();
            reasons << object.value(u"reason").toString();
        }
    } else {
        for (const QString& line : lines(run.out)) {
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 3);
            urls << fields.at(0);
            states << fields.at(1);
            reasons << fields.at(2);
        }
    }
    QCOMPARE(urls.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(states.at(i), expected.at(i).state);
        QString url = expected.at(i).url;
        if (!json)
            url.replace(u"\t"_s, u"\\t"_s);
        QCOMPARE(urls.at(i), url);
        QVERIFY2(!reasons.at(i).isEmpty() || states.at(i) == u"valid",
                 qPrintable(u"no reason for "_s + url));
    }
}

void TestCheckLink::checkLink_withoutServiceSetting_asksBaidu_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no Config.ini
    QTest::newRow("no Config.ini") << QByteArray();
    QTest::newRow("no [Shares] section") << "[Engines]\nbing=http://127.0.0.1:1\n"_ba;
    QTest::newRow("not an http address") << "[Shares]\nbaidu=ftp://127.0.0.1:1\n"_ba;
}

void TestCheckLink::checkLink_withoutServiceSetting_asksBaidu()
{
    QFETCH(QByteArray, ini);

    // The proxy sees where the check goes: a tunnel to the real service.
    // It refuses the tunnel, so the share stays unknown.
    TestHttpServer proxy([](const HttpRequest&, HttpResponse& out) { out.status = 403; });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!ini.isEmpty())
        QVERIFY(WriteFileBytes(dir.filePath(u"Config.ini"_s), ini));

    const CliRun run = runWith({u"check-link"_s, u"https://pan.baidu.com/s/1live"_s}, dir,
                               sarnivo::test::ProxyEnvironment(proxy.url()));

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().first().method, "CONNECT"_ba);
    QCOMPARE(proxy.requests().first().target, "pan.baidu.com:443"_ba);
    QVERIFY2(run.out.startsWith("https://pan.baidu.com/s/1live\tunknown\t"), run.out.constData());
}

void TestCheckLink::searchCheckLinks_addsTheShareOfEachRow_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void TestCheckLink::searchCheckLinks_addsTheShareOfEachRow()
{
    QFETCH(bool, json);

    const auto row = [](const QByteArray& title, const QByteArray& url) {
        return "<div data-tools='{\"title\":\"" + title + "\",\"url\":\"" + url + "\"}'></div>\n";
    };
    const QByteArray page = "<html><body>\n" + row("Live", "https://pan.baidu.com/s/1live")
                            + row("Deleted", "http://pan.baidu.com/s/1deleted")
                            + row("Elsewhere", "http://example.com/page")
                            + row("Code", "https://pan.baidu.com/share/init?surl=code")
                            + "</body></html>\n";
    const QStringList shares = {u"valid"_s, u"dead"_s, QString(), u"needs_code"_s};

    // One loopback server is both the proxy that serves the result page and
    // the share service that Config.ini names.
    TestHttpServer server(
        [&](const HttpRequest& request, HttpResponse& out) { answerShare(request, out, page); });
    QTemporaryDir dir;
    QVERIFY(writeServiceConfig(dir, server.url()));
    const QProcessEnvironment proxy = sarnivo::test::ProxyEnvironment(server.url());

    QStringList arguments{u"search"_s, u"百度网盘"_s, u"win7"_s};
    if (json)
        arguments.insert(1, u"--format=json"_s);
    const CliRun plain = runWith(arguments, dir, proxy);
    QCOMPARE(plain.exitCode, 0);
    QVERIFY(sharesAsked(server).isEmpty());

    arguments.insert(1, u"--check-links"_s);
    const CliRun checked = runWith(arguments, dir, proxy);

    QCOMPARE(checked.err, QByteArray());
    QCOMPARE(checked.exitCode, 0);
    QCOMPARE(sharesAsked(server), QStringList({u"/s/1live"_s, u"/s/1deleted"_s, u"/s/1code"_s}));
    if (json) {
        const QJsonArray before =
            QJsonDocument::fromJson(plain.out).object().value(u"rows").toArray();
        const QJsonArray after =
            QJsonDocument::fromJson(checked.out).object().value(u"rows").toArray();
        QCOMPARE(after.size(), shares.size());
        QCOMPARE(before.size(), shares.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            QJsonObject object = after.at(i).toObject();
            QCOMPARE(object.value(u"share").toString(u"missing"_s), shares.at(i));
            QVERIFY(!before.at(i).toObject().contains(u"share"));
            // Apart from the share, the row as it was.
            object.remove(u"share"_s);
            QCOMPARE(object, before.at(i).toObject());
        }
    } else {
        const QStringList before = lines(plain.out);
        const QStringList after = lines(checked.out);
        QCOMPARE(after.size(), shares.size());
        QCOMPARE(before.size(), shares.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i), before.at(i) + u"\t"_s + shares.at(i));
    }
}

QTEST_GUILESS_MAIN(TestCheckLink)
#include "tst_checklink.moc"
