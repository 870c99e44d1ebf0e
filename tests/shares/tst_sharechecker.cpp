/*
 * Tests ShareChecker against FakeShareService, loopback servers that imitate each disk's share
 * service. The tests check which state each link is reported in, which requests reach the server
 * and when they arrive. A case builds a QNetworkAccessManager and a checker on the fake's
 * services, sets pacing, timeout, clock or throttle pause before calling check, and records the
 * checking, checked and allChecked signals with QSignalSpy. waitForReports runs the event loop
 * until the expected reports have come. The checker keeps answers and pauses in a cache file under
 * XDG_CACHE_HOME, which init points at a fresh folder, so checkers within one case share the file
 * and separate cases never do.
 */
#include "FakeShareService.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include "shares/ShareCache.h"
#include "shares/ShareChecker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sarnivo;
using sarnivo::test::FakeShareService;
using sarnivo::test::ReadFileBytes;
using sarnivo::test::ReadTestData;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WithoutRepeats;
using sarnivo::test::WriteFileBytes;

// Lets ShareEndpoint and ShareDisk travel in QVariant, which the data columns and QFETCH need.
Q_DECLARE_METATYPE(sarnivo::ShareEndpoint)
Q_DECLARE_METATYPE(sarnivo::ShareDisk)

namespace {

// Enough for any check of these tests on a busy machine; none should get near.
constexpr int kWaitMs = 20'000;

// Both spellings of every proxy variable, since either one could send the loopback requests
// through a proxy.
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// Baidu links put a 1 before the id: the fake is asked with that 1 in its targets, and a link
// without it is reported unsupported.
QString baidu(const QString& id)
{
    return u"https://pan.baidu.com/s/1"_s + id;
}
QString quark(const QString& id)
{
    return u"https://pan.quark.cn/s/"_s + id;
}
QString aliyun(const QString& id)
{
    return u"https://www.alipan.com/s/"_s + id;
}
QString pan115(const QString& id)
{
    return u"https://115.com/s/"_s + id;
}
QString pan123(const QString& id)
{
    return u"https://www.123pan.com/s/"_s + id;
}

// One checked emission, with its arguments in their order: link, state, reason.
struct Report
{
    QString link;
    ShareState state;
    QString reason;
};

QList<Report> reports(const QSignalSpy& spy)
{
    QList<Report> out;
    // Only the first three arguments of each recorded emission are read.
    for (const QList<QVariant>& arguments : spy)
        out.append({arguments.at(0).toString(), arguments.at(1).value<ShareState>(),
                    arguments.at(2).toString()});
    return out;
}

// Runs the event loop until `count` reports came, and a little longer for
// any that should not come.
bool waitForReports(QSignalSpy& spy, int count)
{
    // One timer spans every wait, so the total stays within kWaitMs however many signals come.
    QElapsedTimer waited;
    waited.start();
    // spy.wait returns after any single new signal, so it is called again with what is left of the
    // budget until enough reports have come.
    while (spy.count() < count && waited.elapsed() < kWaitMs)
        spy.wait(kWaitMs - waited.elapsed());
    // A short extra wait catches any report beyond count, which makes the exact comparison fail.
    QTest::qWait(50);
    return spy.count() == count;
}

// A clock the test moves by hand.
struct ManualClock
{
    // Starts at a fixed instant and moves only when a case changes now.
    QDateTime now = QDateTime(QDate(2026, 1, 22), QTime(5, 0), Qt::UTC);
    ShareChecker::Clock function()
    {
        // The lambda holds this, so the clock must outlive the checker; the cases declare it
        // before the checker, which is therefore destroyed first.
        return [this] { return now; };
    }
};

} // namespace

// The checker against loopback imitations of the disks' share services.
class TestShareChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void unreachableService_isUnknown();
    void unsupportedLinks_areReportedWithoutAsking();
    void requests_areSpacedByTheInterval();
    void services_areAskedSideBySide_eachAtItsPace();
    void repeatedCheck_asksNothing();
    void keptAnswer_expires_data();
    void keptAnswer_expires();
    void throttledAnswer_pausesItsDisk_data();
    void throttledAnswer_pausesItsDisk();
    void throttling_pausesTheDisksChecksUntilItEnds();
    void throttlingAgain_doublesThePause();
    void throttlePause_isTenMinutesAtFirst();
    void replacedQueue_dropsWaitingChecks();
    void prioritized_linksAreAskedFirst();
    void answersAndPauses_areFoundByAnotherChecker();
    void pauseBegunElsewhere_endsTheCheckUnderWay();
    void untrustedCacheFile_isIgnoredAndReplaced_data();
    void untrustedCacheFile_isIgnoredAndReplaced();

private:
    // The folder that XDG_CACHE_HOME names during the current case; the checker's cache file lies
    // beneath it.
    std::unique_ptr<QTemporaryDir> m_cacheHome;
};

void TestShareChecker::initTestCase()
{
    // The loopback server must be reached directly, whatever the machine's
    // own proxy settings say.
    for (const char* name : kProxyVariables)
        qunsetenv(name);
}

