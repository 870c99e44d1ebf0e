#include "TestData.h"
#include "TestHttpServer.h"

#include "shares/ShareChecker.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadTestData;
using sarnivo::test::TestHttpServer;

Q_DECLARE_METATYPE(sarnivo::ShareEndpoint)

namespace {

// Enough for any check of these tests on a busy machine; none should get near.
constexpr int kWaitMs = 20'000;

const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

QString shareLink(const QString& id)
{
    return u"https://pan.baidu.com/s/1"_s + id;
}

// The service as far as checks see it: each share id answers as the
// service answers for a share of that kind, on the share page and on the
// list endpoint.
class FakeShareService
{
public:
    FakeShareService()
        : m_server([this](const HttpRequest& request, HttpResponse& out) {
              m_arrivals.append(m_clock.elapsed());
              answer(request, out);
          })
    {
        m_clock.start();
    }

    QUrl address() const { return m_server.url(u"/"_s); }
    const QList<HttpRequest>& requests() const { return m_server.requests(); }
    // Milliseconds from the server's start to each request.
    const QList<qint64>& arrivals() const { return m_arrivals; }
    QByteArrayList targets() const
    {
        QByteArrayList targets;
        for (const HttpRequest& request : requests())
            targets.append(request.target);
        return targets;
    }

private:
    static QByteArray json(const QByteArray& body) { return body; }

    void answer(const HttpRequest& request, HttpResponse& out)
    {
        const QUrl url(QString::fromLatin1(request.target));
        const QString path = url.path();
        const bool list = path == u"/share/list";
        QString id;
        if (path.startsWith(u"/s/1"))
            id = path.mid(4);
        else if (list)
            id = QUrlQuery(url).queryItemValue(u"shorturl"_s);
        else if (path == u"/share/link")
            id = u"live"_s; // every pair of these tests names the live share

        const auto page = [&](const QByteArray& body) {
            out = HttpResponse::html(body, "text/html; charset=utf-8");
        };
        const auto jsonAnswer = [&](const QByteArray& body) {
            out = HttpResponse::html(body, "application/json");
        };
        if (id == u"live") {
            list ? jsonAnswer(R"({"errno":0,"list":[{"server_filename":"a.mp4"}]})")
                 : page(ReadTestData("baidu-share-page-alive-2026-01.html"));
        } else if (id == u"deleted") {
            list ? jsonAnswer(R"({"errno":145,"list":[]})")
                 : page(ReadTestData("baidu-share-page-deleted-errno145-2026-01.html"));
        } else if (id == u"cancelled") {
            list ? jsonAnswer(R"({"errno":-7})")
                 : page(ReadTestData("baidu-share-page-cancelled-errno-7-2026-01.html"));
        } else if (id == u"code") {
            if (list)
                jsonAnswer(ReadTestData("baidu-share-verify-wrong-code-errno-9-2026-01.json"));
            else
                out = HttpResponse::redirect(302, "/share/init?surl=code");
        } else if (id == u"gone") {
            if (list)
                jsonAnswer(R"({"errno":117})");
            else
                out = HttpResponse::redirect(302, "/error/404.html");
        } else if (id == u"empty") {
            list
                ? jsonAnswer(R"({"errno":0,"list":[]})")
                : page(
                    R"(<title>x</title><script>locals.mset({"errno":0,"file_list":[]});</script>)");
        } else if (id == u"throttle") {
            jsonAnswer(R"({"errno":-62})");
        } else if (id == u"verify") {
            page(ReadTestData("baidu-security-verify-2020-06.html"));
        } else if (id == u"broken") {
            page(ReadTestData("baidu-share-page-alive-2026-01.html"));
            out.status = 500;
        } else if (id == u"silent") {
            out.neverAnswer = true;
        } else if (id == u"hangup") {
            out.hangUp = true;
        } else if (path == u"/share/init" || path == u"/error/404.html") {
            // Only a checker that followed the redirect would come here.
            page("<title>followed</title>");
        } else {
            out.status = 404;
        }
    }

