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

QTEST_APPLESS_MAIN(TestHtmlDocument)

#include "tst_htmldocument.moc"