void TestShareChecker::init()
{
    // Each case keeps its answers in a cache folder of its own.
    m_cacheHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cacheHome->isValid());
    // Set before any checker is built, so each checker finds its cache file in this case's folder,
    // as answersAndPauses_areFoundByAnotherChecker confirms through cacheFile.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheHome->path()));
}

void TestShareChecker::cleanup()
{
    // Removes this case's cache file along with its folder.
    m_cacheHome.reset();
}

void TestShareChecker::answers_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<ShareEndpoint>("endpoint");
    QTest::addColumn<ShareState>("state");
    QTest::addColumn<QByteArrayList>("asked"); // the request targets the service saw

    using S = ShareState;
    // Adds two rows for one Baidu id: one for the share page, asked at /s/1 plus the id, and one
    // for the list API, asked with the id as shorturl. Each row has its own expected state.
    const auto both = [](const char* name, const QString& id, S page, S list) {
        const QByteArray listTarget = "/share/list?web=1&page=1&num=20&order=time&desc=1"
                                      "&showempty=0&shorturl="
                                      + id.toLatin1() + "&root=1&clienttype=0";
        QTest::addRow("baidu %s, page", name) << baidu(id) << ShareEndpoint::SharePage << page
                                              << QByteArrayList{"/s/1" + id.toLatin1()};
        QTest::addRow("baidu %s, list", name)
            << baidu(id) << ShareEndpoint::ListApi << list << QByteArrayList{listTarget};
    };
    // A row checked through the share page endpoint.
    const auto row = [](const char* name, const QString& link, S state,
                        const QByteArrayList& asked) {
        QTest::newRow(name) << link << ShareEndpoint::SharePage << state << asked;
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
    // Where the service gives no usable answer, both endpoints report Unknown, never Dead.
    both("connection closed unanswered", u"hangup"_s, S::Unknown, S::Unknown);

    // An init link names the share by surl without the leading 1, yet the same share page is
    // asked.
    row("baidu init link", u"https://pan.baidu.com/share/init?surl=live"_s, S::Valid, {"/s/1live"});
    // An upper-case host and plain http are accepted, and a shareid and uk pair is asked in its
    // own form on the list endpoint.
    QTest::newRow("baidu pair link")
        << u"http://PAN.BAIDU.COM/share/link?shareid=4780776272&uk=1102457530542"_s
        << ShareEndpoint::ListApi << S::Valid
        << QByteArrayList{"/share/link?shareid=4780776272&uk=1102457530542"};

    // The link's code is tried where the share asks for one, and a right
    // one makes the share valid.
    const QByteArray verify = "/share/verify?surl=code&channel=chunlei&web=1&clienttype=0";
    // With the right code the checker asks the page, then verify, and reports Valid; a wrong code
    // makes the same two requests and stays NeedsCode.
    row("baidu, the right code", baidu(u"code?pwd=right"_s), S::Valid, {"/s/1code", verify});
    row("baidu, a wrong code", baidu(u"code?pwd=wrong1"_s), S::NeedsCode, {"/s/1code", verify});
    // A live share never asks for its code, so no verify request is made.
    row("baidu, a code the live share does not need", baidu(u"live?pwd=right"_s), S::Valid,
        {"/s/1live"});
    // On the list endpoint a code is tried the same way: the list first, then verify.
    QTest::newRow("baidu list, the right code")
        << u"https://pan.baidu.com/share/init?surl=code&pwd=right"_s << ShareEndpoint::ListApi
        << S::Valid
        << QByteArrayList{"/share/list?web=1&page=1&num=20&order=time&desc=1&showempty=0"
                          "&shorturl=code&root=1&clienttype=0",
                          verify};

    const QByteArray token = "/quark/1/clouddrive/share/sharepage/token";
    // The detail request names the share as pwd_id and is made only after the token request.
    const auto detail = [](const QByteArray& id) -> QByteArray {
        return "/quark/1/clouddrive/share/sharepage/detail?pwd_id=" + id
               + "&stoken=cfjgadhIf%2FLffF9DWXhLyNJ9DA7hByrxezNns%2FtmAMQ%3D&ver=2&pr=ucpro"
                 "&_page=1&_size=50";
    };
    row("quark live", quark(u"live"_s), S::Valid, {token, detail("live")});
    // A share with no files counts as Dead, although both its requests were answered.
    row("quark, no files", quark(u"empty"_s), S::Dead, {token, detail("empty")});
    // Deleted shares and shares lacking a right code stop after the token request.
    row("quark deleted", quark(u"deleted"_s), S::Dead, {token});
    row("quark needs a code", quark(u"code"_s), S::NeedsCode, {token});
    row("quark, the right code", quark(u"code?pwd=right"_s), S::Valid, {token, detail("code")});
    row("quark, a wrong code", quark(u"code?pwd=wrong1"_s), S::NeedsCode, {token});

    // Aliyun shares are asked anonymously by id, on either host.
    const QByteArray anonymous = "/adrive/v3/share_link/get_share_by_anonymous?share_id=";
    row("aliyun live", aliyun(u"live"_s), S::Valid, {anonymous + "live"});
    row("aliyun, the older host", u"https://www.aliyundrive.com/s/gone"_s, S::Dead,
        {anonymous + "gone"});

    // The code goes into receive_code and stays empty when the link has none.
    const auto snap = [](const QByteArray& id, const QByteArray& code) -> QByteArray {
        return "/webapi/share/snap?share_code=" + id + "&offset=0&limit=20&receive_code=" + code
               + "&cid=";
    };
    row("115 live, with its password", pan115(u"live?password=right"_s), S::Valid,
        {snap("live", "right")});
    // Another host, with the code given as pwd and not as password, leads to the same request.
    row("115 live, the code as pwd", u"https://115cdn.com/s/live?pwd=right"_s, S::Valid,
        {snap("live", "right")});
    row("115 without its code", pan115(u"live"_s), S::NeedsCode, {snap("live", "")});
    row("115 expired", pan115(u"old?password=right"_s), S::Dead, {snap("old", "right")});

    row("123 live", pan123(u"live"_s), S::Valid, {"/api/share/info?shareKey=live"});
    // The .html suffix is dropped from the share key.
    row("123 needs a code", u"https://www.123865.com/s/code.html"_s, S::NeedsCode,
        {"/api/share/info?shareKey=code"});
    row("123 gone", pan123(u"gone"_s), S::Dead, {"/api/share/info?shareKey=gone"});
}

