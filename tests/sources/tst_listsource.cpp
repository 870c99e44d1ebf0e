/*
 * Tests the Engine built from a list rule: reading a loaded page into rows, building request
 * addresses from a path template and a keyword, and listing the bases to try. pastedRule turns a
 * shared JSON entry into EngineRules through ParseSources, so these rules pass through the same
 * parser as the sources file. parseListPage hands a made-up LoadedPage to Engine::read and
 * compares each row. keywordEncoding and addressOfEachBase call Engine::request and check the
 * encoded URL it would send. No network is used.
 */
#include "TestData.h"

#include "engines/Engine.h"
#include "sources/SourcesFile.h"

#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

using namespace sarnivo;

// Declared before the JSON texts below: moc misreads "//" inside raw strings
// that span lines.
class TestListSource : public QObject
{
    Q_OBJECT

private slots:
    void parseListPage_data();
    void parseListPage();

    void keywordEncoding_data();
    void keywordEncoding();
    void addressOfEachBase_data();
    void addressOfEachBase();
    void blankKeyword_noAddress();
};

namespace {

// The rule of a source pasted into the sources file as it is shared: an
// entry, or a whole file of one.
EngineRules pastedRule(const QByteArray& json)
{
    // ParseSources takes an array, so a lone shared entry is wrapped in brackets. The trim only
    // affects the test for a leading bracket.
    const SourceSet set = ParseSources(json.trimmed().startsWith('[') ? json : '[' + json + ']');
    // Stops the whole run rather than letting later checks read the wrong rule. The pasted source
    // is the last one, after the built-ins.
    if (!set.messages.isEmpty() || set.sources.last().kind != SourceKind::ListSearch)
        qFatal("rule not loaded: %s", qPrintable(set.messages.join(u'\n')));
    return set.sources.last().list;
}

// A table site on a non-default port whose template puts the keyword and page in path segments.
// Its rows give a link rather than a magnet, and size is read from a whole cell while date is read
// from its text nodes.
const QByteArray kTableRule = R"json({
    "name": "表格站",
    "url": "https://mirror.example:8443",
    "paths": {"preset": "/search/{k}/{p}"},
    "xpath": {
        "group": "//table[@class='torrents']//tr",
        "name": ".//td[@class='name']/a/text()",
        "link": "./td[1]/a/@href",
        "size": "./td[2]",
        "date": "./td[3]/text()"
    }
})json";

} // namespace

void TestListSource::parseListPage_data()
{
    QTest::addColumn<QByteArray>("ruleJson");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QUrl>("pageUrl");
    QTest::addColumn<SearchResults>("rows");

    // The page address, query included, is given to read as both the requested and the final URL.
    const QUrl cardsUrl(u"https://cards.example.com/search?q=ubuntu&p=1"_s);
    // Runs of blanks, a nested element and a tab make one title; an entity in
    // the attribute is decoded; a line-wrapped magnet is joined; a bare info
    // hash is a magnet link; the card without a magnet and the one with a
    // script address give no row; a missing size is empty.
    QTest::newRow("cards, magnets in attributes")
        << test::ReadTestData("sources-pasted-rule.json")
        << test::ReadTestData("sources-cards.html") << QByteArray("text/html; charset=utf-8")
        << cardsUrl
        << SearchResults{
               {u"Ubuntu 22.04 Desktop amd64"_s,
                u"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=ubuntu"_s,
                QString(), u"3.4 GB"_s, u"2022-04-21"_s},
               {u"流浪地球 2 (2023) 4K"_s,
                u"magnet:?xt=urn:btih:FEDCBA9876543210FEDCBA9876543210FEDCBA98"_s, QString(),
                u"58.1 GB"_s, u"2023-04-03"_s},
               {u"Big Buck Bunny 1080p"_s,
                u"magnet:?xt=urn:btih:dd8255ecdc7ca55fb0bbf81323d87062db1f6d1c"_s, QString(),
                u"263 MB"_s, u"2008-05-20"_s},
               {u"Debian 12.4 netinst"_s,
                u"magnet:?xt=urn:btih:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"_s, QString(),
                QString(), u"2023-12-10"_s},
           };

    // GBK named only by the header; the header row and the row with an empty
    // address give nothing; addresses resolve against the page's own address.
    const QUrl tableUrl(u"https://mirror.example:8443/search/santi/1"_s);
    // The expected links show relative ones resolved against tableUrl, a scheme-relative one
    // taking the page's https, and one on another host kept as written.
    QTest::newRow("table, relative links, charset from header")
        << kTableRule << test::ReadTestData("sources-table-gbk.html")
        << QByteArray("text/html; charset=GBK") << tableUrl
        << SearchResults{
               {u"三体 全集"_s, u"https://mirror.example:8443/torrent/101.html"_s, QString(),
                u"12.0 GB"_s, u"2024-01-02"_s},
               {u"影片 第二部"_s, u"https://mirror.example:8443/search/detail?id=102&from=list"_s,
                QString(), u"700 MB"_s, u"2024-01-03"_s},
               {u"Scheme-relative"_s, u"https://cdn.example.net/t/103"_s, QString(), u"1 MB"_s,
                u"2024-01-04"_s},
               {u"Absolute elsewhere"_s, u"http://other.example.org/t/104"_s, QString(), u"2 MB"_s,
                u"2024-01-05"_s},
           };

    // The relative href t/9.html resolves against the page's base element rather than tableUrl.
    QTest::newRow("page's <base> wins over its address")
        << kTableRule
        << QByteArray("<head><base href='https://files.example.org/bt/'></head>"
                      "<table class='torrents'><tr><td class='name'>"
                      "<a href='t/9.html'>Nine</a></td><td>9 MB</td><td>d</td></tr></table>")
        << QByteArray("text/html") << tableUrl
        << SearchResults{{u"Nine"_s, u"https://files.example.org/bt/t/9.html"_s, QString(),
                          u"9 MB"_s, u"d"_s}};

    // The cards rule finds no group on the table page. That is still a Rows answer, with zero
    // rows, and not a failure.
    QTest::newRow("group matches nothing")
        << test::ReadTestData("sources-pasted-rule.json")
        << test::ReadTestData("sources-table-gbk.html") << QByteArray("text/html; charset=GBK")
        << tableUrl << SearchResults();
}

