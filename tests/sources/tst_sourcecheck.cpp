#include "TestHttpServer.h"

#include "sources/SourceCheck.h"
#include "sources/SourcesFile.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

Q_DECLARE_METATYPE(sarnivo::SourceCheckOutcome)

namespace {

constexpr int kWaitMs = 20'000;

// A list site of `li` rows; with a marker, its own page of none says "无结果".
SearchSource listSource(const QString& name, const QUrl& base, bool marker = false)
{
    EngineRules rules;
    rules.caption = name;
    rules.baseAddress = base;
    rules.request.path = u"/s/{k}"_s;
    rules.results.xpath.group = u"//li"_s;
    rules.results.xpath.title = u"./a"_s;
    rules.results.xpath.link = u"./a/@href"_s;
    if (marker)
        rules.noResults.xpath = u"//p[.='无结果']"_s;
    return SearchSource{name, SourceKind::ListSearch, QString(), rules};
}

Engine builtIn(const QString& id)
{
    return FindEngine(BuiltInEngines(), id);
}

const SearchSource kSite{u"站"_s, SourceKind::SiteSearch, u"files.example.org"_s};

} // namespace

class TestSourceCheck : public QObject
{
    Q_OBJECT

private slots:
    void nothingToCheck_finishesLater();
    void stop_reportsNothingMore();
    void siteSource_fallsThroughTheEngines();
    void pageNotUnderstood_isItsOwnOutcome_data();
    void pageNotUnderstood_isItsOwnOutcome();
    void budget_endsASourceThatDoesNotAnswer_data();
    void budget_endsASourceThatDoesNotAnswer();
};

void TestSourceCheck::nothingToCheck_finishesLater()
{
    QNetworkAccessManager network;
    SourceCheck check(&network);
    QSignalSpy finished(&check, &SourceCheck::finished);
    check.start({}, u"x"_s, {});
    QVERIFY(check.isRunning());
    QCOMPARE(finished.count(), 0); // not from inside start()
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(!check.isRunning());
}

void TestSourceCheck::stop_reportsNothingMore()
{
    TestHttpServer slow([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<ul><li><a href=\"/a\">a</a></li></ul>");
        out.delayMs = 200;
    });
    QNetworkAccessManager network;
    SourceCheck check(&network);
    QSignalSpy checked(&check, &SourceCheck::sourceChecked);
    QSignalSpy finished(&check, &SourceCheck::finished);
    check.start({listSource(u"a"_s, slow.url(QString())), listSource(u"b"_s, slow.url(QString()))},
                u"x"_s, {});
    QVERIFY(QTest::qWaitFor([&] { return !slow.requests().isEmpty(); }, kWaitMs));
    check.stop();
    QVERIFY(!check.isRunning());
    QTest::qWait(500);
    QCOMPARE(checked.count(), 0);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(slow.requests().size(), 1);
}

// A blocked first engine: the check goes on to the next, as a search would,
// and names the engine that answered.
void TestSourceCheck::siteSource_fallsThroughTheEngines()
{
    TestHttpServer bing([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(
            "<html><body><form id=\"challenge\" action=\"/challenge\"></form></body></html>");
    });
    TestHttpServer ddg([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<div id=\"links\"><div class=\"result web-result\"><h2><a "
                                 "href=\"https://example.org/1\">one</a></h2></div></div>");
    });
    const QList<ConfiguredEngine> engines = {
        {builtIn(u"bing"_s), bing.url(QString())},
        {builtIn(u"duckduckgo"_s), ddg.url(QString())},
    };
    QNetworkAccessManager network;
    SourceCheck check(&network);
    QSignalSpy checked(&check, &SourceCheck::sourceChecked);
    QSignalSpy finished(&check, &SourceCheck::finished);
    check.start({kSite}, u"x"_s, engines);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(checked.count(), 1);
    const auto result = checked.first().first().value<SourceCheckResult>();
    QCOMPARE(result.name, u"站"_s);
    QCOMPARE(result.answeredBy, u"duckduckgo"_s);
    QCOMPARE(result.outcome, SourceCheckOutcome::Ok);
    QCOMPARE(result.rows, 1);
    QCOMPARE(bing.requests().size(), 1);
}

void TestSourceCheck::pageNotUnderstood_isItsOwnOutcome_data()
{
    QTest::addColumn<QByteArray>("page"); // what the list site, or the first engine, serves
    QTest::addColumn<bool>("engines");    // a site source through two engines, else a list site
    QTest::addColumn<SourceCheckOutcome>("outcome");
    QTest::addColumn<QString>("answeredBy");
    QTest::addColumn<QString>("reason");

    const QByteArray changed = "<html><body><div class=\"new\">results</div></body></html>";
    QTest::newRow("a list site's page not understood")
        << changed << false << SourceCheckOutcome::Unreadable << u"列表站"_s
        << u"列表站：页面无法识别"_s;
    QTest::newRow("a list site's own page of none")
        << QByteArray("<p>无结果</p>") << false << SourceCheckOutcome::Empty << u"127.0.0.1"_s
        << QString();
    // Another engine answered: the source works, and the check still says
    // whose page it could not read.
    QTest::newRow("bing not understood, duckduckgo answers")
        << changed << true << SourceCheckOutcome::Ok << u"duckduckgo"_s << u"必应：页面无法识别"_s;
}