void TestShareChecker::answers()
{
    QFETCH(QString, link);
    QFETCH(ShareEndpoint, endpoint);
    QFETCH(ShareState, state);
    QFETCH(QByteArrayList, asked);

    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    checker.setEndpoint(endpoint);
    // 500 ms, so rows whose service never answers finish well within kWaitMs.
    checker.setTimeout(500);
    // No spacing, so a row's second request follows its first at once.
    checker.setPacing(0, 0);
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
    // Every report carries a reason, whatever its state.
    QVERIFY(!report.reason.isEmpty());

    // Asked where it should be, not followed anywhere, looking like a browser.
    QCOMPARE(WithoutRepeats(service.targets()), asked);
    QVERIFY(service.requests().first().header("User-Agent").startsWith("Mozilla/5.0 (Windows"));
}

void TestShareChecker::unreachableService_isUnknown()
{
    QNetworkAccessManager network;
    ShareServices services;
    // Baidu is pointed at an address that refuses connections, with no fake behind it.
    services.moveTo(ShareDisk::Baidu, TestHttpServer::refusedUrl());
    ShareChecker checker(&network, services);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({baidu(u"live"_s)});
    QVERIFY(waitForReports(checked, 1));
    // A refused connection is reported Unknown, not Dead.
    QCOMPARE(reports(checked).first().state, ShareState::Unknown);
    QVERIFY(!reports(checked).first().reason.isEmpty());
}

void TestShareChecker::unsupportedLinks_areReportedWithoutAsking()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    QSignalSpy checked(&checker, &ShareChecker::checked);

    // A foreign host, a Baidu path without the leading 1, a Quark path other than /s/, and an
    // empty string.
    const QStringList links = {u"https://www.example.com/s/xyz"_s,
                               u"https://pan.baidu.com/s/live"_s, u"https://pan.quark.cn/x/1"_s,
                               QString()};
    checker.check(links);
    // These are reported inside check() itself, before the event loop runs, unlike links that are
    // asked.
    QCOMPARE(checked.count(), links.size());
    for (const Report& report : reports(checked))
        QCOMPARE(report.state, ShareState::Unsupported);
    // Gives any late report or request time to show.
    QTest::qWait(100);
    QCOMPARE(checked.count(), links.size());
    QVERIFY(service.requests().isEmpty());
}

void TestShareChecker::requests_areSpacedByTheInterval()
{
    constexpr int kIntervalMs = 300;
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    // At least 300 ms between requests to one service; the second value is given as 50.
    checker.setPacing(kIntervalMs, 50);
    QSignalSpy checked(&checker, &ShareChecker::checked);
    QSignalSpy allChecked(&checker, &ShareChecker::allChecked);

    checker.check({baidu(u"live"_s), baidu(u"deleted"_s), baidu(u"code"_s), baidu(u"empty"_s)});
    // Busy from the call on, although nothing has been asked yet.
    QVERIFY(checker.busy());
    QVERIFY(waitForReports(checked, 4));
    // allChecked comes once, after the last report.
    QCOMPARE(allChecked.count(), 1);
    QVERIFY(!checker.busy());
    const QList<qint64> arrivals = service.arrivals();
    QCOMPARE(arrivals.size(), 4);
    // Measured on the server's own arrival times, so each gap must be at least the interval.
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= kIntervalMs,
                 qPrintable(u"request %1 came %2 ms after the one before"_s.arg(i).arg(
                     arrivals.at(i) - arrivals.at(i - 1))));
}

