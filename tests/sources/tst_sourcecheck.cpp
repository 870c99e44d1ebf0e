#include "TestHttpServer.h"

#include "sources/SourceCheck.h"
#include "sources/SourcesFile.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "tst_sourcecheck.moc"
