#include "CliRunner.h"
#include "HostileServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using sarnivo::test::CliRun;
using sarnivo::test::ProxyEnvironment;
using sarnivo::test::RunCli;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SARNIVO_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SARNIVO_UNDER_ASAN 1
#endif

namespace {

// The page loader gives up on a load after this long at most (its total
// limit); every case must end within it, whatever the server does.
constexpr int kLoadLimitMs = 60000;
// sarnivo-cli search: the page did not load, the reason is on stderr.
constexpr int kLoadFailedStatus = 3;
// What a search may cost in memory at most, as /usr/bin/time -v measures it.
constexpr qint64 kMaxRssKiB = 200 * 1024;

const QByteArray kTitle =
    "<div class=\"result\" data-tools='{\"title\":\"结果 %1\",\"url\":\"http://www.baidu.com/"
    "link?url=abc%1\"}'><a href=\"http://www.baidu.com/link?url=abc%1\">r</a></div>\n";

QByteArray titles(int first, int count)
{
    QByteArray out;
    out.reserve(qsizetype(count) * (kTitle.size() + 12));
    const QString pattern = QString::fromUtf8(kTitle);
    for (int i = first; i < first + count; ++i)
        out += pattern.arg(i).toUtf8();
    return out;
}

QByteArray page(const QByteArray& body, const QByteArray& head = {})
{
    return "<!DOCTYPE html><html><head>" + head + "</head><body>\n" + body + "</body></html>\n";
}

} // namespace

class TestHostileServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void search_holdsLimits_data();
    void search_holdsLimits();

private:
    QString m_time;
};

void TestHostileServers::initTestCase()
{
    m_time = u"/usr/bin/time"_s;
    if (!QFile::exists(m_time))
        QSKIP("/usr/bin/time (Debian package time) is needed to measure peak memory.");
}

void TestHostileServers::search_holdsLimits_data()
{
    QTest::addColumn<HostileServer::Mode>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("loads"); // false: the status must name a failure
    QTest::addColumn<int>("rows");   // -1: any number

    using M = HostileServer::Mode;
    QTest::newRow("1 GiB body") << M::HugeBody << QByteArray() << QByteArray() << false << -1;
    QTest::newRow("gzip bomb") << M::GzipBomb << QByteArray() << QByteArray() << false << -1;
    QTest::newRow("body never ends")
        << M::EndlessBody << QByteArray() << QByteArray() << false << -1;
    QTest::newRow("headers never end")
        << M::EndlessHeaders << QByteArray() << QByteArray() << false << -1;

    // Bytes that are no UTF-8 around the results, under a header that says UTF-8.
    QTest::newRow("invalid UTF-8")
        << M::Page << page("\xff\xfe\xc3(\xed\xa0\x80" + titles(1, 3) + "\xf8\x88\x80\x80\x80")
        << "text/html; charset=utf-8"_ba << true << 3;
    // GB18030 bytes that the header calls UTF-8 and the page calls Big5.
    QTest::newRow("wrong charset")
        << M::Page
        << page(titles(1, 3) + QByteArray("<p>\xb0\xd9\xb6\xc8\xcd\xf8\xc5\xcc</p>"),
                "<meta charset=\"big5\">")
        << "text/html; charset=utf-8"_ba << true << 3;
    QTest::newRow("unknown charset")
        << M::Page << page(titles(1, 3)) << "text/html; charset=x-no-such-charset"_ba << true << 3;
    QTest::newRow("100,000 titles")
        << M::Page << page(titles(1, 100000)) << "text/html"_ba << true << 100000;
    // Every "data-tools" sends the title pattern's lazy group through the rest
    // of the page looking for a "url" that never comes: quadratic work.
    QTest::newRow("slow patterns")
        << M::Page << page(titles(1, 2) + QByteArray("data-tools ").repeated(200000))
        << "text/html"_ba << true << 2;
}

void TestHostileServers::search_holdsLimits()
{
    QFETCH(HostileServer::Mode, mode);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, loads);
    QFETCH(int, rows);

    HostileServer server(mode, body, contentType);
    QVERIFY(server.isListening());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString timeReport = dir.filePath(u"time.txt"_s);

    // The whole program, as a user runs it; the server stands in as the proxy,
    // so the search engine's own address goes out and comes to us. The server
    // answers from this thread's event loop while the search runs. The slack
    // beyond the loader's limit is for a slow machine and the parse of a
    // large page.
    // Baidu alone, at plain http where the server stands in as the proxy:
    // each case is one load, not a fallback through the hostile server to
    // every other engine.
    QFile settings(dir.filePath(u"Config.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Engines]\nOrder=baidu\nbaidu=http://www.baidu.com\n");
    settings.close();
    sarnivo::test::CliOptions options;
    options.workingDirectory = dir.path();
    options.environment = ProxyEnvironment(server.url(QString()));
    options.wrapper = {m_time, u"-v"_s, u"-o"_s, timeReport};
    options.timeoutMs = kLoadLimitMs + 60000;
    const CliRun run =
        RunCli({u"search"_s, u"--format"_s, u"json"_s, u"百度网盘"_s, u"hostile"_s}, options);
    QVERIFY2(run.finished, "the search did not end within the loader's limits");
    const QByteArray& out = run.out;
    const QString err = run.errText().trimmed();
    QFile reportFile(timeReport);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(reportFile.readAll());
    QVERIFY2(!run.crashed && !report.contains(u"signal"), qPrintable(report + err));

    const auto rss =
        QRegularExpression(u"Maximum resident set size \\(kbytes\\): (\\d+)"_s).match(report);
    QVERIFY2(rss.hasMatch(), qPrintable(report));
    const qint64 maxRssKiB = rss.captured(1).toLongLong();
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    qInfo("exit %d, %s, count %d, peak RSS %lld KiB, %lld bytes sent", run.exitCode,
          err.isEmpty() ? "no message" : qPrintable(err), json.value(u"count"_s).toInt(-1),
          maxRssKiB, server.bytesSent());

    // What happened, said: a good page gives its rows, any other its reason
    // and no rows of whatever part of it came.
    if (loads) {
        QVERIFY2(run.exitCode == 0, qPrintable(err));
        QCOMPARE(json.value(u"found"_s).isString(), true);
    } else {
        QCOMPARE(run.exitCode, kLoadFailedStatus);
        QVERIFY2(err.startsWith(u"sarnivo-cli: "_s) && err.size() > 13, qPrintable(err));
        QCOMPARE(json.value(u"count"_s).toInt(-1), 0);
    }
    if (rows >= 0)
        QCOMPARE(json.value(u"count"_s).toInt(-1), rows);
#ifdef SARNIVO_UNDER_ASAN
    qInfo("peak memory not checked: AddressSanitizer's shadow memory counts too");
#else
    QVERIFY2(maxRssKiB < kMaxRssKiB, qPrintable(u"peak RSS %1 KiB"_s.arg(maxRssKiB)));
#endif
}

QTEST_GUILESS_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
