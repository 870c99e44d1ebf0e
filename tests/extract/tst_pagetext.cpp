/*
 * Tests the page decoding path. PageCharset chooses a character set in this order: a byte-order
 * mark, then the Content-Type header if it names a known set, then a meta declaration in the first
 * 4 KB that a browser would see, and otherwise UTF-8. Every GBK-family label is reported as
 * gb18030. DecodePage turns bytes that are invalid in the chosen set into U+FFFD. BodySource finds
 * the body where a browser would place it, and PageBodyText gives that decoded body from raw
 * bytes. The tests use hand-built pages, captured pages and one page just over kMaxPageBytes.
 */
#include "TestData.h"
#include "extract/PageText.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadTestData;

namespace {

// "中文" in GBK; the same bytes read as UTF-8 are invalid.
const QByteArray kGbkChinese = QByteArrayLiteral("\xD6\xD0\xCE\xC4");
// U+1F600 as GB18030 writes it: four bytes that GBK itself does not have.
const QByteArray kGb18030Emoji = QByteArrayLiteral("\x94\x39\xFC\x36");

QByteArray page(const QByteArray& head, const QByteArray& body)
{
    // Wraps the body in a minimal document, so the head can carry a meta declaration while the
    // body holds the bytes under test.
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

} // namespace

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void charset_data();
    void charset();
    void invalidBytes_becomeReplacementCharacters_data();
    void invalidBytes_becomeReplacementCharacters();
    void bodySource_data();
    void bodySource();
    void realPage_bodyStartsRightAfterItsBodyTag_data();
    void realPage_bodyStartsRightAfterItsBodyTag();
    void oversizedPage_isCutBeforeDecoding();
};

void TestPageText::charset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("body");

    // One GBK page serves several rows. Read as UTF-8 its body is invalid, so 中文 only comes out
    // when the GBK family is chosen.
    const QByteArray gbkPage = page({}, kGbkChinese);
    QTest::newRow("header utf-8") << page({}, "\xE4\xB8\xAD\xE6\x96\x87") << "text/html; charset=utf-8"_ba
                                  << "utf-8"_ba << u"中文"_s;
    // GBK is reported as gb18030, its superset, so pages labelled gbk still decode the four-byte
    // sequence used a few rows down.
    QTest::newRow("header gbk") << gbkPage << "text/html; charset=GBK"_ba << "gb18030"_ba << u"中文"_s;
    // The parameter name is matched regardless of case, and its value may be quoted.
    QTest::newRow("header gb2312 quoted") << gbkPage << "text/html;Charset=\"gb2312\""_ba
                                          << "gb18030"_ba << u"中文"_s;
    QTest::newRow("header gbk, four-byte sequence") << page({}, kGb18030Emoji) << "text/html; charset=gbk"_ba
                                                   << "gb18030"_ba << u"\U0001F600"_s;
    QTest::newRow("header wins over meta")
        << page("<meta charset=\"utf-8\">", kGbkChinese) << "text/html; charset=gbk"_ba << "gb18030"_ba
        << u"中文"_s;
    // A header charset that names no known set is ignored rather than failing, and the meta
    // declaration decides.
    QTest::newRow("unknown header charset falls back to meta")
        << page("<meta charset=gbk>", kGbkChinese) << "text/html; charset=x-no-such"_ba << "gb18030"_ba
        << u"中文"_s;

    // The mark itself is not part of the body text.
    QTest::newRow("utf-8 bom") << "\xEF\xBB\xBF" + page({}, "\xE4\xB8\xAD") << QByteArray() << "utf-8"_ba
                               << u"中"_s;
    QTest::newRow("utf-8 bom wins over header")
        << "\xEF\xBB\xBF" + page({}, "\xE4\xB8\xAD") << "text/html; charset=gbk"_ba << "utf-8"_ba << u"中"_s;
    // The length is given explicitly because the UTF-16 bytes hold zero bytes that would otherwise
    // end the literal. The 30 bytes are the 2-byte mark plus 14 two-byte characters.
    QTest::newRow("utf-16le bom")
        << QByteArray("\xFF\xFE<\0b\0o\0d\0y\0>\0-\x4E<\0/\0b\0o\0d\0y\0>\0", 30) << QByteArray()
        << "utf-16le"_ba << u"中"_s;
    QTest::newRow("utf-16be bom")
        << QByteArray("\xFE\xFF\0<\0b\0o\0d\0y\0>\x4E\x2D\0<\0/\0b\0o\0d\0y\0>", 30) << QByteArray()
        << "utf-16be"_ba << u"中"_s;

    QTest::newRow("meta charset") << page("<meta charset=\"gbk\">", kGbkChinese) << QByteArray()
                                  << "gb18030"_ba << u"中文"_s;
    QTest::newRow("meta charset unquoted, self-closed")
        << page("<META CHARSET=GB2312 />", kGbkChinese) << QByteArray() << "gb18030"_ba << u"中文"_s;
    QTest::newRow("meta http-equiv")
        << page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">", kGbkChinese)
        << QByteArray() << "gb18030"_ba << u"中文"_s;
    QTest::newRow("meta http-equiv, content first, capitals")
        << page("<META CONTENT='text/html;CHARSET=GB2312' HTTP-EQUIV='content-type'>", kGbkChinese)
        << QByteArray() << "gb18030"_ba << u"中文"_s;
    // Without http-equiv the content attribute declares nothing. The page is read as UTF-8, and
    // its four GBK bytes become four U+FFFD.
    QTest::newRow("meta content without http-equiv is no declaration")
        << page("<meta name=x content=\"text/html; charset=gbk\">", kGbkChinese) << QByteArray()
        << "utf-8"_ba << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
    QTest::newRow("meta in a comment is no declaration")
        << page("<!-- <meta charset=gbk> -->", "x") << QByteArray() << "utf-8"_ba << u"x"_s;
    QTest::newRow("meta in another tag's value is no declaration")
        << page("<link title=\"<meta charset=gbk>\">", "x") << QByteArray() << "utf-8"_ba << u"x"_s;
    // The comment of 4096 blanks pushes the declaration past the searched part of the page, so it
    // is ignored.
    QTest::newRow("meta past the first 4 KB is not seen")
        << page("<!--" + QByteArray(4096, ' ') + "--><meta charset=gbk>", "x") << QByteArray()
        << "utf-8"_ba << u"x"_s;
    QTest::newRow("meta, other spellings of gbk")
        << page("<meta charset=\"GB_2312-80\">", kGb18030Emoji) << QByteArray() << "gb18030"_ba
        << u"\U0001F600"_s;
    // A meta declaration of UTF-16 is taken as UTF-8, since bytes in which such a declaration can
    // be read are not UTF-16.
    QTest::newRow("meta utf-16 means utf-8") << page("<meta charset=utf-16>", "\xE4\xB8\xAD") << QByteArray()
                                             << "utf-8"_ba << u"中"_s;
    QTest::newRow("nothing declared") << page({}, "\xE4\xB8\xAD") << QByteArray() << "utf-8"_ba << u"中"_s;
}

