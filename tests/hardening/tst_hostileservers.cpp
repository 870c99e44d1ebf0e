#include "HostileServer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SARNIVO_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SARNIVO_UNDER_ASAN 1
#endif

namespace {

// The loader's limits as the client sets them; every case must end within
// them, whatever the server does.
constexpr int kIdleMs = 5000;
constexpr int kTotalMs = 10000;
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

struct Outcome
{
    QString status;
    int rows = -1;
    qint64 maxRssKiB = -1;
};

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
    QTest::addColumn<bool>("loads");   // false: the status must name a failure
    QTest::addColumn<int>("rows");     // -1: any number

    using M = HostileServer::Mode;
    QTest::newRow("1 GiB body") << M::HugeBody << QByteArray() << QByteArray() << false << -1;
    QTest::newRow("gzip bomb") << M::GzipBomb << QByteArray() << QByteArray() << false << -1;
    QTest::newRow("body never ends") << M::EndlessBody << QByteArray() << QByteArray() << false
                                     << -1;
    QTest::newRow("headers never end") << M::EndlessHeaders << QByteArray() << QByteArray()
                                       << false << -1;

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
        << M::Page << page(titles(1, 3)) << "text/html; charset=x-no-such-charset"_ba << true
        << 3;
    QTest::newRow("100,000 titles") << M::Page << page(titles(1, 100000)) << "text/html"_ba
                                    << true << 100000;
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

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY",
                              "HTTPS_PROXY", "ALL_PROXY"})
        env.remove(QString::fromLatin1(proxy));
    client.setProcessEnvironment(env);
    client.start(m_time, {u"-v"_s, QStringLiteral(SARNIVO_PAGE_CLIENT),
                          server.url(u"/s?wd=x"_s).toString(), QString::number(kIdleMs),
                          QString::number(kTotalMs)});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));

    // The server answers from this thread's event loop while the client runs.
    // The total limit bounds every load; the rest allows for a slow machine
    // and a parse of a large page.
    QSignalSpy finished(&client, &QProcess::finished);
    if (!finished.wait(kTotalMs + 60000)) {
        client.kill();
        client.waitForFinished(5000);
        QFAIL("the search did not end within the loader's limits");
    }
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);

    Outcome outcome;
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    const QString err = QString::fromUtf8(client.readAllStandardError());
    QVERIFY2(client.exitCode() == 0, qPrintable(u"exit code %1\n"_s.arg(client.exitCode()) + err));
    for (const QString& line : out.split(u'\n')) {
        const QStringList field = line.split(u'\t');
        if (field.size() == 2 && field[0] == u"status")
            outcome.status = field[1];
        else if (field.size() == 2 && field[0] == u"rows")
            outcome.rows = field[1].toInt();
    }
    const auto rss = QRegularExpression(u"Maximum resident set size \\(kbytes\\): (\\d+)"_s)
                         .match(err);
    QVERIFY2(rss.hasMatch(), qPrintable(err));
    outcome.maxRssKiB = rss.captured(1).toLongLong();
    qInfo("status %s, rows %d, peak RSS %lld KiB, %lld bytes sent",
          qPrintable(outcome.status), outcome.rows, outcome.maxRssKiB, server.bytesSent());

    QVERIFY2(!outcome.status.isEmpty(), qPrintable(out + err));
    if (loads)
        QCOMPARE(outcome.status, u"ok"_s);
    else
        QVERIFY2(outcome.status != u"ok", "a hostile answer passed as a good page");
    if (rows >= 0)
        QCOMPARE(outcome.rows, rows);
#ifdef SARNIVO_UNDER_ASAN
    qInfo("peak memory not checked: AddressSanitizer's shadow memory counts too");
#else
    QVERIFY2(outcome.maxRssKiB < kMaxRssKiB,
             qPrintable(u"peak RSS %1 KiB"_s.arg(outcome.maxRssKiB)));
#endif
}

QTEST_GUILESS_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
