/*
 * Drives ListSearch against local test HTTP servers to check how it walks a list rule's base
 * address and then its mirrors. Each test takes the shared cards rule from cardsRuleAt, points it
 * at servers that fail in a chosen way or serve the cards page, starts a search and waits on the
 * finished signal through a QSignalSpy. The ListSearchResult carried by that signal is checked for
 * the address that answered, its rows and its failure texts. The servers' recorded requests show
 * which addresses were asked and with what query.
 */
#include "TestCertificate.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include "sources/ListSearch.h"
#include "sources/SourcesFile.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using namespace sarnivo::test;

namespace {

// How a base address fails.
enum class Failure { Refused, HttpError, HangUp, NoAnswer, Tls };

// The shared rule of the cards page, moved to the given addresses.
ListRule cardsRuleAt(const QUrl& url, const QList<QUrl>& mirrors)
{
    // The cards rule is the last source of the parsed set, because the built-in sources come first
    // and the pasted entry is appended after them.
    const SourceSet set = ParseSources(ReadTestData("sources-pasted-rule.json"));
    ListRule rule = set.sources.last().list;
    // Only the addresses change, so the rule's paths and XPaths stay as shared.
    rule.baseUrl = url;
    rule.mirrors = mirrors;
    return rule;
}

} // namespace

// Lets Failure serve as a column type in the data-driven test.
Q_DECLARE_METATYPE(Failure)

class TestListSearch : public QObject
{
    Q_OBJECT

private slots:
    void failedBase_nextMirrorAnswers_data();
    void failedBase_nextMirrorAnswers();
    void pageWithoutRows_endsTheWalk();
    void everyBaseFails();
    void blankKeyword_asksNobody();
    void newSearch_oldOneSilent();

private:
    // One manager is shared by every ListSearch the tests create, and each search is handed it by
    // pointer.
    QNetworkAccessManager m_network;
};

void TestListSearch::failedBase_nextMirrorAnswers_data()
{
    QTest::addColumn<Failure>("failure");

    QTest::newRow("connection refused") << Failure::Refused;
    QTest::newRow("HTTP 503") << Failure::HttpError;
    QTest::newRow("connection closed unanswered") << Failure::HangUp;
    QTest::newRow("no answer: time-out") << Failure::NoAnswer;
    QTest::newRow("certificate not trusted") << Failure::Tls;
}

