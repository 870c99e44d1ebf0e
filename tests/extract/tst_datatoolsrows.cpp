/*
 * Checks how PatternRows turns a results page into rows under test::BaiduPatterns. When
 * ReadDataToolsResults accepts every data-tools attribute on the page, the rows come from those
 * attributes in page order; otherwise the rows equal what PatternPassRows gives. The helpers build
 * result markup laid out as the engine's pages are, and each data-tools value is passed in already
 * quoted. sitePage checks titles and links, containerTarget checks each row's target taken from
 * the enclosing container's mu attribute, and the last test checks how the fallback passes pair
 * titles with links.
 */
#include "BuiltInPatterns.h"
#include "TestData.h"
#include "extract/DataToolsRows.h"
#include "extract/ResultParsers.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Builds the engine's redirect link with the token appended as is, so baiduLink(u"A1"_s) ends in
// url=A1; the expected links below compare against exactly this text.
QString baiduLink(const QString& token)
{
    return u"http://www.baidu.com/link?url="_s + token;
}

// A result whose title anchor writes `href = "..."` and whose data-tools
// attribute, in the given quoting, names the same link: the layout of the
// engine's pages.
QString result(const QString& dataTools, const QString& token)
{
    // The dataTools text is spliced in without any quoting, so callers pass the attribute value
    // with its own quotes. The image anchor's link carries img before the token, so it never
    // equals the title link beside it.
    return u"<div class=\"result c-container\"><h3 class=\"t\"><a href = \""_s + baiduLink(token)
           + u"\">t</a></h3>\n<a class=\"c-img6\" href=\"http://www.baidu.com/link?url=img"_s
           + token + u"\"></a>\n<div class=\"c-tools\" data-tools="_s + dataTools
           + u"></div></div>\n"_s;
}

// A result container of today's pages: the destination in its mu attribute
// (none when `mu` is null), the result's markup inside.
QString container(const QString& mu, const QString& inner)
{
    // A null mu leaves the attribute out altogether, which gives containers that hold a result but
    // no destination.
    const QString attribute = mu.isNull() ? QString() : u" mu=\""_s + mu + u"\""_s;
    return u"<div class=\"result c-container\" id=\"1\""_s + attribute + u">\n"_s + inner
           + u"</div>\n"_s;
}

// Builds a single-quoted JSON value whose title and url token are both the given text, so
// jsonTools(u"A"_s) pairs title A with the link ending in url=A.
QString jsonTools(const QString& title)
{
    return u"'{\"title\":\""_s + title + u"\",\"url\":\"http://www.baidu.com/link?url="_s + title
           + u"\"}'"_s;
}

} // namespace

class TestDataToolsRows : public QObject
{
    Q_OBJECT

private slots:
    void sitePage_data();
    void sitePage();
    void containerTarget_data();
    void containerTarget();
    void pageFallingBack_hasRowsOfBothPasses();
};

