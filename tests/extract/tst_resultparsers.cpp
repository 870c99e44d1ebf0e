/*
 * Table-driven QtTest checks of two result parsers: the pattern pass over a site search page, run
 * through PatternPassRows with test::BaiduPatterns, and the magnet list, run through test::RowsOf
 * with test::MagnetSite. Helpers in the anonymous namespace build HTML fragments from titles,
 * tokens and hashes. Each _data slot fills rows of a body plus the titles and links expected from
 * it. The matching slot zips those lists into SearchResults in order and compares them with what
 * the parser returns.
 */
#include "BuiltInPatterns.h"
#include "extract/ResultParsers.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// One organic result of a web search page as the engine wrote them for
// years: the title in single-quoted JSON, the link on the title anchor.
QString siteResult(const QString& title, const QString& token = QString())
{
    // The title goes in unescaped, so rows can put cut markers, newlines or the word url straight
    // into it; the JSON's own url value is never an expected link, which comes only from the title
    // anchor.
    QString html = u"<div class=\"result c-container\" data-tools='{\"title\":\""_s + title
                   + u"\",\"url\":\"http://www.baidu.com/link?url=json\"}'>\n"_s;
    // An empty token leaves out the anchor, giving a result with a title and no link, as the rows
    // with fewer links than titles need.
    if (!token.isEmpty())
        html += u"<h3 class=\"t\"><a href=\"http://www.baidu.com/link?url="_s + token
                + u"\" target=\"_blank\">t</a></h3>\n"_s;
    return html + u"</div>\n"_s;
}

// Uses the same prefix as the href in siteResult, so a token passed to both yields the link the
// parser should report.
QString siteLink(const QString& token)
{
    return u"http://www.baidu.com/link?url="_s + token;
}

QString anchor(const QString& text)
{
    // The one spelling the magnet parser takes as a title: lowercase a, a single space, and class
    // "title" in double quotes.
    return u"<a class=\"title\" href=\"/detail/1\" target=\"_blank\">"_s + text + u"</a>\n"_s;
}

QString magnet(const QString& hash)
{
    return u"magnet:?xt=urn:btih:"_s + hash;
}

QString magnetAnchor(const QString& link)
{
    // This anchor has no title class, so its text is no title even though it matches the text that
    // title anchors skip.
    return u"<a href=\""_s + link + u"\">磁力链接</a>\n"_s;
}

SearchResults magnetRows(const QString& body)
{
    // The parsers read bytes, so the page is handed over as UTF-8.
    return test::RowsOf(test::MagnetSite(), body.toUtf8());
}

} // namespace

class TestResultParsers : public QObject
{
    Q_OBJECT

private slots:
    void siteParse_data();
    void siteParse();
    void magnetParse_data();
    void magnetParse();
    void magnetPairing_data();
    void magnetPairing();
};

