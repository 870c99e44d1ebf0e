#include "engines/HtmlDocument.h"
#include "extract/BodySource.h"
#include "extract/Charset.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestHtmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void charset_data();
    void charset();
    void charsetOfContentType_data();
    void charsetOfContentType();
    void label_readsAlikeOnBothPaths_data();
    void label_readsAlikeOnBothPaths();

    void textAndAttributes();
    void queryFromANode();
    void badExpressions_giveNothing();
    void noBytes_noTree();

    void paths_data();
    void paths_keepDocumentOrder();
    void paths();
    void hidden_takesElementsOutAndBack();
    void itemBudget_data();
    void itemBudget();
    void ownText_data();
    void ownText();
};

void TestHtmlDocument::charset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("headerCharset");
    QTest::addColumn<QString>("text");

    // 电影 in UTF-8 and in GBK; 镕 is in GBK but not in GB2312.
    const QByteArray utf8 = "\xe7\x94\xb5\xe5\xbd\xb1";
    const QByteArray gbk = "\xb5\xe7\xd3\xb0";
    const QString film = u"电影"_s;

    QTest::newRow("nothing said: UTF-8") << "<p>" + utf8 + "</p>" << QByteArray() << film;
    QTest::newRow("header") << "<p>" + gbk + "</p>" << QByteArray("GBK") << film;
    QTest::newRow("meta charset") << "<html><head><meta charset='gbk'></head><body><p>" + gbk
                                         + "</p>"
                                  << QByteArray() << film;
    QTest::newRow("meta http-equiv")
        << "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GB2312\">"
           "</head><p>"
               + gbk + "</p>"
        << QByteArray() << film;
    QTest::newRow("gb2312 label, gbk character")
        << QByteArray("<meta charset=\"gb2312\"><p>\xe9\x46</p>") << QByteArray() << u"镕"_s;
    QTest::newRow("header before meta")
        << "<meta charset='gbk'><p>" + utf8 + "</p>" << QByteArray("utf-8") << film;
    QTest::newRow("unknown name: UTF-8")
        << "<p>" + utf8 + "</p>" << QByteArray("x-no-such-charset") << film;
}

void TestHtmlDocument::charset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, headerCharset);
    QFETCH(QString, text);

    const HtmlDocument page(bytes, headerCharset);
    QVERIFY(page.isValid());
    QCOMPARE(page.string(u"//p"_s), text);
}

void TestHtmlDocument::charsetOfContentType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("plain") << QByteArray("text/html; charset=GBK") << QByteArray("gbk");
    QTest::newRow("quoted, no space")
        << QByteArray("text/html;Charset=\"utf-8\"") << QByteArray("utf-8");
    QTest::newRow("blanks around =")
        << QByteArray("text/html; charset = gb2312; x=y") << QByteArray("gb2312");
    QTest::newRow("none") << QByteArray("text/html") << QByteArray();
    QTest::newRow("empty value") << QByteArray("text/html; charset=") << QByteArray();
}

void TestHtmlDocument::charsetOfContentType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);

    QCOMPARE(HtmlDocument::charsetOfContentType(contentType), charset);
}