void TestPageText::charset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QFETCH(QString, body);

    // Both the reported name and the decoded body are checked, so a right name with a wrong
    // decoder still fails.
    QCOMPARE(PageCharset(bytes, contentType), charset);
    QCOMPARE(PageBodyText(bytes, contentType), body);
}

void TestPageText::invalidBytes_becomeReplacementCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    // The literals are split because b and c are hex digits and would otherwise join the escape
    // before them. The stray byte gives one U+FFFD, and each of the two bytes of the overlong
    // sequence gives its own.
    QTest::newRow("utf-8, stray bytes") << "a\xFF" "b\xC0\xAF" "c"_ba << QByteArray()
                                        << u"a\uFFFDb\uFFFD\uFFFDc"_s;
    // A character cut off at the end of the bytes becomes a single U+FFFD.
    QTest::newRow("utf-8, character cut at the end") << "ab\xE4"_ba << QByteArray() << u"ab\uFFFD"_s;
    QTest::newRow("gb18030, stray byte") << "a\xFF" "b"_ba << "text/html; charset=gbk"_ba
                                         << u"a\uFFFDb"_s;
}

void TestPageText::invalidBytes_becomeReplacementCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);

    QCOMPARE(DecodePage(bytes, contentType), text);
    // Wrapping the same bytes in body tags must give the same text, so the body path decodes as
    // DecodePage does.
    QCOMPARE(PageBodyText("<body>" + bytes + "</body>", contentType), text);
}