void TestShareChecker::services_areAskedSideBySide_eachAtItsPace()
{
    // Two services, each with a server of its own, at the checker's own pace.
    FakeShareService baiduService;
    FakeShareService quarkService;
    // Baidu goes to one server and Quark to the other, so each server's arrival list holds one
    // service's traffic alone.
    ShareServices services = baiduService.servicesFor(ShareDisk::Baidu);
    services.moveTo(ShareDisk::Quark, quarkService.services().movedTo(ShareDisk::Quark));
    QNetworkAccessManager network;
    ShareChecker checker(&network, services);
    // The default interval is kept, so the pacing under test is the real one.
    checker.setPacing(ShareChecker::kDefaultIntervalMs, 200);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    // Quark asks twice for each share: its second request keeps the pace too.
    checker.check({baidu(u"live"_s), baidu(u"deleted"_s), baidu(u"cancelled"_s), quark(u"live"_s),
                   quark(u"empty"_s)});
    QVERIFY(waitForReports(checked, 5));
    const QList<qint64> baiduArrivals = baiduService.arrivals();
    const QList<qint64> quarkArrivals = quarkService.arrivals();
    // Three Baidu shares at one request each; two Quark shares at two requests each, token and
    // detail.
    QCOMPARE(baiduArrivals.size(), 3);
    QCOMPARE(quarkArrivals.size(), 4);
    for (const QList<qint64>& arrivals : {baiduArrivals, quarkArrivals}) {
        for (int i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals.at(i) - arrivals.at(i - 1) >= ShareChecker::kDefaultIntervalMs,
                     qPrintable(u"request %1 came %2 ms after the one before"_s.arg(i).arg(
                         arrivals.at(i) - arrivals.at(i - 1))));
    }
    // Side by side: neither waits for the other's turn. The two servers'
    // clocks start together, before anything is asked.
    QVERIFY(quarkArrivals.at(0) < baiduArrivals.at(1));
    // Each service's first request arrives before the other's second; had they taken turns, one
    // side would trail a whole interval behind.
    QVERIFY(baiduArrivals.at(0) < quarkArrivals.at(1));
    // Only the live shares are valid here; the others are deleted, cancelled or empty.
    for (const Report& report : reports(checked))
        QCOMPARE(report.state,
                 report.link.contains(u"live") ? ShareState::Valid : ShareState::Dead);
}

void TestShareChecker::repeatedCheck_asksNothing()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    checker.setPacing(0, 0);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    // The same share twice in one list, in two forms: asked once.
    checker.check({baidu(u"live"_s), baidu(u"deleted"_s),
                   u"https://pan.baidu.com/share/init?surl=live"_s, baidu(u"live"_s)});
    // Four links name two shares: three reports come, and only two requests reach the service.
    QVERIFY(waitForReports(checked, 3));
    QCOMPARE(service.requests().size(), 2);

    // A repeated search: answered at once from what is kept.
    checked.clear();
    QSignalSpy allChecked(&checker, &ShareChecker::allChecked);
    // Both answers are kept, so replaceQueue reports them inside the call and signals allChecked
    // at once.
    checker.replaceQueue({baidu(u"deleted"_s), baidu(u"live"_s)});
    QCOMPARE(checked.count(), 2);
    QCOMPARE(allChecked.count(), 1);
    QCOMPARE(reports(checked).at(0).state, ShareState::Dead);
    QCOMPARE(reports(checked).at(1).state, ShareState::Valid);
    QTest::qWait(100);
    QCOMPARE(service.requests().size(), 2);
    // A different form of the link still finds the kept verdict, because answers are kept per
    // share and not per link text.
    QCOMPARE(checker.cachedVerdict(u"https://pan.baidu.com/share/init?surl=deleted"_s)->state,
             ShareState::Dead);
}

void TestShareChecker::keptAnswer_expires_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("minutesLater");
    QTest::addColumn<bool>("asksAgain");

    // Each pair straddles a state's lifetime by one minute; the clock is moved by hand between the
    // two checks.
    QTest::newRow("valid, within a day") << baidu(u"live"_s) << 23 * 60 + 59 << false;
    QTest::newRow("valid, after a day") << baidu(u"live"_s) << 24 * 60 + 1 << true;
    QTest::newRow("needs a code, within 12 hours") << baidu(u"code"_s) << 11 * 60 + 59 << false;
    QTest::newRow("needs a code, after 12 hours") << baidu(u"code"_s) << 12 * 60 + 1 << true;
    QTest::newRow("dead, within a week") << baidu(u"deleted"_s) << 7 * 24 * 60 - 1 << false;
    QTest::newRow("dead, after a week") << baidu(u"deleted"_s) << 7 * 24 * 60 + 1 << true;
    // An Unknown answer from the failing service is kept too, for half an hour.
    QTest::newRow("unknown, within half an hour") << baidu(u"broken"_s) << 29 << false;
    QTest::newRow("unknown, after half an hour") << baidu(u"broken"_s) << 31 << true;
    QTest::newRow("quark dead, within a week") << quark(u"deleted"_s) << 7 * 24 * 60 - 1 << false;
    QTest::newRow("123 valid, after a day") << pan123(u"live"_s) << 24 * 60 + 1 << true;
}