void TestListSource::parseListPage()
{
    QFETCH(QByteArray, ruleJson);
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QUrl, pageUrl);
    QFETCH(SearchResults, rows);

    // The page is built as if it were fetched with status 200 and no redirect. contentType is the
    // only place the GBK row names its charset.
    LoadedPage loaded;
    loaded.requestedUrl = pageUrl;
    loaded.finalUrl = pageUrl;
    loaded.httpStatus = 200;
    loaded.contentType = contentType;
    loaded.body = page;
    const EngineAnswer answer = Engine(pastedRule(ruleJson)).read(loaded);
    QCOMPARE(answer.kind, EngineAnswer::Kind::Rows);
    const SearchResults& parsed = answer.rows;
    // Comparing over the shorter list first makes a count mismatch still report the first row that
    // differs. The count is checked afterwards.
    for (qsizetype i = 0; i < qMin(parsed.size(), rows.size()); ++i) {
        QCOMPARE(parsed.at(i).title, rows.at(i).title);
        QCOMPARE(parsed.at(i).link, rows.at(i).link);
        QCOMPARE(parsed.at(i).size, rows.at(i).size);
        QCOMPARE(parsed.at(i).date, rows.at(i).date);
    }
    QCOMPARE(parsed.size(), rows.size());
}

void TestListSource::keywordEncoding_data()
{
    QTest::addColumn<QString>("pathTemplate");
    QTest::addColumn<QString>("keyword");

    // Each keyword holds something with a meaning in a path or a query: a slash, a hash, a percent
    // sign, the separators & = + ? ; and comma, a space, CJK text, a text that looks already
    // encoded, and a dot segment.
    const QStringList keywords = {u"a/b"_s, u"C#"_s,   u"100%"_s,     u"a&b=c"_s,
                                  u"a+b"_s, u"why?"_s, u"流浪地球"_s, u"two words"_s,
                                  u"%41"_s, u".."_s,   u"x;y,z"_s};
    for (const QString& keyword : keywords) {
        // Every keyword is tried both in a path template and in a query template.
        QTest::addRow("path: %s", qPrintable(keyword)) << u"/search/{k}/{p}.html"_s << keyword;
        QTest::addRow("query: %s", qPrintable(keyword))
            << u"/s?q={k}&page={p}&sort=time"_s << keyword;
    }
}

