#include "engines/HtmlDocument.h"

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