void TestShareChecker::keptAnswer_expires()
{
    QFETCH(QString, link);
    QFETCH(int, minutesLater);
    QFETCH(bool, asksAgain);

    FakeShareService service;
    QNetworkAccessManager network;
    ManualClock clock;
    ShareChecker checker(&network, service.services());
    checker.setPacing(0, 0);
    checker.setClock(clock.function());
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({link});
    QVERIFY(waitForReports(checked, 1));
    const ShareState first = reports(checked).first().state;
    // The requests the first check made; asking again makes the same number once more, hence the
    // doubled count below.
    const qsizetype requests = service.requests().size();

    // Moved after the first answer was kept, which took its time from this same clock.
    clock.now = clock.now.addSecs(minutesLater * 60);
    checker.check({link});
    QVERIFY(waitForReports(checked, 2));
    // Whether the link is asked again or not, the state matches the first answer.
    QCOMPARE(reports(checked).at(1).state, first);
    QCOMPARE(service.requests().size(), asksAgain ? 2 * requests : requests);
}

void TestShareChecker::throttledAnswer_pausesItsDisk_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<ShareEndpoint>("endpoint");
    QTest::addColumn<QString>("sameDisk");  // a link of the throttled disk, asked later
    QTest::addColumn<QString>("otherDisk"); // a live share of another disk
    QTest::addColumn<qint64>("pauseMs");    // how long the pause is

    constexpr qint64 kFirst = 60'000; // the first pause of these tests
    const auto row = [](const char* name, const QString& link, const QString& sameDisk,
                        const QString& otherDisk, qint64 pauseMs,
                        ShareEndpoint endpoint = ShareEndpoint::SharePage) {
        QTest::newRow(name) << link << endpoint << sameDisk << otherDisk << pauseMs;
    };
    row("baidu error page with -62", baidu(u"throttlepage"_s), baidu(u"live"_s), quark(u"live"_s),
        kFirst);
    row("baidu list with -62", baidu(u"throttlepage"_s), baidu(u"live"_s), quark(u"live"_s), kFirst,
        ShareEndpoint::ListApi);
    row("baidu errno -62 answer", baidu(u"throttle"_s), baidu(u"live"_s), pan123(u"live"_s),
        kFirst);
    row("baidu HTTP 429", baidu(u"toomany"_s), baidu(u"live"_s), quark(u"live"_s), kFirst);
    // A Retry-After of 120 s is longer than the 60 s first pause and wins.
    row("baidu 429, Retry-After in seconds", baidu(u"toomany120"_s), baidu(u"live"_s),
        quark(u"live"_s), 120'000);
    // A Retry-After of 5 s is shorter than the first pause, so the first pause is used.
    row("baidu 429, Retry-After shorter than the pause", baidu(u"toomany5"_s), baidu(u"live"_s),
        quark(u"live"_s), kFirst);
    // An enormous Retry-After is capped at kLongestRetryAfterMs.
    row("baidu 429, Retry-After past a day", baidu(u"toomany999999"_s), baidu(u"live"_s),
        quark(u"live"_s), ShareChecker::kLongestRetryAfterMs);
    // 300 s is past the 240 s passed as the second setThrottlePause value, yet it is used whole:
    // only kLongestRetryAfterMs caps Retry-After.
    row("quark 429, Retry-After", quark(u"toomany300"_s), quark(u"live"_s), baidu(u"live"_s),
        300'000);
    row("aliyun TooManyRequests", aliyun(u"toomany"_s), aliyun(u"live"_s), baidu(u"live"_s),
        kFirst);
    row("115 HTTP 429", pan115(u"toomany"_s), pan115(u"live?password=right"_s), baidu(u"live"_s),
        kFirst);
    row("123 HTTP 429", pan123(u"toomany"_s), pan123(u"live"_s), aliyun(u"live"_s), kFirst);
}

void TestShareChecker::throttledAnswer_pausesItsDisk()
{
    QFETCH(QString, link);
    QFETCH(ShareEndpoint, endpoint);
    QFETCH(QString, sameDisk);
    QFETCH(QString, otherDisk);
    QFETCH(qint64, pauseMs);

    FakeShareService service;
    QNetworkAccessManager network;
    ManualClock clock;
    ShareChecker checker(&network, service.services());
    checker.setEndpoint(endpoint);
    checker.setPacing(0, 0);
    checker.setClock(clock.function());
    // A first pause of 60 s, matching kFirst in the data.
    checker.setThrottlePause(60'000, 240'000);
    QSignalSpy checked(&checker, &ShareChecker::checked);
    // The disk is read from the link itself, since the rows hold only links.
    const ShareDisk disk = ParseShareLink(link)->disk;

    checker.check({link});
    QVERIFY(waitForReports(checked, 1));
    QCOMPARE(reports(checked).first().state, ShareState::Unknown);
    QVERIFY(checker.paused(disk));
    // Exact because the clock stands still: the pause starts at the throttled answer's time.
    QCOMPARE(checker.pausedUntil(disk), clock.now.addMSecs(pauseMs));
    // A throttled answer says nothing of the share: it is not kept.
    QVERIFY(!checker.cachedVerdict(link));

    // The disk is not asked during its pause; the others are.
    const qsizetype asked = service.requests().size();
    checker.check({sameDisk});
    // The paused disk's link is reported Unknown inside check(), without a request.
    QCOMPARE(checked.count(), 2);
    QCOMPARE(reports(checked).last().state, ShareState::Unknown);
    checker.check({otherDisk});
    QVERIFY(waitForReports(checked, 3));
    QCOMPARE(reports(checked).last().link, otherDisk);
    QCOMPARE(reports(checked).last().state, ShareState::Valid);
    // The other disk was asked.
    QVERIFY(service.requests().size() > asked);
    QVERIFY(checker.paused(disk));
    // The pause belongs to one disk only.
    QVERIFY(!checker.paused(ParseShareLink(otherDisk)->disk));
}

// Unless told otherwise, a disk that throttles rests ten minutes at first;
// its pauses double from there (throttlingAgain_doublesThePause) up to an
// hour.
void TestShareChecker::throttlePause_isTenMinutesAtFirst()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ManualClock clock;
    ShareChecker checker(&network, service.services());
    checker.setPacing(0, 0);
    checker.setClock(clock.function());
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({baidu(u"throttle"_s)});
    QVERIFY(waitForReports(checked, 1));
    QVERIFY(checker.paused(ShareDisk::Baidu));
    // No setThrottlePause here, so the default first pause applies.
    QCOMPARE(checker.pausedUntil(ShareDisk::Baidu), clock.now.addSecs(10 * 60));
}