// The keyword is one path segment or one query value whatever it holds, and
// the rest of the template keeps its meaning.
void TestListSource::keywordEncoding()
{
    QFETCH(QString, pathTemplate);
    QFETCH(QString, keyword);

    EngineRules rules;
    rules.baseAddress = QUrl(u"https://list.example.com"_s);
    rules.request.path = pathTemplate;
    const SearchSource source{u"列表"_s, SourceKind::ListSearch, QString(), rules};
    // Asks for page 3 with an empty base URL. The host check below shows that the rules'
    // baseAddress is then used.
    const QUrl url = Engine(rules).request(SearchRequest{source, keyword}, QUrl(), 3).url;
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.host(), u"list.example.com"_s);
    // A # in the keyword must not start a fragment.
    QVERIFY(!url.hasFragment());

    // What the server is sent.
    const QUrl sent(QString::fromLatin1(url.toEncoded()));
    // Exactly three items means that & and = in the keyword did not split the query. q decodes to
    // the keyword, and the page number fills page.
    if (pathTemplate.contains(u'?')) {
        QCOMPARE(sent.path(), u"/s"_s);
        const QUrlQuery query(sent);
        QCOMPARE(query.queryItems().size(), 3);
        QCOMPARE(query.queryItemValue(u"q"_s, QUrl::FullyDecoded), keyword);
        QCOMPARE(query.queryItemValue(u"page"_s), u"3"_s);
        QCOMPARE(query.queryItemValue(u"sort"_s), u"time"_s);
    } else {
        QVERIFY(!sent.hasQuery());
        // Four parts are expected: an empty one, search, the keyword, and 3.html. A slash or .. in
        // the keyword must stay inside one encoded segment.
        const QStringList segments = sent.path(QUrl::FullyEncoded).split(u'/');
        QCOMPARE(segments.size(), 4);
        QCOMPARE(segments.at(1), u"search"_s);
        // One decoding gives back the keyword, so a percent sign in it must have been encoded when
        // sent.
        QCOMPARE(QUrl::fromPercentEncoding(segments.at(2).toLatin1()), keyword);
        QCOMPARE(segments.at(3), u"3.html"_s);
    }
}

void TestListSource::addressOfEachBase_data()
{
    QTest::addColumn<QByteArray>("ruleJson");
    QTest::addColumn<QStringList>("addresses");

    // The url ends in a slash, and one mirror repeats it without the slash, so that mirror is
    // dropped as the same address. A port is kept, and a mirror's own path goes before the
    // template.
    QTest::newRow("url, then mirrors, once each")
        << QByteArray(R"json({"name": "m", "url": "https://a.example.com/",
                         "mirrors": ["http://b.example.com:8080", "https://a.example.com",
                                     "https://c.example.com/bt"],
                         "paths": {"preset": "/list/{k}/{p}"},
                         "xpath": {"group": "//li", "name": "a", "magnet": "a/@href"}})json")
        << QStringList{u"https://a.example.com/list/x%20y/1"_s,
                       u"http://b.example.com:8080/list/x%20y/1"_s,
                       u"https://c.example.com/bt/list/x%20y/1"_s};
    // mirrors may be one string and paths a list. A template without a leading slash is joined
    // after the base's path, /bt here.
    QTest::newRow("template without leading slash, one mirror as text")
        << QByteArray(R"json({"name": "m", "url": "https://a.example.com/bt",
                         "mirrors": "https://b.example.com",
                         "paths": ["search?q={k}"],
                         "xpath": {"group": "//li", "name": "a", "link": "a/@href"}})json")
        << QStringList{u"https://a.example.com/bt/search?q=x%20y"_s,
                       u"https://b.example.com/search?q=x%20y"_s};
}

void TestListSource::addressOfEachBase()
{
    QFETCH(QByteArray, ruleJson);
    QFETCH(QStringList, addresses);

    const Engine site(pastedRule(ruleJson));
    const SearchSource source{u"m"_s, SourceKind::ListSearch, QString(), site.rules()};
    QStringList built;
    // bases() gives the addresses in the order they are tried, and one request is built for each.
    for (const QUrl& base : site.bases())
        built.append(QString::fromLatin1(
            site.request(SearchRequest{source, u" x y "_s}, base).url.toEncoded()));
    QCOMPARE(built, addresses);
}

void TestListSource::blankKeyword_noAddress()
{
    EngineRules rules;
    rules.baseAddress = QUrl(u"https://list.example.com"_s);
    rules.request.path = u"/s/{k}"_s;
    const SearchSource source{u"列表"_s, SourceKind::ListSearch, QString(), rules};
    // A keyword of only blanks gives an empty URL.
    QVERIFY(Engine(rules).request(SearchRequest{source, u" \t "_s}).url.isEmpty());
}

QTEST_GUILESS_MAIN(TestListSource)
#include "tst_listsource.moc"