void TestResultParsers::siteParse_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("links");

    QTest::newRow("three results")
        << siteResult(u"Win7 旗舰版"_s, u"aB-1"_s) + siteResult(u"Office"_s, u"cD-2"_s)
               + siteResult(u"驱动精灵"_s, u"eF-3"_s)
        << QStringList{u"Win7 旗舰版"_s, u"Office"_s, u"驱动精灵"_s}
        << QStringList{siteLink(u"aB-1"_s), siteLink(u"cD-2"_s), siteLink(u"eF-3"_s)};

    // Cut markers: the title ends before the first occurrence of each.
    struct Cut
    {
        const char* name;
        QString raw;
        QString title;
    };
    // Each raw title is wrapped with token t1; the near misses show that only the exact markers
    // cut: full-width parenthesis, plain hyphen, dash without space. "a...b...c" becomes "ab...c",
    // so only the first three dots are dropped, and a leading "_" leaves an empty title.
    const Cut cuts[] = {
        {"underscore", u"Win7 旗舰版_百度网盘_x"_s, u"Win7 旗舰版"_s},
        {"leading underscore", u"_百度网盘"_s, QString()},
        {"(关注", u"Office 2010(关注我们)"_s, u"Office 2010"_s},
        {"full-width (关注", u"Office 2010（关注我们)"_s, u"Office 2010（关注我们)"_s},
        {"en dash 华为", u"驱动\u2013华为网盘"_s, u"驱动"_s},
        {"hyphen 华为", u"驱动-华为网盘"_s, u"驱动-华为网盘"_s},
        {"一木禾", u"电影合集一木禾网盘"_s, u"电影合集"_s},
        {"免费下载", u"QQ2013免费下载"_s, u"QQ2013"_s},
        {"免费高速下载 before 城通网盘", u"a.rar - 免费高速下载 - 城通网盘"_s, u"a.rar"_s},
        {"城通网盘", u"a.rar - 城通网盘"_s, u"a.rar"_s},
        {"城通网盘 without its space", u"a.rar-城通网盘"_s, u"a.rar-城通网盘"_s},
        {"three dots twice", u"a...b...c"_s, u"ab...c"_s},
        {"ellipsis character", u"a…b"_s, u"a…b"_s},
        {"title across lines", u"第一行\n第二行"_s, u"第一行\n第二行"_s},
        {"URL in capitals", u"URL 编码"_s, u"URL 编码"_s},
    };
    // addRow formats with %s, which is why name is a const char* rather than a QString.
    for (const Cut& cut : cuts) {
        QTest::addRow("title: %s", cut.name)
            << siteResult(cut.raw, u"t1"_s) << QStringList{cut.title}
            << QStringList{siteLink(u"t1"_s)};
    }

    // The title match ends at the first "url", wherever it stands.
    QTest::newRow("url inside a title")
        << siteResult(u"curl 教程_x"_s) << QStringList{u"curl"_s} << QStringList();
    // Today's entity-encoded form keeps its wrapping: no removal applies.
    QTest::newRow("entity-encoded data-tools")
        << u"<div data-tools=\"{&#39;title&#39;: &quot;荷兰&quot;,\n  &#39;url&#39;: &quot;x&quot;}\">"_s
        << QStringList{u"data-tools=\"{&#39;title&#39;: &quot;荷兰&quot;,\n  &#39;url"_s}
        << QStringList();

    // Links end at the first character outside [-0-9a-zA-z].
    QTest::newRow("link ends at & % . and quote")
        << u"<a href=\"http://www.baidu.com/link?url=a-1&wd=x\">"
           u"<a href=\"http://www.baidu.com/link?url=a-2%3D\">"
           u"<a href=\"http://www.baidu.com/link?url=a-3.html\">"
           u"<a href=\"http://www.baidu.com/link?url=a-4\">"_s
               + siteResult(u"1"_s) + siteResult(u"2"_s) + siteResult(u"3"_s) + siteResult(u"4"_s)
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}
        << QStringList{siteLink(u"a-1"_s), siteLink(u"a-2"_s), siteLink(u"a-3"_s),
                       siteLink(u"a-4"_s)};
    QTest::newRow("link class takes [\\]^_`")
        << siteResult(u"t"_s, u"a_b[c]d^e`f\\g"_s) << QStringList{u"t"_s}
        << QStringList{siteLink(u"a_b[c]d^e`f\\g"_s)};
    // The expected link here begins with HREF=" itself, the text the parser reports for a
    // capitalised attribute.
    QTest::newRow("HREF in capitals stays in the link")
        << u"<A HREF=\"http://www.baidu.com/link?url=Ab\">"_s + siteResult(u"t"_s)
        << QStringList{u"t"_s} << QStringList{u"HREF=\"http://www.baidu.com/link?url=Ab"_s};
    // An address in capitals is matched and reported exactly as written.
    QTest::newRow("address in capitals")
        << u"<a href=\"HTTP://WWW.BAIDU.COM/LINK?URL=Ab\">"_s + siteResult(u"t"_s)
        << QStringList{u"t"_s} << QStringList{u"HTTP://WWW.BAIDU.COM/LINK?URL=Ab"_s};
    // None of these four yield a link: spaces around =, https, a non-dot between www and baidu,
    // and a token that starts with &.
    QTest::newRow("not links: spaces around =, https, other host, no token")
        << u"<a href = \"http://www.baidu.com/link?url=a\">"
           u"<a href=\"https://www.baidu.com/link?url=b\">"
           u"<a href=\"http://wwwXbaidu.com/link?url=c\">"
           u"<a href=\"http://www.baidu.com/link?url=&d\">"_s
               + siteResult(u"t"_s)
        << QStringList{u"t"_s} << QStringList();
    // Equal links are not merged; each result keeps its own.
    QTest::newRow("duplicate links kept")
        << siteResult(u"a"_s, u"same"_s) + siteResult(u"b"_s, u"same"_s)
        << QStringList{u"a"_s, u"b"_s} << QStringList{siteLink(u"same"_s), siteLink(u"same"_s)};

    QString fiveTitles;
    // Only results 1 to 3 get a token, so titles 4 and 5 pair with empty links.
    for (int i = 1; i <= 5; ++i)
        fiveTitles += siteResult(QString::number(i), i <= 3 ? u"t%1"_s.arg(i) : QString());
    QTest::newRow("five titles, three links")
        << fiveTitles << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}
        << QStringList{siteLink(u"t1"_s), siteLink(u"t2"_s), siteLink(u"t3"_s)};
    QString fiveLinks;
    // Results 4 and 5 are bare anchors with no data-tools, giving more links than titles.
    for (int i = 1; i <= 5; ++i)
        fiveLinks += i <= 3 ? siteResult(QString::number(i), u"t%1"_s.arg(i))
                            : u"<a href=\"http://www.baidu.com/link?url=t%1\">"_s.arg(i);
    // Links t4 and t5 have no title to pair with, so they produce no row.
    QTest::newRow("three titles, five links")
        << fiveLinks << QStringList{u"1"_s, u"2"_s, u"3"_s}
        << QStringList{siteLink(u"t1"_s), siteLink(u"t2"_s), siteLink(u"t3"_s), siteLink(u"t4"_s),
                       siteLink(u"t5"_s)};
    // A link with no title produces no row at all.
    QTest::newRow("no data-tools") << u"<a href=\"http://www.baidu.com/link?url=t1\">x</a>"_s
                                   << QStringList() << QStringList{siteLink(u"t1"_s)};
    QTest::newRow("empty page") << QString() << QStringList() << QStringList();
}