namespace {

QByteArray page(const QByteArray& head, const QByteArray& paragraph)
{
    return "<html><head>" + head + "</head><body><p>" + paragraph + "</p></body></html>";
}

QByteArray meta(const QByteArray& label)
{
    return "<meta charset=\"" + label + "\">";
}

QByteArray contentType(const QByteArray& label)
{
    return "text/html; charset=" + label;
}

QByteArray encoded(QStringEncoder::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

void TestHtmlDocument::label_readsAlikeOnBothPaths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    // 中文 and 镕, which GBK has and GB2312 lacks, so a narrow GB2312 table shows.
    const QByteArray gbk = "\xD6\xD0\xCE\xC4\xE9\x46";
    const QString gbkText = u"中文镕"_s;
    // 中文 and a Hong Kong character (0x8740) that plain Big5 lacks.
    const QByteArray big5 = "\xA4\xA4\xA4\xE5\x87\x40";
    const QString big5Text = u"中文\u43F0"_s;
    // 日本 and ①, one of the Windows additions to Shift_JIS.
    const QByteArray sjis = "\x93\xFA\x96\x7B\x87\x40";
    const QString sjisText = u"日本①"_s;
    // 한국 and 갂, which only the Windows form of EUC-KR has.
    const QByteArray eucKr = "\xC7\xD1\xB1\xB9\x81\x41";
    const QString eucKrText = u"한국갂"_s;
    const QByteArray utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    const QString utf8Text = u"中文"_s;

    // The labels of GBK, in the header and in a <meta>: all GB18030.
    for (const char* label : {"GBK", "gb2312", "GB_2312-80", "x-gbk", "csGB2312", "iso-ir-58",
                              "chinese", "csiso58gb231280", "gb18030"}) {
        QTest::addRow("header %s", label) << page({}, gbk) << contentType(label) << gbkText;
        QTest::addRow("meta %s", label) << page(meta(label), gbk) << QByteArray() << gbkText;
    }
    // Case and punctuation do not count, as in ICU's and iconv's names.
    QTest::newRow("header GB-2312") << page({}, gbk) << contentType("GB-2312") << gbkText;
    QTest::newRow("meta Gb 2312") << page(meta("Gb 2312"), gbk) << QByteArray() << gbkText;
    // No label of the standard: passed over for the <meta>, else UTF-8.
    QTest::newRow("header windows-936, meta gbk")
        << page(meta("gbk"), gbk) << contentType("windows-936") << gbkText;
    QTest::newRow("meta cp936, utf-8 text")
        << page(meta("cp936"), utf8) << QByteArray() << utf8Text;

    for (const char* label : {"Big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"})
        QTest::addRow("header %s", label) << page({}, big5) << contentType(label) << big5Text;
    QTest::newRow("meta Big5") << page(meta("Big5"), big5) << QByteArray() << big5Text;

    for (const char* label :
         {"Shift_JIS", "shift-jis", "sjis", "ms_kanji", "windows-31j", "x-sjis"})
        QTest::addRow("header %s", label) << page({}, sjis) << contentType(label) << sjisText;
    QTest::newRow("meta shift_jis") << page(meta("shift_jis"), sjis) << QByteArray() << sjisText;

    for (const char* label : {"EUC-KR", "ks_c_5601-1987", "korean", "windows-949", "csEUCKR"})
        QTest::addRow("header %s", label) << page({}, eucKr) << contentType(label) << eucKrText;
    QTest::newRow("meta euc-kr") << page(meta("euc-kr"), eucKr) << QByteArray() << eucKrText;

    // Latin-1 and ASCII mean windows-1252, as in every browser.
    for (const char* label : {"iso-8859-1", "latin1", "us-ascii"})
        QTest::addRow("header %s", label)
            << page({}, "caf\xE9 \x80") << contentType(label) << u"café €"_s;

    // A byte order mark wins over the header and the <meta>.
    const QString utf16Page =
        u"<html><head><meta charset=gbk></head><body><p>中文</p></body></html>"_s;
    QTest::newRow("utf-16le mark, header gbk")
        << "\xFF\xFE" + encoded(QStringEncoder::Utf16LE, utf16Page) << contentType("gbk")
        << utf8Text;
    QTest::newRow("utf-16be mark, header gbk")
        << "\xFE\xFF" + encoded(QStringEncoder::Utf16BE, utf16Page) << contentType("gbk")
        << utf8Text;
    QTest::newRow("utf-8 mark, header gbk")
        << "\xEF\xBB\xBF" + page({}, utf8) << contentType("gbk") << utf8Text;
    // Without a mark the header may name UTF-16; a <meta> that could be
    // read byte by byte cannot mean it, and means UTF-8.
    QTest::newRow("header utf-16, no mark")
        << encoded(QStringEncoder::Utf16LE, utf16Page) << contentType("utf-16") << utf8Text;
    QTest::newRow("meta utf-16") << page(meta("utf-16"), utf8) << QByteArray() << utf8Text;

    // The header wins over the <meta>, which wins over the default.
    QTest::newRow("header utf-8, meta gbk")
        << page(meta("gbk"), utf8) << contentType("utf-8") << utf8Text;
    QTest::newRow("header names nothing, meta big5")
        << page(meta("big5"), big5) << "text/html"_ba << big5Text;
    QTest::newRow("unknown label, no meta: UTF-8")
        << page({}, utf8) << contentType("x-no-such-charset") << utf8Text;
    QTest::newRow("nothing said: UTF-8") << page({}, utf8) << QByteArray() << utf8Text;
    // The standard's "replacement" encoding, which Qt lacks, counts as unknown.
    QTest::newRow("header hz-gb-2312") << page({}, utf8) << contentType("hz-gb-2312") << utf8Text;
}

// A page goes to the pattern rules as PageUtf8's text and to the XPath rules
// as an HtmlDocument. Whatever its label, both must read the same text.
void TestHtmlDocument::label_readsAlikeOnBothPaths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);

    const Utf8Page decoded = PageUtf8(bytes, contentType);
    QCOMPARE(QString::fromUtf8(BodySource(decoded.text)), u"<p>"_s + text + u"</p>"_s);
    QCOMPARE(HtmlDocument(decoded).string(u"//p"_s), text);
    const HtmlDocument fromBytes(bytes, HtmlDocument::charsetOfContentType(contentType));
    QCOMPARE(fromBytes.string(u"//p"_s), text);
}