void TestShareChecker::throttling_pausesTheDisksChecksUntilItEnds()
{
    constexpr int kPauseMs = 800;
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    checker.setPacing(0, 0);
    // A short pause, so the case can wait for it to end.
    checker.setThrottlePause(kPauseMs, 4 * kPauseMs);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({baidu(u"throttle"_s), baidu(u"live"_s), baidu(u"deleted"_s)});
    // The throttled answer also ends the Baidu links still waiting: three Unknown reports come
    // from a single request.
    QVERIFY(waitForReports(checked, 3));
    for (const Report& report : reports(checked))
        QCOMPARE(report.state, ShareState::Unknown);
    QVERIFY(checker.paused());
    QVERIFY(checker.paused(ShareDisk::Baidu));
    // Nothing stays queued during the pause.
    QVERIFY(checker.queued().isEmpty());

    // Links added during the pause are reported at once, unasked, and are
    // not kept: they are asked after it.
    checker.check({baidu(u"live"_s)});
    // Reported inside check(), without waiting for the pause to end.
    QCOMPARE(checked.count(), 4);
    QCOMPARE(reports(checked).last().state, ShareState::Unknown);
    QVERIFY(!checker.cachedVerdict(baidu(u"live"_s)));
    QTest::qWait(kPauseMs / 2);
    // Halfway through the pause there is still only the first request.
    QCOMPARE(service.requests().size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!checker.paused(), kWaitMs);
    // When the pause ends, nothing is asked by itself.
    QCOMPARE(service.requests().size(), 1);
    checker.check({baidu(u"live"_s)});
    QVERIFY(waitForReports(checked, 5));
    QCOMPARE(reports(checked).last().state, ShareState::Valid);
    // Checked again after the pause, the link is asked and found Valid.
    QCOMPARE(service.requests().size(), 2);
}

void TestShareChecker::throttlingAgain_doublesThePause()
{
    constexpr int kPauseMs = 1000;
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    checker.setPacing(0, 0);
    // A first pause of 1000 ms, which can grow to 10000 ms.
    checker.setThrottlePause(kPauseMs, 10 * kPauseMs);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({baidu(u"throttle"_s)});
    QVERIFY(waitForReports(checked, 1));
    // Waits out the first pause, so the next throttled answer brings a second pause.
    QTRY_VERIFY_WITH_TIMEOUT(!checker.paused(), kWaitMs);

    // The pause starts with the answer that asks for it.
    QElapsedTimer sinceSecond;
    // The timer restarts on every report; the only report after this connect is the second
    // throttled answer, so timing starts with the second pause.
    connect(&checker, &ShareChecker::checked, &checker, [&] { sinceSecond.start(); });
    checker.check({baidu(u"throttle"_s)});
    QVERIFY(waitForReports(checked, 2));
    QVERIFY(checker.paused());
    // A pause still 1000 ms long could end before 1500 ms; a doubled one lasts 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!checker.paused(), kWaitMs);
    // Well past the first pause's length: the second one is twice as long.
    QVERIFY2(sinceSecond.elapsed() >= 3 * kPauseMs / 2,
             qPrintable(QString::number(sinceSecond.elapsed())));
}