void TestResultParsers::siteParse()
{
    QFETCH(QString, body);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);

    // Titles and links pair by their order; links past the last title have no row.
    SearchResults expected;
    // links.value(i) returns an empty QString past the end, so a title beyond the last link
    // expects an empty link.
    for (qsizetype i = 0; i < titles.size(); ++i)
        expected.append({titles.at(i), links.value(i)});
    // Runs the pattern pass directly on the site patterns rather than through a full engine.
    QCOMPARE(PatternPassRows(body.toUtf8(), test::BaiduPatterns()), expected);
}

void TestResultParsers::magnetParse_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("links");

    // Forty-character hashes in mixed case; m3 shows that a two-character hash is accepted as
    // well.
    const QString m1 = magnet(u"0123456789abcdef0123456789ABCDEF01234567"_s);
    const QString m2 = magnet(u"FEDCBA9876543210fedcba9876543210fedcba98"_s);
    const QString m3 = magnet(u"c3"_s);

    QTest::newRow("two films") << anchor(u"复仇者联盟4 2019"_s) + magnetAnchor(m1)
                                      + anchor(u"流浪地球"_s) + magnetAnchor(m2)
                               << QStringList{u"复仇者联盟4 2019"_s, u"流浪地球"_s}
                               << QStringList{m1, m2};
    // Title text is kept raw, with no tag stripping and no entity decoding.
    QTest::newRow("markup and references kept")
        << anchor(u"<b>流浪</b>地球 &amp; 续集"_s) + magnetAnchor(m1)
        << QStringList{u"<b>流浪</b>地球 &amp; 续集"_s} << QStringList{m1};
    // The title tag may span lines, and the CRLF inside the text is kept.
    QTest::newRow("title across lines")
        << u"<a class=\"title\"\n   href=\"/d\">第一行\r\n第二行</a>"_s + magnetAnchor(m1)
        << QStringList{u"第一行\r\n第二行"_s} << QStringList{m1};
    // With no > before </a> the first anchor still makes a row, with an empty title; neither row
    // has a link.
    QTest::newRow("no > before </a> gives an empty title")
        << u"<a class=\"title\"</a>"_s + anchor(u"next"_s) << QStringList{QString(), u"next"_s}
        << QStringList{QString(), QString()};
    // Empty text still gives a row, unlike the skipped text below.
    QTest::newRow("empty anchor text")
        << anchor(QString()) << QStringList{QString()} << QStringList{QString()};
    // Only the exact text is skipped; a leading or trailing space makes it an ordinary title.
    QTest::newRow("磁力链接 skipped, with a space kept")
        << anchor(u"磁力链接"_s) + anchor(u" 磁力链接"_s) + anchor(u"磁力链接 "_s)
        << QStringList{u" 磁力链接"_s, u"磁力链接 "_s} << QStringList{QString(), QString()};
    // The skipped title is no boundary: its link is the one A already has.
    QTest::newRow("a skipped title takes no link")
        << anchor(u"A"_s) + magnetAnchor(m1) + anchor(u"磁力链接"_s) + magnetAnchor(m2)
               + anchor(u"B"_s) + magnetAnchor(m3)
        << QStringList{u"A"_s, u"B"_s} << QStringList{m1, m3};
    // Capital A, an unquoted or single-quoted class, a double space and "Title" are all missed;
    // only f counts.
    QTest::newRow("other spellings of the anchor are no title")
        << u"<A class=\"title\">a</A>\n<a class=title>b</a>\n<a class='title'>c</a>\n"
           u"<a  class=\"title\">d</a>\n<a class=\"Title\">e</a>\n"_s
               + anchor(u"f"_s)
        << QStringList{u"f"_s} << QStringList{QString()};
    // The link stops at &, dropping the dn and tr parameters.
    QTest::newRow("link ends before &dn=")
        << anchor(u"t"_s) + magnetAnchor(m1 + u"&dn=%E6%B5%81&tr=udp://x"_s) << QStringList{u"t"_s}
        << QStringList{m1};
    QTest::newRow("link in capitals kept as written")
        << anchor(u"t"_s) + u"MAGNET:?XT=URN:BTIH:ABCDEF012345"_s << QStringList{u"t"_s}
        << QStringList{u"MAGNET:?XT=URN:BTIH:ABCDEF012345"_s};
    // The hash stops before the first non-ASCII character.
    QTest::newRow("link hash is ASCII word characters only")
        << anchor(u"t"_s) + magnet(u"ab_9电影"_s) + u" "_s + magnet(u"-x"_s) << QStringList{u"t"_s}
        << QStringList{magnet(u"ab_9"_s)};
    QTest::newRow("duplicate links kept")
        << anchor(u"a"_s) + magnetAnchor(m1) + anchor(u"b"_s) + magnetAnchor(m1)
        << QStringList{u"a"_s, u"b"_s} << QStringList{m1, m1};

    QString fourAndSix;
    // Six link anchors but titles only on the first four, so h5 and h6 follow film 4 and are
    // dropped.
    for (int i = 1; i <= 6; ++i)
        fourAndSix += (i <= 4 ? anchor(u"film %1"_s.arg(i)) : QString())
                      + magnetAnchor(magnet(u"h%1"_s.arg(i)));
    QTest::newRow("four titles, six links")
        << fourAndSix << QStringList{u"film 1"_s, u"film 2"_s, u"film 3"_s, u"film 4"_s}
        << QStringList{magnet(u"h1"_s), magnet(u"h2"_s), magnet(u"h3"_s), magnet(u"h4"_s)};
    // A link with no title before it yields no rows.
    QTest::newRow("no titles") << magnetAnchor(m1) << QStringList() << QStringList();
}