void TestDataToolsRows::sitePage_data()
{
    QTest::addColumn<QString>("body");
    // True when ReadDataToolsResults is expected to accept the page; the titles and links columns
    // are only checked in that case.
    QTest::addColumn<bool>("fromAttributes");
    QTest::addColumn<QStringList>("titles"); // when from the attributes
    QTest::addColumn<QStringList>("links");

    const QString json1 =
        u"'{\"title\":\"curl 下载_官网\",\"url\":\"http://www.baidu.com/link?url=A1\"}'"_s;
    const QString json2 =
        u"'{\"title\":\"<em>Win7</em> &amp; Office...x...y\",\"url\":\"http://www.baidu.com/link?url=A2\"}'"_s;
    const QString card =
        u"\"{title:'hello - 百度翻译',url:'http://fanyi.baidu.com/#en/zh/hello?a=1&amp;b=2'}\""_s;
    const QString encoded =
        u"\"{&#39;title&#39;: &quot;荷兰 &amp;quot;冲突&amp;quot;&quot;,\n"
        "            &#39;url&#39;: &quot;http://www.baidu.com/link?url=A3&quot;}\""_s;

    // Four results in plain JSON, JSON with markup, unquoted keys and reference-encoded form,
    // expected in page order. curl 下载_官网 loses the part from its underscore, and <em>Win7</em>
    // &amp; Office...x...y becomes Win7 & Officex...y. In the encoded attribute, &amp;quot;
    // becomes a plain double quote once both the attribute and the title are decoded.
    QTest::newRow("three forms on one page")
        << result(json1, u"A1"_s) + result(json2, u"A2"_s) + result(card, u"A4"_s)
               + result(encoded, u"A3"_s)
        << true
        << QStringList{u"curl 下载"_s, u"Win7 & Officex...y"_s, u"hello - 百度翻译"_s,
                       u"荷兰 \"冲突\""_s}
        << QStringList{baiduLink(u"A1"_s), baiduLink(u"A2"_s),
                       u"http://fanyi.baidu.com/#en/zh/hello?a=1&b=2"_s, baiduLink(u"A3"_s)};
    // Spaces around the equals sign still make an attribute. The title " _百度网盘" is empty once the
    // part from the underscore goes and blanks are trimmed. The url loses its blanks, and its
    // capital HTTPS scheme still counts as a web address.
    QTest::newRow("spaces around = and a title that becomes empty")
        << u"<div data-tools = '{\"title\":\" _百度网盘\",\"url\":\" HTTPS://pan.baidu.com/s/1 \"}'>"_s
        << true << QStringList{QString()} << QStringList{u"HTTPS://pan.baidu.com/s/1"_s};
    // Neither the quoted name inside the script nor the hyphenless datatools is read as an
    // attribute, so the page gives one row from the one real result.
    QTest::newRow("the words in a script are no attribute")
        << u"<script>el.getAttribute(\"data-tools\"); var datatools = 1;</script>"_s
               + result(json1, u"A1"_s)
        << true << QStringList{u"curl 下载"_s} << QStringList{baiduLink(u"A1"_s)};

    // Pages that keep both passes: one attribute short of a result is enough.
    QTest::newRow("an attribute without url")
        << result(json1, u"A1"_s) + result(u"'{\"title\":\"b\"}'"_s, u"A2"_s) << false
        << QStringList() << QStringList();
    QTest::newRow("an attribute without title")
        << result(json1, u"A1"_s) + result(u"'{\"url\":\"http://x/\"}'"_s, u"A2"_s) << false
        << QStringList() << QStringList();
    QTest::newRow("a url that is no web address")
        << result(json1, u"A1"_s) + result(u"'{\"title\":\"b\",\"url\":\"/s?wd=b\"}'"_s, u"A2"_s)
        << false << QStringList() << QStringList();
    QTest::newRow("an unrecognised form")
        << result(json1, u"A1"_s) + result(u"'title=b&url=http://x/'"_s, u"A2"_s) << false
        << QStringList() << QStringList();
    QTest::newRow("an unquoted value") << result(json1, u"A1"_s) + result(u"{title:1}"_s, u"A2"_s)
                                       << false << QStringList() << QStringList();
    // The page ends inside the quoted value, so the attribute is never closed and the whole page
    // falls back.
    QTest::newRow("an unterminated value") << result(json1, u"A1"_s) + u"<div data-tools='{"_s
                                           << false << QStringList() << QStringList();
    // The words data-tools and url appear only as link text, so no attribute is found and the rows
    // come from the pattern passes alone.
    QTest::newRow("no attribute at all")
        << u"<a href=\"http://www.baidu.com/link?url=L1\">data-tools url</a>"_s << false
        << QStringList() << QStringList();
}

