/*
 * Tests charset detection and decoding. PageCharset names a page's encoding, PageUtf8 turns its
 * bytes into UTF-8, and BodySource cuts the body out of that text. The tables show the order of
 * precedence: a byte order mark first, then the Content-Type header's charset, then a meta
 * declaration within the first 4 KB, then utf-8 by default. Names of gbk and gb2312 come back as
 * gb18030. Further tests check that invalid bytes become U+FFFD, that a page longer than
 * kMaxPageBytes is cut before decoding, and that a UTF-8 page is returned as a view into the input
 * with nothing converted.
 */
#include "extract/BodySource.h"
#include "extract/Charset.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// "中文" in GBK; the same bytes read as UTF-8 are invalid.
const QByteArray kGbkChinese = QByteArrayLiteral("\xD6\xD0\xCE\xC4");
// U+1F600 as GB18030 writes it: four bytes that GBK itself does not have.
const QByteArray kGb18030Emoji = QByteArrayLiteral("\x94\x39\xFC\x36");

// Wraps head and body markup in a minimal page, so each row supplies only the parts it varies.
QByteArray page(const QByteArray& head, const QByteArray& body)
{
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// What the parsers read of a page: its body source, in UTF-8.
QString bodyText(const QByteArray& bytes, const QByteArray& contentType = {})
{
    // The Utf8Page is kept by name so that the view BodySource returns into its text stays valid
    // until QString::fromUtf8 copies it.
    const Utf8Page text = PageUtf8(bytes, contentType);
    return QString::fromUtf8(BodySource(text.text));
}

} // namespace

class TestCharset : public QObject
{
    Q_OBJECT

private slots:
    void charset_data();
    void charset();
    void invalidBytes_becomeReplacementCharacters_data();
    void invalidBytes_becomeReplacementCharacters();
    void oversizedPage_isCutBeforeDecoding();
    void utf8Page_isReadInPlace_data();
    void utf8Page_isReadInPlace();
};

void TestCharset::charset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("body");

    // Shared by the rows that differ only in how the header or meta names the charset.
    const QByteArray gbkPage = page({}, kGbkChinese);
    QTest::newRow("header utf-8") << page({}, "\xE4\xB8\xAD\xE6\x96\x87")
                                  << "text/html; charset=utf-8"_ba
                                  << "utf-8"_ba << u"中文"_s;
    QTest::newRow("header gbk") << gbkPage << "text/html; charset=GBK"_ba
                                << "gb18030"_ba << u"中文"_s;
    QTest::newRow("header gb2312 quoted") << gbkPage << "text/html;Charset=\"gb2312\""_ba
                                          << "gb18030"_ba << u"中文"_s;
    // These four bytes only decode if a gbk label is read as gb18030, and the expected emoji shows
    // that it is.
    QTest::newRow("header gbk, four-byte sequence")
        << page({}, kGb18030Emoji) << "text/html; charset=gbk"_ba
        << "gb18030"_ba << u"\U0001F600"_s;
    QTest::newRow("header wins over meta")
        << page("<meta charset=\"utf-8\">", kGbkChinese) << "text/html; charset=gbk"_ba
        << "gb18030"_ba << u"中文"_s;
    // An unrecognised header charset is ignored rather than failing, so detection moves on to the
    // meta tag.
    QTest::newRow("unknown header charset falls back to meta")
        << page("<meta charset=gbk>", kGbkChinese) << "text/html; charset=x-no-such"_ba
        << "gb18030"_ba << u"中文"_s;

    QTest::newRow("utf-8 bom") << "\xEF\xBB\xBF" + page({}, "\xE4\xB8\xAD") << QByteArray()
                               << "utf-8"_ba << u"中"_s;
    QTest::newRow("utf-8 bom wins over header")
        << "\xEF\xBB\xBF" + page({}, "\xE4\xB8\xAD") << "text/html; charset=gbk"_ba
        << "utf-8"_ba << u"中"_s;
    // The length 30 is given explicitly because the literal holds NUL bytes: 2 mark bytes, 12 for
    // "<body>", 2 for the character and 14 for "</body>".
    QTest::newRow("utf-16le bom") << QByteArray(
        "\xFF\xFE<\0b\0o\0d\0y\0>\0-\x4E<\0/\0b\0o\0d\0y\0>\0", 30)
                                  << QByteArray() << "utf-16le"_ba << u"中"_s;
    // The length is 20: 2 + 12 + 2 + 2 + 2. The high surrogate with no low surrogate after it
    // becomes a single U+FFFD between 'a' and 'b'.
    QTest::newRow("utf-16le, lone surrogate") << QByteArray("\xFF\xFE<\0b\0o\0d\0y\0>\0a\0\x00\xD8"
                                                            "b\0",
                                                            20)
                                              << QByteArray() << "utf-16le"_ba << u"a\uFFFDb"_s;
    QTest::newRow("utf-16be bom") << QByteArray(
        "\xFE\xFF\0<\0b\0o\0d\0y\0>\x4E\x2D\0<\0/\0b\0o\0d\0y\0>", 30)
                                  << QByteArray() << "utf-16be"_ba << u"中"_s;

    QTest::newRow("meta charset") << page("<meta charset=\"gbk\">", kGbkChinese) << QByteArray()
                                  << "gb18030"_ba << u"中文"_s;
    QTest::newRow("meta charset unquoted, self-closed")
        << page("<META CHARSET=GB2312 />", kGbkChinese) << QByteArray() << "gb18030"_ba
        << u"中文"_s;
    QTest::newRow("meta http-equiv") << page(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">", kGbkChinese)
                                     << QByteArray() << "gb18030"_ba << u"中文"_s;
    QTest::newRow("meta http-equiv, content first, capitals")
        << page("<META CONTENT='text/html;CHARSET=GB2312' HTTP-EQUIV='content-type'>", kGbkChinese)
        << QByteArray() << "gb18030"_ba << u"中文"_s;
    // Without http-equiv the content attribute is not read, so the page falls back to utf-8 and
    // each of the four GBK bytes becomes U+FFFD.
    QTest::newRow("meta content without http-equiv is no declaration")
        << page("<meta name=x content=\"text/html; charset=gbk\">", kGbkChinese) << QByteArray()
        << "utf-8"_ba << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
    QTest::newRow("meta in a comment is no declaration")
        << page("<!-- <meta charset=gbk> -->", "x") << QByteArray() << "utf-8"_ba << u"x"_s;
    QTest::newRow("meta in another tag's value is no declaration")
        << page("<link title=\"<meta charset=gbk>\">", "x") << QByteArray() << "utf-8"_ba << u"x"_s;
    // The 4096 spaces inside the comment push the meta tag past the first 4 KB, so the utf-8
    // default applies.
    QTest::newRow("meta past the first 4 KB is not seen")
        << page("<!--" + QByteArray(4096, ' ') + "--><meta charset=gbk>", "x") << QByteArray()
        << "utf-8"_ba << u"x"_s;
    QTest::newRow("meta, other spellings of gbk")
        << page("<meta charset=\"GB_2312-80\">", kGb18030Emoji) << QByteArray() << "gb18030"_ba
        << u"\U0001F600"_s;
    // A meta tag that names utf-16 is read as utf-8, and the UTF-8 body then decodes normally.
    QTest::newRow("meta utf-16 means utf-8")
        << page("<meta charset=utf-16>", "\xE4\xB8\xAD") << QByteArray() << "utf-8"_ba << u"中"_s;
    QTest::newRow("nothing declared")
        << page({}, "\xE4\xB8\xAD") << QByteArray() << "utf-8"_ba << u"中"_s;
}