void TestResultParsers::magnetParse()
{
    QFETCH(QString, body);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);

    // Each title needs an entry in links, empty for none, so the two lists must be the same
    // length.
    QCOMPARE(links.size(), titles.size());
    SearchResults expected;
    for (qsizetype i = 0; i < titles.size(); ++i)
        expected.append({titles.at(i), links.at(i)});
    QCOMPARE(magnetRows(body), expected);
}

void TestResultParsers::magnetPairing_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<SearchResults>("rows");

    const QString m1 = magnet(u"aaaa1111"_s);
    const QString m2 = magnet(u"bbbb2222"_s);
    // A btmh link with a multihash, checked to be taken like a btih one.
    const QString v2 = u"magnet:?xt=urn:btmh:1220c0ffee0123456789abcdef"_s;

    QTest::newRow("second version link")
        << anchor(u"A"_s) + magnetAnchor(v2) << SearchResults{{u"A"_s, v2}};
    // A gets no link because m2 comes after B, the nearest title before it.
    QTest::newRow("a title without link leaves the next one its own")
        << anchor(u"A"_s) + anchor(u"B"_s) + magnetAnchor(m2)
        << SearchResults{{u"A"_s, QString()}, {u"B"_s, m2}};
    // Full-width letters and digits do not count as hash characters, so A stays without a link.
    QTest::newRow("a full-width hash is no link")
        << anchor(u"A"_s) + magnetAnchor(magnet(u"ＡＢＣ１２３"_s)) + anchor(u"B"_s)
               + magnetAnchor(m2)
        << SearchResults{{u"A"_s, QString()}, {u"B"_s, m2}};
    // Only the first link after each title is kept; the second one in the span is ignored.
    QTest::newRow("two links per item: the first after the title")
        << anchor(u"A"_s) + magnetAnchor(m1) + u"<span>"_s + magnet(u"aaaa1111b"_s) + u"</span>\n"_s
               + anchor(u"B"_s) + magnetAnchor(m2) + u"<span>"_s + magnet(u"bbbb2222b"_s)
               + u"</span>\n"_s
        << SearchResults{{u"A"_s, m1}, {u"B"_s, m2}};
    // The link before A has no title to attach to and is discarded.
    QTest::newRow("a link before the first title is dropped")
        << magnetAnchor(magnet(u"early"_s)) + anchor(u"A"_s) + magnetAnchor(m1)
        << SearchResults{{u"A"_s, m1}};
    // A link in the href of the title's own tag counts for that title; B has none.
    QTest::newRow("a link in the title's own tag")
        << u"<a class=\"title\" href=\""_s + m1 + u"\">A</a>\n"_s + anchor(u"B"_s)
        << SearchResults{{u"A"_s, m1}, {u"B"_s, QString()}};
    // The list's own layout: the link sits in a "磁力链接" title anchor,
    // which takes no row and is no boundary.
    QTest::newRow("a skipped title's link belongs to the title before it")
        << anchor(u"A"_s) + u"<a class=\"title\" href=\""_s + m1 + u"\">磁力链接</a>\n"_s
               + anchor(u"B"_s) + u"<a class=\"title\" href=\""_s + m2 + u"\">磁力链接</a>\n"_s
        << SearchResults{{u"A"_s, m1}, {u"B"_s, m2}};
}

void TestResultParsers::magnetPairing()
{
    QFETCH(QString, body);
    QFETCH(SearchResults, rows);

    QCOMPARE(magnetRows(body), rows);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestResultParsers)
#include "tst_resultparsers.moc"