void TestShareChecker::replacedQueue_dropsWaitingChecks()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    // 200 ms between requests keeps deleted and cancelled waiting when the queue is replaced.
    checker.setPacing(200, 0);
    QSignalSpy checking(&checker, &ShareChecker::checking);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({baidu(u"live"_s), baidu(u"deleted"_s), baidu(u"cancelled"_s)});
    // Returns once the first link is in flight.
    QVERIFY(checking.wait(kWaitMs));
    // A new search while the first link is being asked.
    checker.replaceQueue({baidu(u"code"_s), baidu(u"live"_s)});
    // live is already being asked, so only code waits; deleted and cancelled are dropped without a
    // report.
    QCOMPARE(checker.queued(), QStringList{baidu(u"code"_s)});
    QVERIFY(waitForReports(checked, 2));
    QTest::qWait(400); // time for a dropped check to show itself

    // live was asked once and not again from the new list.
    QCOMPARE(service.targets(), (QByteArrayList{"/s/1live", "/s/1code"}));
    QCOMPARE(checked.count(), 2);
    QCOMPARE(reports(checked).at(0).link, baidu(u"live"_s));
    QCOMPARE(reports(checked).at(1).link, baidu(u"code"_s));

    // Clearing drops everything still waiting.
    checker.check({baidu(u"deleted"_s), baidu(u"cancelled"_s)});
    // Called before the event loop runs, so neither link is asked.
    checker.clear();
    QTest::qWait(400);
    QCOMPARE(service.requests().size(), 2);
}

void TestShareChecker::prioritized_linksAreAskedFirst()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker checker(&network, service.services());
    checker.setPacing(0, 0);
    QSignalSpy checked(&checker, &ShareChecker::checked);

    checker.check({baidu(u"live"_s), baidu(u"deleted"_s), baidu(u"cancelled"_s), baidu(u"code"_s)});
    // Rows on screen; one of them is not waiting.
    checker.prioritize({baidu(u"code"_s), baidu(u"elsewhere"_s), baidu(u"deleted"_s)});
    QVERIFY(waitForReports(checked, 4));
    // code and deleted come first, in the order given, and elsewhere is ignored because it is not
    // queued; live and cancelled follow in their own order.
    QCOMPARE(service.targets(),
             (QByteArrayList{"/s/1code", "/s/1deleted", "/s/1live", "/s/1cancelled"}));
}

void TestShareChecker::answersAndPauses_areFoundByAnotherChecker()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker first(&network, service.services());
    ShareChecker second(&network, service.services());
    for (ShareChecker* checker : {&first, &second}) {
        checker->setPacing(0, 0);
        checker->setThrottlePause(60'000, 240'000);
        // Both checkers use the same file under this case's XDG_CACHE_HOME.
        QCOMPARE(checker->cacheFile(), m_cacheHome->filePath(u"sarnivo/shares"_s));
    }
    QSignalSpy firstChecked(&first, &ShareChecker::checked);
    QSignalSpy secondChecked(&second, &ShareChecker::checked);

    // The second checker was there all along: it finds what the first one
    // learnt meanwhile, and asks nothing.
    first.check({baidu(u"deleted"_s), quark(u"live"_s), baidu(u"throttle"_s)});
    // Three reports: deleted, live, and the throttled one that pauses Baidu.
    QVERIFY(waitForReports(firstChecked, 3));
    const qsizetype asked = service.requests().size();
    QVERIFY(QFile::exists(first.cacheFile()));
    // Answered inside check() from the file, without a request.
    second.check({baidu(u"deleted"_s), quark(u"live"_s)});
    QCOMPARE(secondChecked.count(), 2);
    QCOMPARE(reports(secondChecked).at(0).state, ShareState::Dead);
    QCOMPARE(reports(secondChecked).at(1).state, ShareState::Valid);

    // Baidu's pause too: its shares are not asked, the other disks' are.
    second.check({baidu(u"live"_s), aliyun(u"live"_s)});
    QCOMPARE(secondChecked.count(), 3);
    // Baidu's pause was read from the file too, so its link is reported at once.
    QCOMPARE(reports(secondChecked).at(2).state, ShareState::Unknown);
    QVERIFY(second.paused(ShareDisk::Baidu));
    QVERIFY(waitForReports(secondChecked, 4));
    QCOMPARE(reports(secondChecked).at(3).state, ShareState::Valid);
    // Since the first checker finished, only aliyun was asked.
    QCOMPARE(WithoutRepeats(service.targets().mid(asked)),
             QByteArrayList{"/adrive/v3/share_link/get_share_by_anonymous?share_id=live"});

    // A checker started later finds them all.
    ShareChecker third(&network, service.services());
    QSignalSpy thirdChecked(&third, &ShareChecker::checked);
    // All three are reported inside check(): two from kept answers, and code as Unknown because
    // Baidu is paused.
    third.check({aliyun(u"live"_s), baidu(u"deleted"_s), baidu(u"code"_s)});
    QCOMPARE(thirdChecked.count(), 3);
    QCOMPARE(reports(thirdChecked).at(0).state, ShareState::Valid);
    QCOMPARE(reports(thirdChecked).at(1).state, ShareState::Dead);
    QCOMPARE(reports(thirdChecked).at(2).state, ShareState::Unknown);
    QVERIFY(third.paused(ShareDisk::Baidu));
    // The pause end comes from the file, not from the third checker's own default pause length.
    QCOMPARE(third.pausedUntil(ShareDisk::Baidu), first.pausedUntil(ShareDisk::Baidu));
}