void TestHtmlDocument::textAndAttributes()
{
    const HtmlDocument page(
        "<div><a href=\"/x?a=1&amp;b=&#50;\" data-t=\"&lt;&#x4e2d;&gt;\">Tom &amp; "
        "<b>Jerry</b><!-- note --> &copy;</a></div>");
    const HtmlNode link = page.first(u"//a"_s);
    QVERIFY(link);
    QCOMPARE(HtmlDocument::text(link), u"Tom & Jerry ©"_s);
    QCOMPARE(HtmlDocument::attribute(link, "href"), u"/x?a=1&b=2"_s);
    QCOMPARE(HtmlDocument::attribute(link, "data-t"), u"<中>"_s);
    QCOMPARE(HtmlDocument::attribute(link, "title"), QString());
    QCOMPARE(page.string(u"//a/@data-t"_s), u"<中>"_s);
}

// A rule for one block looks only inside that block.
void TestHtmlDocument::queryFromANode()
{
    const HtmlDocument page("<ul><li class='r'><h3><a href='1'>one</a></h3></li>"
                            "<li class='r'><h3>no link</h3></li>"
                            "<li class='r'><p><a href='3'>three</a></p><h3><a href='3b'>x</a></h3>"
                            "</li></ul>");
    const QList<HtmlNode> blocks = page.select(u"//li[@class='r']"_s);
    QCOMPARE(blocks.size(), 3);
    QStringList links;
    for (HtmlNode block : blocks)
        links << HtmlDocument::attribute(page.first(u".//h3//a"_s, block), "href");
    QCOMPARE(links, QStringList({u"1"_s, QString(), u"3b"_s}));
    QVERIFY(page.test(u"h3"_s, blocks[1]));
    QVERIFY(!page.test(u".//a"_s, blocks[1]));
    QCOMPARE(page.string(u"count(.//a)"_s, blocks[2]), u"2"_s);
}

void TestHtmlDocument::badExpressions_giveNothing()
{
    const HtmlDocument page("<html xmlns='http://www.w3.org/1999/xhtml'><p>x</p></html>");
    QVERIFY(page.select(u"//p["_s).isEmpty());
    QVERIFY(!page.test(u"//p[@"_s));
    QCOMPARE(page.string(u"concat("_s), QString());
    QVERIFY(page.select(u"count(//p)"_s).isEmpty());
    QVERIFY(page.select(QString()).isEmpty());
    // Namespace nodes live only as long as the query: never handed out.
    for (HtmlNode node : page.select(u"//namespace::* | //p"_s))
        QCOMPARE(HtmlDocument::text(node), u"x"_s);
}

void TestHtmlDocument::noBytes_noTree()
{
    const HtmlDocument page{QByteArrayView()};
    QVERIFY(!page.isValid());
    QVERIFY(page.select(u"//p"_s).isEmpty());
    QVERIFY(!page.test(u"true()"_s));

    HtmlDocument moved("<p>x</p>");
    HtmlDocument target(std::move(moved));
    QVERIFY(target.isValid());
    QCOMPARE(target.string(u"//p"_s), u"x"_s);
}

namespace {

const char kTree[] =
    "<div id='d1'><p id='p1'><a id='a1' href='h1'>A1</a></p>"
    "<div id='d2'><p id='p2'><a id='a2' href='h2'>A2</a><a id='a3' href='h3'>A3</a>"
    "</p></div></div>"
    "<div id='d3'><p id='p3'><a id='a4'>A4</a></p></div>"
    "<ul id='u1'><li id='l1'>1</li><li id='l2'>2<ul id='u2'><li id='l3'>3</li>"
    "<li id='l4'>4</li></ul></li></ul>";

// A node as the table names it: an element by its id, an attribute or a
// text by its text.
QString label(HtmlNode node)
{
    const QString id = HtmlDocument::attribute(node, "id");
    return id.isEmpty() ? HtmlDocument::text(node) : id;
}

} // namespace

