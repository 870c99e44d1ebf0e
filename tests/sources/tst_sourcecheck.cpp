#include "TestHttpServer.h"

#include "sources/SourceCheck.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

namespace {

constexpr int kWaitMs = 20'000;

SearchSource listSource(const QString& name, const QUrl& base)
{
    ListRule rule;
    rule.baseUrl = base;
    rule.pathTemplate = u"/s/{k}"_s;
    rule.groupXPath = u"//li"_s;
    rule.titleXPath = u"./a"_s;
    rule.linkXPath = u"./a/@href"_s;
    return SearchSource{name, SourceKind::ListSearch, QString(), rule};
}

} // namespace

class TestSourceCheck : public QObject
{
    Q_OBJECT

private slots:
    void nothingToCheck_finishesLater();
    void stop_reportsNothingMore();
    void siteSource_fallsThroughTheEngines();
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
        {FindSearchEngine(u"bing"_s), bing.url(QString())},
        {FindSearchEngine(u"duckduckgo"_s), ddg.url(QString())},
    };
    QNetworkAccessManager network;
    SourceCheck check(&network);
    QSignalSpy checked(&check, &SourceCheck::sourceChecked);
    QSignalSpy finished(&check, &SourceCheck::finished);
    check.start({SearchSource{u"站"_s, SourceKind::SiteSearch, u"files.example.org"_s}}, u"x"_s,
                engines);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(checked.count(), 1);
    const auto result = checked.first().first().value<SourceCheckResult>();
    QCOMPARE(result.name, u"站"_s);
    QCOMPARE(result.answeredBy, u"duckduckgo"_s);
    QCOMPARE(result.outcome, SourceCheckOutcome::Ok);
    QCOMPARE(result.rows, 1);
    QCOMPARE(bing.requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "tst_sourcecheck.moc"