// The keyword reaches the mirror intact and the rows are read from its page.
void TestListSearch::failedBase_nextMirrorAnswers()
{
    QFETCH(Failure, failure);

    TestHttpServer bad(
        [failure](const HttpRequest&, HttpResponse& out) {
            out = HttpResponse::html("<p>busy</p>");
            // For Refused and Tls the handler serves a plain 200 page. The refusal then comes from
            // refusedUrl, and the TLS failure from serving over the loopback configuration.
            out.status = failure == Failure::HttpError ? 503 : 200;
            out.hangUp = failure == Failure::HangUp;
            out.neverAnswer = failure == Failure::NoAnswer;
        },
        failure == Failure::Tls ? LoopbackTlsConfiguration() : QSslConfiguration());
    TestHttpServer good([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(ReadTestData("sources-cards.html"), "text/html; charset=utf-8");
    });
    // For Refused the bad server is never addressed, so it gets no request.
    const QUrl first = failure == Failure::Refused ? TestHttpServer::refusedUrl() : bad.url();

    ListSearch search(&m_network);
    // The NoAnswer row depends on these millisecond limits ending the wait on the hung server well
    // inside the 15-second spy wait.
    search.setTimeouts(1'000, 5'000);
    QSignalSpy finished(&search, &ListSearch::finished);
    // The slash, hash, percent sign, space and CJK text would each change a URL's meaning if they
    // reached it unencoded.
    const QString keyword = u"a/b C# 100% 流浪"_s;
    search.start(cardsRuleAt(first, {good.url()}), keyword);
    QVERIFY(finished.wait(15'000));
    QCOMPARE(finished.size(), 1);

    const auto result = finished.first().first().value<ListSearchResult>();
    QVERIFY(result.loaded());
    QCOMPARE(result.address.port(), good.port());
    QCOMPARE(result.rows.size(), 4);
    QCOMPARE(result.rows.first().title, u"Ubuntu 22.04 Desktop amd64"_s);
    // Only the failed base is recorded; the mirror that answered adds no failure.
    QCOMPARE(result.failures.size(), 1);

    QCOMPARE(good.requests().size(), 1);
    const QUrl asked(QString::fromLatin1(good.requests().first().target));
    QCOMPARE(asked.path(), u"/search"_s);
    // Fully decoding q must give back the exact keyword, and p is page 1.
    QCOMPARE(QUrlQuery(asked).queryItemValue(u"q"_s, QUrl::FullyDecoded), keyword);
    QCOMPARE(QUrlQuery(asked).queryItemValue(u"p"_s), u"1"_s);
}

// A site that answers without results is not a site that is down.
void TestListSearch::pageWithoutRows_endsTheWalk()
{
    TestHttpServer empty([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<div id='results'>没有找到</div>");
    });
    TestHttpServer mirror([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(ReadTestData("sources-cards.html"));
    });

    ListSearch search(&m_network);
    QSignalSpy finished(&search, &ListSearch::finished);
    // The empty server is the base, and the cards server is its only mirror.
    search.start(cardsRuleAt(empty.url(), {mirror.url()}), u"x"_s);
    QVERIFY(finished.wait(15'000));

    const auto result = finished.first().first().value<ListSearchResult>();
    QVERIFY(result.loaded());
    QCOMPARE(result.address.port(), empty.port());
    QVERIFY(result.rows.isEmpty());
    QVERIFY(result.failures.isEmpty());
    // The result is loaded with no rows and no failures, and the mirror is never asked: an answer
    // without rows ends the walk instead of moving on.
    QVERIFY(mirror.requests().isEmpty());
}

void TestListSearch::everyBaseFails()
{
    TestHttpServer gone([](const HttpRequest&, HttpResponse& out) { out.status = 404; });
    const QUrl refused = TestHttpServer::refusedUrl();

    ListSearch search(&m_network);
    QSignalSpy finished(&search, &ListSearch::finished);
    // The refused address comes first, with the 404 server as its mirror.
    search.start(cardsRuleAt(refused, {gone.url()}), u"x"_s);
    QVERIFY(finished.wait(15'000));
    QCOMPARE(finished.size(), 1);

    const auto result = finished.first().first().value<ListSearchResult>();
    QVERIFY(!result.loaded());
    QVERIFY(result.rows.isEmpty());
    // There is one failure text per address, in the order tried. The first starts with the refused
    // address without its path, and the second ends with the status.
    QCOMPARE(result.failures.size(), 2);
    QVERIFY2(result.failures.at(0).startsWith(refused.toString(QUrl::RemovePath)),
             qPrintable(result.failures.at(0)));
    QVERIFY2(result.failures.at(1).endsWith(u"HTTP 404"_s), qPrintable(result.failures.at(1)));
}

void TestListSearch::blankKeyword_asksNobody()
{
    TestHttpServer server([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(ReadTestData("sources-cards.html"));
    });
    ListSearch search(&m_network);
    QSignalSpy finished(&search, &ListSearch::finished);
    // The rule points at a working server, so any request made for the blank keyword would be
    // seen.
    search.start(cardsRuleAt(server.url(), {}), u" \t"_s);
    QVERIFY(finished.wait(5'000));
    // Waits a little longer so that a second, late finished signal would be counted.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!finished.first().first().value<ListSearchResult>().loaded());
    QVERIFY(server.requests().isEmpty());
}

// Only the latest search reports, also when the earlier one was still
// walking its mirrors.
void TestListSearch::newSearch_oldOneSilent()
{
    TestHttpServer slow([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(ReadTestData("sources-cards.html"));
        // The 300 ms delay keeps the first search running when the second one starts.
        out.delayMs = 300;
    });
    TestHttpServer fast([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(ReadTestData("sources-cards.html"));
    });

    ListSearch search(&m_network);
    QSignalSpy finished(&search, &ListSearch::finished);
    search.start(cardsRuleAt(slow.url(), {}), u"old"_s);
    // Starting again on the same ListSearch replaces the search that is still running.
    search.start(cardsRuleAt(fast.url(), {}), u"new"_s);
    QVERIFY(finished.wait(15'000));
    // Waits past the slow server's delay so that a late report from the old search would be
    // counted.
    QTest::qWait(600);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<ListSearchResult>().address.port(), fast.port());
}

QTEST_GUILESS_MAIN(TestListSearch)
#include "tst_listsearch.moc"