void TestDataToolsRows::sitePage()
{
    QFETCH(QString, body);
    QFETCH(bool, fromAttributes);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);

    const QByteArray utf8 = body.toUtf8();
    // Rows are read from the UTF-8 bytes once, then compared with whichever expectation the row's
    // flag selects.
    const SearchResults rows = PatternRows(utf8, test::BaiduPatterns());
    QCOMPARE(ReadDataToolsResults(utf8).has_value(), fromAttributes);
    if (!fromAttributes) {
        // Exactly what the two passes give, whatever that is.
        QCOMPARE(rows, PatternPassRows(utf8, test::BaiduPatterns()));
        return;
    }
    // Titles and links are compared by position, so the rows must come out in the page order of
    // the results.
    QCOMPARE(rows.size(), titles.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).title, titles.at(i));
        QCOMPARE(rows.at(i).link, links.at(i));
    }
}

void TestDataToolsRows::containerTarget_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("targets");

    const QString a = result(jsonTools(u"A"_s), u"A"_s);
    const QString b = result(jsonTools(u"B"_s), u"B"_s);
    // The card's mu is not carried forward. The third container has none, so the row of result B
    // gets an empty target, and the card, having no result, gives no row. The &amp; in the first
    // mu is decoded in its target.
    QTest::newRow("a container without mu after a card with one")
        << container(u"https://a.example/x?p=1&amp;q=2"_s, a)
               + container(u"https://card.example/"_s, u"<div>no result</div>"_s) + container({}, b)
        << QStringList{u"https://a.example/x?p=1&q=2"_s, QString()};
    // A mu on an outer container reaches the result nested in an inner container that has none of
    // its own.
    QTest::newRow("mu on the outer container, the result in an inner one")
        << container(u"http://tieba.baidu.com/f?kw=a"_s, container({}, a)) + container({}, b)
        << QStringList{u"http://tieba.baidu.com/f?kw=a"_s, QString()};
    // Only web addresses count as targets, so javascript: and ftp: addresses leave the target
    // empty.
    QTest::newRow("addresses that are no web page")
        << container(u"javascript:void(0)"_s, a) + container(u"ftp://files.example/b"_s, b)
        << QStringList{QString(), QString()};
    QTest::newRow("the engine's placeholders")
        << container(u"http://nourl.ubs.baidu.com/50955"_s, a)
               + container(u"http://28608.recommend_list.baidu.com"_s, b)
        << QStringList{QString(), QString()};
    // One attribute's url is no web address: the title pattern gives the rows.
    QTest::newRow("rows of the two patterns")
        << container(u"https://a.example/"_s, a)
               + container(u"https://b.example/"_s,
                           u"<div data-tools='{\"title\":\"B\",\"url\":\"/s\"}'></div>"_s)
        << QStringList{u"https://a.example/"_s, u"https://b.example/"_s};
}

void TestDataToolsRows::containerTarget()
{
    QFETCH(QString, body);
    QFETCH(QStringList, targets);

    // Only targets are compared here; titles and links are covered by sitePage.
    const SearchResults rows = PatternRows(body.toUtf8(), test::BaiduPatterns());
    QCOMPARE(rows.size(), targets.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).target, targets.at(i));
}

void TestDataToolsRows::pageFallingBack_hasRowsOfBothPasses()
{
    // One attribute's url is no web address: the patterns give the rows,
    // titles and links paired by their order on the page.
    const QByteArray page = "<div data-tools='{\"title\":\"curl \xE4\xB8\x8B\xE8\xBD\xBD\","
                            "\"url\":\"x\"}'></div>\n"
                            "<a href=\"http://www.baidu.com/link?url=L2\">";
    // With the attribute rejected, the one data-tools match gives the title and the one redirect
    // anchor gives the link, so the page yields exactly one row.
    QCOMPARE(PatternRows(page, test::BaiduPatterns()),
             (SearchResults{{u"curl"_s, baiduLink(u"L2"_s)}}));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDataToolsRows)
#include "tst_datatoolsrows.moc"