// A page that its rules do not understand is reported as such, so that a
// markup change shows up the day it happens.
void TestSourceCheck::pageNotUnderstood_isItsOwnOutcome()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, engines);
    QFETCH(SourceCheckOutcome, outcome);
    QFETCH(QString, answeredBy);
    QFETCH(QString, reason);

    TestHttpServer first([&](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(page, "text/html; charset=utf-8");
    });
    TestHttpServer ddg([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<div id=\"links\"><div class=\"result web-result\"><h2><a "
                                 "href=\"https://example.org/1\">one</a></h2></div></div>");
    });
    QNetworkAccessManager network;
    SourceCheck check(&network);
    QSignalSpy checked(&check, &SourceCheck::sourceChecked);
    QSignalSpy finished(&check, &SourceCheck::finished);
    if (engines)
        check.start({kSite}, u"x"_s,
                    {{builtIn(u"bing"_s), first.url(QString())},
                     {builtIn(u"duckduckgo"_s), ddg.url(QString())}});
    else
        check.start({listSource(u"列表站"_s, first.url(QString()), true)}, u"x"_s, {});
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(checked.count(), 1);
    const auto result = checked.first().first().value<SourceCheckResult>();
    QCOMPARE(result.outcome, outcome);
    QVERIFY2(result.answeredBy.startsWith(answeredBy), qPrintable(result.answeredBy));
    QCOMPARE(result.reason, reason);
    QCOMPARE(SourceCheckOutcomeWord(SourceCheckOutcome::Unreadable), u"unreadable"_s);
}

void TestSourceCheck::budget_endsASourceThatDoesNotAnswer_data()
{
    // How the first source's site (or every engine, for a site source) answers.
    QTest::addColumn<QString>("answer"); // hang or drip
    QTest::addColumn<bool>("engines");

    QTest::newRow("a list site that never answers") << u"hang"_s << false;
    QTest::newRow("a list site that drips its page") << u"drip"_s << false;
    QTest::newRow("every engine hangs") << u"hang"_s << true;
}

// A source that takes longer than its budget is failed, says why, and the
// sources after it are checked; one on the same host only once the host is
// free of it.
void TestSourceCheck::budget_endsASourceThatDoesNotAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, engines);

    // The slow answers on /slow/, the list site after them on /s/.
    TestHttpServer server([&](const HttpRequest& request, HttpResponse& out) {
        out = HttpResponse::html("<ul><li><a href=\"/a\">a</a></li></ul>");
        if (request.target.startsWith("/s/"))
            return;
        if (answer == u"hang") {
            out.neverAnswer = true;
        } else {
            out.body = QByteArray(1'000'000, ' ') + out.body;
            out.pieceBytes = 1;
            out.pieceDelayMs = 50;
        }
    });
    QList<ConfiguredEngine> slowEngines;
    SearchSource slow = kSite;
    if (engines) {
        slowEngines = {{builtIn(u"bing"_s), server.url(u"/slow"_s)},
                       {builtIn(u"duckduckgo"_s), server.url(u"/slow"_s)}};
    } else {
        slow = listSource(u"慢"_s, server.url(QString()));
        slow.list.request.path = u"/slow/{k}"_s;
    }
    // Time enough for the list site after it, which answers at once.
    constexpr std::chrono::milliseconds budget{2'000};
    QNetworkAccessManager network;
    SourceCheck check(&network);
    check.setBudget(budget);
    QSignalSpy checked(&check, &SourceCheck::sourceChecked);
    QSignalSpy finished(&check, &SourceCheck::finished);
    check.start({slow, listSource(u"快"_s, server.url(QString()))}, u"x"_s, slowEngines);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(checked.count(), 2);

    const auto first = checked.at(0).first().value<SourceCheckResult>();
    QCOMPARE(first.name, slow.caption);
    QCOMPARE(first.outcome, SourceCheckOutcome::Failed);
    QCOMPARE(first.reason, SourceCheckTimedOutReason(budget));
    QCOMPARE(first.reason, u"检查超时：2 秒内没有结果"_s);
    const auto second = checked.at(1).first().value<SourceCheckResult>();
    QCOMPARE(second.name, u"快"_s);
    QCOMPARE(second.outcome, SourceCheckOutcome::Ok);
    // One request at a time to the host: the slow one's, then the list site's.
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(server.requests().last().target.startsWith("/s/"));
}

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "tst_sourcecheck.moc"