void TestCharset::charset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QFETCH(QString, body);

    QCOMPARE(PageCharset(bytes, contentType), charset);
    QCOMPARE(bodyText(bytes, contentType), body);
}

void TestCharset::invalidBytes_becomeReplacementCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    // The literal is split so that "\xFF" cannot swallow the following 'b' as a hex digit. Both
    // bytes of the overlong "\xC0\xAF" become their own U+FFFD.
    QTest::newRow("utf-8, stray bytes") << "a\xFF"
                                           "b\xC0\xAF"
                                           "c"_ba
                                        << QByteArray() << u"a\uFFFDb\uFFFD\uFFFDc"_s;
    QTest::newRow("utf-8, character cut at the end")
        << "ab\xE4"_ba << QByteArray() << u"ab\uFFFD"_s;
    // An encoded surrogate gives three replacement characters, one for each of its bytes.
    QTest::newRow("utf-8, surrogate written out") << "a\xED\xA0\x80"
                                                     "b"_ba
                                                  << QByteArray() << u"a\uFFFD\uFFFD\uFFFDb"_s;
    QTest::newRow("gb18030, stray byte") << "a\xFF"
                                            "b"_ba
                                         << "text/html; charset=gbk"_ba << u"a\uFFFDb"_s;
}

void TestCharset::invalidBytes_becomeReplacementCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);

    QCOMPARE(QString::fromUtf8(PageUtf8(bytes, contentType).text), text);
    // The same bytes are then wrapped in body tags and run through BodySource, to check that the
    // replacements survive body extraction.
    QCOMPARE(bodyText("<body>" + bytes + "</body>", contentType), text);
}

void TestCharset::oversizedPage_isCutBeforeDecoding()
{
    // The limit falls inside the three bytes of a "中".
    QByteArray bytes = "<body>" + QByteArray(kMaxPageBytes - 7, 'a')
                       + "\xE4\xB8\xAD"
                         "TAIL</body>";
    const QString body = bodyText(bytes);
    // "<body>" takes 6 bytes and the a's end at offset kMaxPageBytes - 1, so only the character's
    // first byte is kept. That byte turns into one U+FFFD, so the body is kMaxPageBytes - 7 a's
    // plus one character, and with no end tag left it runs to the cut.
    QCOMPARE(body.size(), kMaxPageBytes - 6);
    QVERIFY(!body.contains(u"TAIL"_s));
    QCOMPARE(body.back(), QChar(0xFFFD));
    QCOMPARE(body.front(), u'a');
}

void TestCharset::utf8Page_isReadInPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("textStart");

    QTest::newRow("no mark") << page({}, "\xE4\xB8\xAD") << qsizetype(0);
    QTest::newRow("mark") << "\xEF\xBB\xBF" + page({}, "x") << qsizetype(3);
    // The decoder takes a second mark behind the first for no text either.
    QTest::newRow("two marks") << "\xEF\xBB\xBF\xEF\xBB\xBF" + page({}, "x") << qsizetype(6);
}

void TestCharset::utf8Page_isReadInPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, textStart);

    // Called without a content type, so the default argument applies and the page is read as
    // UTF-8.
    const Utf8Page text = PageUtf8(bytes);
    // The text points into the input itself, just past any marks, instead of into a converted
    // copy.
    QCOMPARE(text.text.data(), bytes.constData() + textStart);
    QCOMPARE(text.text.size(), bytes.size() - textStart);
    // An empty converted buffer confirms that no decoding copy was made.
    QVERIFY(text.converted.isEmpty());
}

QTEST_GUILESS_MAIN(TestCharset)
#include "tst_charset.moc"