void TestPageText::bodySource_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");

    QTest::newRow("plain") << u"<html><head></head><body class=\"x\">B</body></html>"_s << u"B"_s;
    QTest::newRow("capitals") << u"<HTML><BODY BGCOLOR=white>B</BODY></HTML>"_s << u"B"_s;
    QTest::newRow("mixed case, spaces in the tags") << u"<Body\n link='#00c' >B</bODY >"_s << u"B"_s;
    QTest::newRow("markup and quoting kept")
        << u"<body><a href='x' data-tools='{\"title\":\"t\"}' HREF = \"y\">T</a>\r\n</body>"_s
        << u"<a href='x' data-tools='{\"title\":\"t\"}' HREF = \"y\">T</a>\r\n"_s;
    QTest::newRow("> inside a quoted attribute") << u"<body onload=\"a>b\" x='>'>B</body>"_s << u"B"_s;
    QTest::newRow("self-closed start tag") << u"<body/>B</body>"_s << u"B"_s;
    // Without a body start tag, the body begins right after </head> and keeps the newline.
    QTest::newRow("no body start tag: after </head>") << u"<head><title>t</title></head>\n<p>B</p>"_s
                                                      << u"\n<p>B</p>"_s;
    // With neither start tag, the body runs from the start of the text up to </body>.
    QTest::newRow("no body start tag, no head: everything") << u"<p>B</p></body>x"_s << u"<p>B</p>"_s;
    QTest::newRow("no end tag: to the end") << u"<body><p>B"_s << u"<p>B"_s;
    QTest::newRow("nothing after the end tag") << u"<body>B</body><script>x()</script></html>"_s << u"B"_s;
    QTest::newRow("empty") << QString() << QString();

    // A browser does not take these for the body's tags, so neither do we:
    // a page's head scripts and comments would otherwise cut its results.
    QTest::newRow("start tag in a comment") << u"<!-- <body>old --><body>B</body>"_s << u"B"_s;
    QTest::newRow("start tag in a head script")
        << u"<script>document.write('<body>x</body>')</script></head><body>B</body>"_s << u"B"_s;
    QTest::newRow("start tag in a title") << u"<title><body></title><body>B</body>"_s << u"B"_s;
    QTest::newRow("start tag in an attribute value") << u"<div title=\"<body>\"></div><body>B</body>"_s
                                                     << u"B"_s;
    // A script element is passed over up to its end tag, which is matched regardless of case and
    // with a blank before the closing >. The </body> inside its string therefore does not end the
    // body.
    QTest::newRow("end tag in a script in the body")
        << u"<body>A<script>s=\"</body>\"</SCRIPT >B</body>"_s << u"A<script>s=\"</body>\"</SCRIPT >B"_s;
    QTest::newRow("end tag in a comment in the body") << u"<body>A<!--</body>-->B</body>"_s
                                                      << u"A<!--</body>-->B"_s;
    // Only the exact tag name counts; <bodyx> is another element.
    QTest::newRow("longer tag names are other tags") << u"<bodyx>no</bodyx><body>B</body>"_s << u"B"_s;
}

void TestPageText::bodySource()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    // The same body must come from the text through BodySource and from its UTF-8 bytes through
    // PageBodyText with no Content-Type.
    QCOMPARE(BodySource(html).toString(), body);
    QCOMPARE(PageBodyText(html.toUtf8()), body);
}

void TestPageText::realPage_bodyStartsRightAfterItsBodyTag_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bodyTag");

    // Each row names a captured page and its body start tag written out byte for byte, including
    // the blank before > in the later page.
    QTest::newRow("2015") << u"baidu-serp-2015-01-a-page9.html"_s << "<body link=\"#0000cc\">"_ba;
    QTest::newRow("2022") << u"baidu-serp-2022-12-wd-worldcup.html"_s << "<body link=\"#0000cc\" >"_ba;
    QTest::newRow("https stub, CRLF") << u"baidu-https-redirect-stub-2018-03.html"_s << "<body>"_ba;
}

void TestPageText::realPage_bodyStartsRightAfterItsBodyTag()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bodyTag);

    const QByteArray bytes = ReadTestData(file);
    // These pages hold their body tags once each, so plain byte search finds
    // the real ones.
    const qsizetype begin = bytes.indexOf(bodyTag);
    // The tag must be found and must not sit at the very start of the file.
    QVERIFY(begin > 0);
    QCOMPARE(bytes.indexOf(bodyTag, begin + 1), -1);
    const qsizetype end = bytes.indexOf("</body>", begin);
    QVERIFY(end > begin);
    // The expected body is the bytes between the end of the start tag and the first </body> after
    // it, decoded as UTF-8.
    const QString expected = QString::fromUtf8(bytes.mid(begin + bodyTag.size(), end - begin - bodyTag.size()));

    QCOMPARE(PageCharset(bytes, "text/html"), "utf-8"_ba);
    const QString body = PageBodyText(bytes, "text/html");
    // Sizes are compared first and the texts through QVERIFY, so a failure reports two lengths
    // instead of printing two whole pages.
    QCOMPARE(body.size(), expected.size());
    QVERIFY(body == expected);
}

void TestPageText::oversizedPage_isCutBeforeDecoding()
{
    // The limit falls inside the three bytes of a "中".
    QByteArray bytes = "<body>" + QByteArray(kMaxPageBytes - 7, 'a') + "\xE4\xB8\xAD" "TAIL</body>";
    // Before 中 come the 6 bytes of <body> and kMaxPageBytes - 7 letters, kMaxPageBytes - 1 bytes
    // in all, so the cut keeps only the first byte of 中. The body is then kMaxPageBytes - 7
    // letters plus one U+FFFD, kMaxPageBytes - 6 characters, and TAIL is never reached.
    const QString body = PageBodyText(bytes);
    QCOMPARE(body.size(), kMaxPageBytes - 6);
    QVERIFY(!body.contains(u"TAIL"_s));
    QCOMPARE(body.back(), QChar(0xFFFD));
    QCOMPARE(body.front(), u'a');
}

QTEST_GUILESS_MAIN(TestPageText)
#include "tst_pagetext.moc"