void TestHtmlDocument::paths_data()
{
    QTest::addColumn<QString>("xpath");
    QTest::addColumn<QString>("context"); // an id; the document when empty
    QTest::addColumn<QStringList>("expected");

    // Steps that libxml2 would merge from many nodes are taken from each
    // node on its own; the answer is what the whole path means.
    QTest::newRow("descendants of many")
        << u"//div//a[@href]"_s << QString() << QStringList{u"a1"_s, u"a2"_s, u"a3"_s};
    QTest::newRow("then attributes")
        << u"//div//a[@href]/@href"_s << QString() << QStringList{u"h1"_s, u"h2"_s, u"h3"_s};
    QTest::newRow("a position within each step")
        << u"//div//a[1]"_s << QString() << QStringList{u"a1"_s, u"a2"_s, u"a4"_s};
    QTest::newRow("a position of the whole set")
        << u"(//div//a)[2]"_s << QString() << QStringList{u"a2"_s};
    QTest::newRow("a position past the set") << u"(//div//a)[9]"_s << QString() << QStringList{};
    QTest::newRow("last of the whole set")
        << u"(//div//a)[last()]"_s << QString() << QStringList{u"a4"_s};
    QTest::newRow("first of each list")
        << u"//li[1]"_s << QString() << QStringList{u"l1"_s, u"l3"_s};
    QTest::newRow("last of each list, below a list")
        << u"//ul//li[last()]"_s << QString() << QStringList{u"l2"_s, u"l4"_s};
    QTest::newRow("nearest ancestor of each, once each")
        << u"//a/ancestor::div[1]"_s << QString() << QStringList{u"d1"_s, u"d2"_s, u"d3"_s};
    QTest::newRow("parents") << u"//a/.."_s << QString() << QStringList{u"p1"_s, u"p2"_s, u"p3"_s};
    QTest::newRow("following siblings")
        << u"//p/following-sibling::*"_s << QString() << QStringList{u"d2"_s};
    QTest::newRow("preceding siblings")
        << u"//li/preceding-sibling::li"_s << QString() << QStringList{u"l1"_s, u"l3"_s};
    QTest::newRow("a union from a node, in document order")
        << u".//a | .//p"_s << u"d2"_s << QStringList{u"p2"_s, u"a2"_s, u"a3"_s};
    QTest::newRow("a union written backwards") << u"//a[@id='a4'] | //a[@id='a1'] | //a[@id='a4']"_s
                                               << QString() << QStringList{u"a1"_s, u"a4"_s};
    QTest::newRow("a union in parentheses, then a step")
        << u"(//a[@href] | //p)/@href"_s << QString() << QStringList{u"h1"_s, u"h2"_s, u"h3"_s};
    QTest::newRow("up, then down") << u"..//a"_s << u"p2"_s << QStringList{u"a2"_s, u"a3"_s};
    QTest::newRow("a predicate with a path")
        << u"//li[.//li]"_s << QString() << QStringList{u"l2"_s};
    QTest::newRow("texts") << u"//ul//text()[. = '3']"_s << QString() << QStringList{u"3"_s};
    QTest::newRow("lists below lists")
        << u"//ul/li//li"_s << QString() << QStringList{u"l3"_s, u"l4"_s};
    QTest::newRow("a node and all below it")
        << u"(//a)[1]//."_s << QString() << QStringList{u"a1"_s, u"A1"_s};
    // What fails libxml2's evaluation of the whole path fails it here too.
    QTest::newRow("a branch that fails as it runs")
        << u"//a | //p[.9/x]"_s << QString() << QStringList{};
    // libxml2 knows no prefix but "xml", and fails on a step that names
    // another one even when no node reaches that step.
    QTest::newRow("an unknown prefix past no node")
        << u"//a | //nav//x:a"_s << QString() << QStringList{};
    QTest::newRow("an unknown prefix past a position past the set")
        << u"//a | (//a)[9]/x:b"_s << QString() << QStringList{};
    QTest::newRow("the xml prefix past no node")
        << u"//p | //nav//xml:a"_s << QString() << QStringList{u"p1"_s, u"p2"_s, u"p3"_s};
    QTest::newRow("an unknown prefix in a predicate no node reaches")
        << u"//p | //nav[x:a]"_s << QString() << QStringList{u"p1"_s, u"p2"_s, u"p3"_s};
    QTest::newRow("a branch in parentheses that fails as it runs")
        << u"//a | (//p[.9/x])/@id"_s << QString() << QStringList{};
    QTest::newRow("an operator's name run into the next name")
        << u"//a | //nav//p orx | //p"_s << QString() << QStringList{};
    QTest::newRow("a branch that does not compile")
        << u"//a | //p["_s << QString() << QStringList{};
    QTest::newRow("a number is no node") << u"count(//a)"_s << QString() << QStringList{};
    QTest::newRow("nothing") << u"//nav//a"_s << QString() << QStringList{};
}