    QElapsedTimer m_clock;
    QList<qint64> m_arrivals;
    TestHttpServer m_server;
};

struct Report
{
    QString link;
    ShareState state;
    QString reason;
};

QList<Report> reports(const QSignalSpy& spy)
{
    QList<Report> out;
    for (const QList<QVariant>& arguments : spy)
        out.append({arguments.at(0).toString(), arguments.at(1).value<ShareState>(),
                    arguments.at(2).toString()});
    return out;
}

// Runs the event loop until `count` reports came, and a little longer for
// any that should not come.
bool waitForReports(QSignalSpy& spy, int count)
{
    QElapsedTimer waited;
    waited.start();
    while (spy.count() < count && waited.elapsed() < kWaitMs)
        spy.wait(kWaitMs - waited.elapsed());
    QTest::qWait(50);
    return spy.count() == count;
}

// A clock the test moves by hand.
struct ManualClock
{
    QDateTime now = QDateTime(QDate(2026, 1, 22), QTime(5, 0), Qt::UTC);
    ShareChecker::Clock function()
    {
        return [this] { return now; };
    }
};

} // namespace

// The checker against a loopback imitation of the share service.
class TestShareChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void answers_data();
    void answers();
    void unreachableService_isUnknown();
    void unsupportedLinks_areReportedWithoutAsking();
    void requests_areSpacedByTheInterval();
    void repeatedCheck_asksNothing();
    void keptAnswer_expires_data();
    void keptAnswer_expires();
    void throttling_pausesAllChecks();
    void throttlingAgain_doublesThePause();
    void replacedQueue_dropsWaitingChecks();
    void prioritized_linksAreAskedFirst();
};

void TestShareChecker::initTestCase()
{
    // The loopback server must be reached directly, whatever the machine's
    // own proxy settings say.
    for (const char* name : kProxyVariables)
        qunsetenv(name);
}

void TestShareChecker::answers_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<ShareEndpoint>("endpoint");
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<QByteArray>("asked"); // the request target the service saw

    using S = ShareState;
    const auto both = [](const char* name, const QString& id, S page, S list) {
        const QByteArray listTarget = "/share/list?web=1&page=1&num=20&order=time&desc=1"
                                      "&showempty=0&shorturl="
                                      + id.toLatin1() + "&root=1&clienttype=0";
        QTest::addRow("%s, page", name)
            << shareLink(id) << ShareEndpoint::SharePage << page << "/s/1" + id.toLatin1();
        QTest::addRow("%s, list", name)
            << shareLink(id) << ShareEndpoint::ListApi << list << listTarget;
    };
    both("live", u"live"_s, S::Valid, S::Valid);
    both("deleted", u"deleted"_s, S::Dead, S::Dead);
    both("cancelled", u"cancelled"_s, S::Dead, S::Dead);
    both("needs a code", u"code"_s, S::NeedsCode, S::NeedsCode);
    both("gone", u"gone"_s, S::Dead, S::Dead);
    both("empty", u"empty"_s, S::Dead, S::Dead);
    both("verification page", u"verify"_s, S::Unknown, S::Unknown);
    both("HTTP 500", u"broken"_s, S::Unknown, S::Unknown);
    both("no answer", u"silent"_s, S::Unknown, S::Unknown);
    both("connection closed unanswered", u"hangup"_s, S::Unknown, S::Unknown);

    QTest::newRow("init link") << u"https://pan.baidu.com/share/init?surl=live"_s
                               << ShareEndpoint::SharePage << S::Valid << "/s/1live"_ba;
    QTest::newRow("pair link")
        << u"http://PAN.BAIDU.COM/share/link?shareid=4780776272&uk=1102457530542"_s
        << ShareEndpoint::ListApi << S::Valid
        << "/share/link?shareid=4780776272&uk=1102457530542"_ba;
}

void TestShareChecker::answers()
{
    QFETCH(QString, link);
    QFETCH(ShareEndpoint, endpoint);
    QFETCH(ShareState, state);
    QFETCH(QByteArray, asked);

    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setEndpoint(endpoint);
    checker.setTimeout(500);
    QSignalSpy checking(&checker, &ShareChecker::checking);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({link});
    QCOMPARE(checked.count(), 0); // asked from the event loop, not inside check()
    QVERIFY(waitForReports(checked, 1));
    QCOMPARE(checking.count(), 1);
    QCOMPARE(checking.first().first().toString(), link);
    const Report report = reports(checked).first();
    QCOMPARE(report.link, link);
    QCOMPARE(report.state, state);
    QVERIFY(!report.reason.isEmpty());

    // Asked where it should be, not followed anywhere, looking like a
    // browser. (Qt itself asks once more when a connection closes unanswered.)
    QVERIFY(!service.targets().isEmpty());
    for (const QByteArray& target : service.targets())
        QCOMPARE(target, asked);
    QVERIFY(service.requests().first().header("User-Agent").startsWith("Mozilla/5.0 (Windows"));
}