void TestShareChecker::pauseBegunElsewhere_endsTheCheckUnderWay()
{
    FakeShareService service;
    QNetworkAccessManager network;
    ShareChecker first(&network, service.services());
    ShareChecker second(&network, service.services());
    // The first waits long between Quark's two requests; the second not at all.
    first.setPacing(60'000, 0);
    second.setPacing(0, 0);
    QSignalSpy firstChecked(&first, &ShareChecker::checked);
    QSignalSpy secondChecked(&second, &ShareChecker::checked);

    first.check({quark(u"live"_s)});
    // Waits for the first checker's token request; its detail request is 60 s away.
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, kWaitMs);
    second.check({quark(u"toomany"_s)});
    QVERIFY(waitForReports(secondChecked, 1));
    // The second checker's throttled Quark answer records the pause in the shared file.
    QVERIFY(second.paused(ShareDisk::Quark));

    // The first learns of the pause with its next Quark link: that one and
    // the check waiting for its second request end unknown, unasked.
    first.check({quark(u"deleted"_s)});
    // Both the new link and the check waiting for its detail end Unknown.
    QVERIFY(waitForReports(firstChecked, 2));
    for (const Report& report : reports(firstChecked))
        QCOMPARE(report.state, ShareState::Unknown);
    QVERIFY(first.paused(ShareDisk::Quark));
    // Nothing is left waiting: the pending detail request was dropped.
    QVERIFY(!first.busy());
    // The two tokens, and no detail.
    QCOMPARE(WithoutRepeats(service.targets()),
             QByteArrayList{"/quark/1/clouddrive/share/sharepage/token"});
    // One token request from each checker.
    QCOMPARE(service.requests().size(), 2);
    // The interrupted check left no kept answer.
    QVERIFY(!first.cachedVerdict(quark(u"live"_s)));
}

void TestShareChecker::untrustedCacheFile_isIgnoredAndReplaced_data()
{
    QTest::addColumn<QByteArray>("how"); // what happens to the file between the checkers

    QTest::newRow("cut short") << "truncate"_ba;
    QTest::newRow("garbled") << "garble"_ba;
    QTest::newRow("another program's") << "foreign"_ba;
}

void TestShareChecker::untrustedCacheFile_isIgnoredAndReplaced()
{
    QFETCH(QByteArray, how);

    FakeShareService service;
    QNetworkAccessManager network;
    // Each call builds a checker that lives only for that call, so every lookup after the first
    // has to start from the file.
    const auto checkWithNewChecker = [&](const QStringList& links) {
        ShareChecker checker(&network, service.services());
        checker.setPacing(0, 0);
        QSignalSpy checked(&checker, &ShareChecker::checked);
        checker.check(links);
        const bool ok = waitForReports(checked, int(links.size()));
        // An empty list on timeout makes the size checks below fail.
        return ok ? reports(checked) : QList<Report>();
    };

    QCOMPARE(checkWithNewChecker({baidu(u"deleted"_s), baidu(u"live"_s)}).size(), 2);
    QCOMPARE(service.requests().size(), 2);
    const QString file = m_cacheHome->filePath(u"sarnivo/shares"_s);
    const QByteArray whole = ReadFileBytes(file);
    // Makes sure the file holds the deleted share before it is spoilt.
    QVERIFY(whole.contains("deleted"));
    // The garble literal is split after \x01 because a hex escape would otherwise take the
    // following a and d as more hex digits.
    QByteArray changed;
    if (how == "truncate")
        changed = whole.left(whole.size() / 2);
    else if (how == "garble")
        changed = QByteArray(whole).replace("\"dead\"", "\"d\x01"
                                                        "ad\"");
    else
        changed = R"({"format":"another tool","version":1,"answers":{},"pauses":{}})";
    // Written over the file before the next checker opens it.
    QVERIFY(WriteFileBytes(file, changed));

    // Nothing in it is believed: the shares are asked again.
    const QList<Report> again = checkWithNewChecker({baidu(u"deleted"_s)});
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().state, ShareState::Dead);
    // One more request: the spoilt file's answer for deleted was not believed.
    QCOMPARE(service.requests().size(), 3);

    // The file was replaced by a whole one: what was asked again is found there.
    const QList<Report> found = checkWithNewChecker({baidu(u"deleted"_s)});
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().state, ShareState::Dead);
    // No new request, because the file written after the second asking holds the answer.
    QCOMPARE(service.requests().size(), 3);
    // The replacement is a whole JSON object again.
    QVERIFY(QJsonDocument::fromJson(ReadFileBytes(file)).isObject());
}

QTEST_GUILESS_MAIN(TestShareChecker)
#include "tst_sharechecker.moc"