void TestHtmlDocument::paths()
{
    QFETCH(QString, xpath);
    QFETCH(QString, context);
    QFETCH(QStringList, expected);

    const HtmlDocument page{QByteArrayView(kTree)};
    const HtmlNode from =
        context.isEmpty() ? nullptr : page.first(u"//*[@id='"_s + context + u"']"_s);
    QStringList labels;
    for (HtmlNode node : page.select(xpath, from))
        labels << label(node);
    QCOMPARE(labels, expected);
    // As many as libxml2 finds evaluating the path whole.
    if (!expected.isEmpty())
        QCOMPARE(page.string(u"count("_s + xpath + u")"_s, from), QString::number(expected.size()));
    // A path's truth and string are those of its nodes, taken a step at a
    // time.
    if (page.isPath(xpath)) {
        QCOMPARE(page.test(xpath, from), !expected.isEmpty());
        const HtmlNode firstNode = page.first(xpath, from);
        QCOMPARE(page.string(xpath, from), firstNode ? HtmlDocument::text(firstNode) : QString());
    }
}

// libxml2 sorts a text that follows an element with children before that
// element's descendants ("y" before "x" and b here); a path's nodes keep
// document order.
void TestHtmlDocument::paths_keepDocumentOrder()
{
    const HtmlDocument page{QByteArrayView("x<b></p>y")};
    QStringList seen;
    for (HtmlNode node : page.select(u"//body//."_s)) {
        const QString name = page.string(u"name()"_s, node);
        seen << (name.isEmpty() ? HtmlDocument::text(node) : name);
    }
    QCOMPARE(seen, QStringList({u"body"_s, u"p"_s, u"x"_s, u"b"_s, u"y"_s}));
}

// Blocks taken out are neither found nor read, and come back where they were.
void TestHtmlDocument::hidden_takesElementsOutAndBack()
{
    const HtmlDocument page{QByteArrayView(kTree)};
    const QList<HtmlNode> before = page.select(u"//*"_s);
    const HtmlNode d1 = page.first(u"//*[@id='d1']"_s);
    {
        const HtmlDocument::Hidden hidden(page.select(u"//*[@id='d2' or @id='l1' or @id='u2']"_s));
        QStringList labels;
        for (HtmlNode node : page.select(u"//a | //li"_s))
            labels << label(node);
        QCOMPARE(labels, QStringList({u"a1"_s, u"a4"_s, u"l2"_s}));
        QCOMPARE(HtmlDocument::text(d1), u"A1"_s);
    }
    QCOMPARE(page.select(u"//*"_s), before);
    QCOMPARE(HtmlDocument::text(d1), u"A1A2A3"_s);
    QCOMPARE(page.string(u"string(//ul)"_s), u"1234"_s);
}