void TestShareChecker::unreachableService_isUnknown()
{
    QNetworkAccessManager network;
    ShareChecker checker(&network, TestHttpServer::refusedUrl());
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({shareLink(u"live"_s)});
    QVERIFY(waitForReports(checked, 1));
    QCOMPARE(reports(checked).first().state, ShareState::Unknown);
    QVERIFY(!reports(checked).first().reason.isEmpty());
}

void TestShareChecker::unsupportedLinks_areReportedWithoutAsking()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    QSignalSpy checked(&checker, &ShareChecker::checked);

    const QStringList links = {u"https://www.aliyundrive.com/s/xyz"_s,
                               u"https://pan.baidu.com/s/live"_s, QString()};
    checker.check(links);
    QCOMPARE(checked.count(), links.size());
    for (const Report& report : reports(checked))
        QCOMPARE(report.state, ShareState::Unsupported);
    QTest::qWait(100);
    QCOMPARE(checked.count(), links.size());
    QVERIFY(service.requests().isEmpty());
}

void TestShareChecker::requests_areSpacedByTheInterval()
{
    constexpr int kIntervalMs = 300;
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setPacing(kIntervalMs, 50);
    QSignalSpy checked(&checker, &ShareChecker::checked);
    QSignalSpy allChecked(&checker, &ShareChecker::allChecked);

    checker.check({shareLink(u"live"_s), shareLink(u"deleted"_s), shareLink(u"code"_s),
                   shareLink(u"empty"_s)});
    QVERIFY(checker.busy());
    QVERIFY(waitForReports(checked, 4));
    QCOMPARE(allChecked.count(), 1);
    QVERIFY(!checker.busy());
    const QList<qint64> arrivals = service.arrivals();
    QCOMPARE(arrivals.size(), 4);
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= kIntervalMs,
                 qPrintable(u"request %1 came %2 ms after the one before"_s.arg(i).arg(
                     arrivals.at(i) - arrivals.at(i - 1))));
}

void TestShareChecker::repeatedCheck_asksNothing()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setPacing(0, 0);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    // The same share twice in one list, in two forms: asked once.
    checker.check({shareLink(u"live"_s), shareLink(u"deleted"_s),
                   u"https://pan.baidu.com/share/init?surl=live"_s, shareLink(u"live"_s)});
    QVERIFY(waitForReports(checked, 3));
    QCOMPARE(service.requests().size(), 2);

    // A repeated search: answered at once from what is kept.
    checked.clear();
    QSignalSpy allChecked(&checker, &ShareChecker::allChecked);
    checker.replaceQueue({shareLink(u"deleted"_s), shareLink(u"live"_s)});
    QCOMPARE(checked.count(), 2);
    QCOMPARE(allChecked.count(), 1);
    QCOMPARE(reports(checked).at(0).state, ShareState::Dead);
    QCOMPARE(reports(checked).at(1).state, ShareState::Valid);
    QTest::qWait(100);
    QCOMPARE(service.requests().size(), 2);
    QCOMPARE(checker.cachedVerdict(u"https://pan.baidu.com/share/init?surl=deleted"_s)->state,
             ShareState::Dead);
}

void TestShareChecker::keptAnswer_expires_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<bool>("asksAgain");

    QTest::newRow("valid, within a day") << u"live"_s << 23 * 60 + 59 << false;
    QTest::newRow("valid, after a day") << u"live"_s << 24 * 60 + 1 << true;
    QTest::newRow("needs a code, within 12 hours") << u"code"_s << 11 * 60 + 59 << false;
    QTest::newRow("needs a code, after 12 hours") << u"code"_s << 12 * 60 + 1 << true;
    QTest::newRow("dead, within a week") << u"deleted"_s << 7 * 24 * 60 - 1 << false;
    QTest::newRow("dead, after a week") << u"deleted"_s << 7 * 24 * 60 + 1 << true;
    QTest::newRow("unknown, within half an hour") << u"broken"_s << 29 << false;
    QTest::newRow("unknown, after half an hour") << u"broken"_s << 31 << true;
}

void TestShareChecker::keptAnswer_expires()
{
    QFETCH(QString, id);
    QFETCH(int, minutesLater);
    QFETCH(bool, asksAgain);

    FakeShareService service;
    QNetworkAccessManager network;
    ManualClock clock;
    ShareChecker checker(&network, service.address());
    checker.setPacing(0, 0);
    checker.setClock(clock.function());
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({shareLink(id)});
    QVERIFY(waitForReports(checked, 1));
    const ShareState first = reports(checked).first().state;

    clock.now = clock.now.addSecs(minutesLater * 60);
    checker.check({shareLink(id)});
    QVERIFY(waitForReports(checked, 2));
    QCOMPARE(reports(checked).at(1).state, first);
    QCOMPARE(service.requests().size(), asksAgain ? 2 : 1);
}

void TestShareChecker::throttling_pausesAllChecks()
{
    constexpr int kPauseMs = 800;
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setPacing(0, 0);
    checker.setThrottlePause(kPauseMs, 4 * kPauseMs);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({shareLink(u"throttle"_s), shareLink(u"live"_s), shareLink(u"deleted"_s)});
    QVERIFY(waitForReports(checked, 3));
    for (const Report& report : reports(checked))
        QCOMPARE(report.state, ShareState::Unknown);
    QVERIFY(checker.paused());
    QVERIFY(checker.queued().isEmpty());

    // Links added during the pause are reported at once, unasked, and are
    // not kept: they are asked after it.
    checker.check({shareLink(u"live"_s)});
    QCOMPARE(checked.count(), 4);
    QCOMPARE(reports(checked).last().state, ShareState::Unknown);
    QVERIFY(!checker.cachedVerdict(shareLink(u"live"_s)));
    QTest::qWait(kPauseMs / 2);
    QCOMPARE(service.requests().size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!checker.paused(), kWaitMs);
    QCOMPARE(service.requests().size(), 1);
    checker.check({shareLink(u"live"_s)});
    QVERIFY(waitForReports(checked, 5));
    QCOMPARE(reports(checked).last().state, ShareState::Valid);
    QCOMPARE(service.requests().size(), 2);
}

void TestShareChecker::throttlingAgain_doublesThePause()
{
    constexpr int kPauseMs = 1000;
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setPacing(0, 0);
    checker.setThrottlePause(kPauseMs, 10 * kPauseMs);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({shareLink(u"throttle"_s)});
    QVERIFY(waitForReports(checked, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!checker.paused(), kWaitMs);

    // The pause starts with the answer that asks for it.
    QElapsedTimer sinceSecond;
    connect(&checker, &ShareChecker::checked, &checker, [&] { sinceSecond.start(); });
    checker.check({shareLink(u"throttle"_s)});
    QVERIFY(waitForReports(checked, 2));
    QVERIFY(checker.paused());
    QTRY_VERIFY_WITH_TIMEOUT(!checker.paused(), kWaitMs);
    // Well past the first pause's length: the second one is twice as long.
    QVERIFY2(sinceSecond.elapsed() >= 3 * kPauseMs / 2,
             qPrintable(QString::number(sinceSecond.elapsed())));
}

void TestShareChecker::replacedQueue_dropsWaitingChecks()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setPacing(200, 0);
    QSignalSpy checking(&checker, &ShareChecker::checking);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({shareLink(u"live"_s), shareLink(u"deleted"_s), shareLink(u"cancelled"_s)});
    QVERIFY(checking.wait(kWaitMs));
    // A new search while the first link is being asked.
    checker.replaceQueue({shareLink(u"code"_s), shareLink(u"live"_s)});
    QCOMPARE(checker.queued(), QStringList{shareLink(u"code"_s)});
    QVERIFY(waitForReports(checked, 2));
    QTest::qWait(400); // time for a dropped check to show itself

    QCOMPARE(service.targets(), (QByteArrayList{"/s/1live", "/s/1code"}));
    QCOMPARE(checked.count(), 2);
    QCOMPARE(reports(checked).at(0).link, shareLink(u"live"_s));
    QCOMPARE(reports(checked).at(1).link, shareLink(u"code"_s));

    // Clearing drops everything still waiting.
    checker.check({shareLink(u"deleted"_s), shareLink(u"cancelled"_s)});
    checker.clear();
    QTest::qWait(400);
    QCOMPARE(service.requests().size(), 2);
}

void TestShareChecker::prioritized_linksAreAskedFirst()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.address());
    checker.setPacing(0, 0);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({shareLink(u"live"_s), shareLink(u"deleted"_s), shareLink(u"cancelled"_s),
                   shareLink(u"code"_s)});
    // Rows on screen; one of them is not waiting.
    checker.prioritize({shareLink(u"code"_s), shareLink(u"elsewhere"_s), shareLink(u"deleted"_s)});
    QVERIFY(waitForReports(checked, 4));
    QCOMPARE(service.targets(),
             (QByteArrayList{"/s/1code", "/s/1deleted", "/s/1live", "/s/1cancelled"}));
}

QTEST_GUILESS_MAIN(TestShareChecker)
#include "tst_sharechecker.moc"