void TestHtmlDocument::itemBudget_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<qsizetype>("items");
    QTest::addColumn<qsizetype>("attributesPerTag");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("paragraphs");

    QTest::newRow("within") << QByteArray("<p>x").repeated(5) << qsizetype(5) << qsizetype(10)
                            << false << 5;
    QTest::newRow("cut before the item over it")
        << QByteArray("<p>x").repeated(10) << qsizetype(5) << qsizetype(10) << true << 5;
    QTest::newRow("end tags count: they can make an element")
        << QByteArray("<p>x</p>").repeated(10) << qsizetype(6) << qsizetype(10) << true << 3;
    QTest::newRow("attributes count, a quoted value as one")
        << QByteArray("<p title=\"a > b c\" class=x>x</p><p>y") << qsizetype(4) << qsizetype(10)
        << true << 1;
    QTest::newRow("a script's body is its text")
        << "<script>" + QByteArray("<p>").repeated(100) + "</SCRIPT><p>x" << qsizetype(3)
        << qsizetype(10) << false << 1;
    // Counted as the parser reads them: a script that closes itself has no
    // body, and text where an attribute's name should be is passed over up
    // to a blank, a quote in it read as no value's start.
    QTest::newRow("a script that closes itself") << "<script/>" + QByteArray("<p>x").repeated(10)
                                                 << qsizetype(5) << qsizetype(10) << true << 4;
    QTest::newRow("a value without a name") << "<b =\">" + QByteArray("<p>x").repeated(10) + "\""
                                            << qsizetype(5) << qsizetype(10) << true << 4;
    QTest::newRow("a quote inside a name") << "<b a\"b=\">" + QByteArray("<p>x").repeated(10) + "\""
                                           << qsizetype(5) << qsizetype(10) << true << 3;
    QTest::newRow("a comment's body is its text")
        << "<!--" + QByteArray("<p>").repeated(100) + "--><p>x" << qsizetype(2) << qsizetype(10)
        << false << 1;
    QTest::newRow("a \"<\" of the text is no item") << QByteArray("<p>1 < 2 <= 3 <3 <-").repeated(2)
                                                    << qsizetype(2) << qsizetype(10) << false << 2;
    QTest::newRow("a tag of too many attributes ends the page")
        << QByteArray("<p>x</p><p a b c>y</p>") << qsizetype(100) << qsizetype(2) << true << 1;
    QTest::newRow("the first item over it: no tree")
        << QByteArray("<p a b c>y</p>") << qsizetype(100) << qsizetype(2) << true << 0;
}

// The tree takes in only the page's first items: a page of millions of tags
// costs no more than one of its budget.
void TestHtmlDocument::itemBudget()
{
    QFETCH(QByteArray, html);
    QFETCH(qsizetype, items);
    QFETCH(qsizetype, attributesPerTag);
    QFETCH(bool, cut);
    QFETCH(int, paragraphs);

    ParseBudget budget;
    budget.items = items;
    budget.attributesPerTag = attributesPerTag;
    const HtmlDocument page(html, "UTF-8", budget);
    QCOMPARE(page.isCut(), cut);
    QCOMPARE(page.select(u"//p"_s).size(), paragraphs);
}

void TestHtmlDocument::ownText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("xpath");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("simplified"); // at most 10 characters

    QTest::newRow("markup inside")
        << QByteArray("<a>one <b>two</b></a>") << u"//a"_s << u"one two"_s << u"one two"_s;
    QTest::newRow("a link in a heading")
        << QByteArray("<h3><a>x</a> y</h3>") << u"//h3"_s << u"x y"_s << u"x y"_s;
    QTest::newRow("a link in a link") << QByteArray("<a>one <b><a>two</a></b> three</a>")
                                      << u"(//a)[1]"_s << u"one  three"_s << u"one three"_s;
    QTest::newRow("nested heading links, from the link")
        << QByteArray("<h3><a>t1 <h3><a>t2 <h3><a>t3") << u"(//a)[1]"_s << u"t1 "_s << u"t1"_s;
    QTest::newRow("nested heading links, from the heading")
        << QByteArray("<h3><a>t1 <h3><a>t2 <h3><a>t3") << u"(//h3)[1]"_s << u"t1 "_s << u"t1"_s;
    QTest::newRow("white space") << QByteArray("<p> \t a \n\n b\u3000c </p>") << u"//p"_s
                                 << u" \t a \n\n b\u3000c "_s << u"a b c"_s;
    QTest::newRow("cut") << QByteArray("<p>0123456789abc</p>") << u"//p"_s << u"0123456789abc"_s
                         << u"0123456789"_s;
    QTest::newRow("an attribute") << QByteArray("<p title=' a  b '>x</p>") << u"//p/@title"_s
                                  << u" a  b "_s << u"a b"_s;
}

// A node's text is its own: not that of a link or heading the page nests
// in it, which would be the rest of the page.
void TestHtmlDocument::ownText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, xpath);
    QFETCH(QString, text);
    QFETCH(QString, simplified);

    const HtmlDocument page(html, "UTF-8");
    const HtmlNode node = page.first(xpath);
    QVERIFY(node);
    QCOMPARE(HtmlDocument::text(node), text);
    QCOMPARE(HtmlDocument::simplifiedText(node, 10), simplified);
}

QTEST_APPLESS_MAIN(TestHtmlDocument)

#include "tst_htmldocument.moc"
