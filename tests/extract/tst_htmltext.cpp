/*
 * Table-driven checks of DecodeCharacterReferences and PlainText. The rows settle which named and
 * numeric references decode and which text stays exactly as written. They also check that
 * PlainText strips tags before it decodes references and trims blanks at both ends.
 */
#include "extract/HtmlText.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestHtmlText : public QObject
{
    Q_OBJECT

private slots:
    void decodeCharacterReferences_data();
    void decodeCharacterReferences();
    void plainText_data();
    void plainText();
};

void TestHtmlText::decodeCharacterReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");

    // &nbsp; decodes to U+00A0, not to a plain space.
    QTest::newRow("named") << u"&quot;a&quot; &amp; &lt;b&gt; &apos;c&#39;&nbsp;d"_s
                           << u"\"a\" & <b> 'c'\u00A0d"_s;
    QTest::newRow("decimal and hex") << u"&#20013;&#x6587;&#X41;&#0065;"_s << u"中文AA"_s;
    QTest::newRow("beyond the first plane") << u"&#x1F600;"_s << u"\U0001F600"_s;
    // A code point of zero, a surrogate, one above U+10FFFF, or a decimal too large for any
    // integer each decodes to U+FFFD rather than being dropped or left as written.
    QTest::newRow("no character: 0, surrogate, too large")
        << u"&#0;&#xD800;&#x110000;&#99999999999;"_s << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
    // Decoding runs one pass, so &amp;quot; yields the text &quot; and not a quote.
    QTest::newRow("decoded once only") << u"&amp;quot;&amp;#39;"_s << u"&quot;&#39;"_s;
    // A reference needs a known name, or at least one digit, followed directly by a semicolon;
    // anything short of that stays as written.
    QTest::newRow("not references stay") << u"AT&T &unknown; &#; &#x; &#12a; &amp &#39 a&b"_s
                                         << u"AT&T &unknown; &#; &#x; &#12a; &amp &#39 a&b"_s;
    QTest::newRow("a & before a reference") << u"&&amp;"_s << u"&&"_s;
    // The name and the thirteen-digit hex number both run too long before their semicolon, so both
    // stay as written.
    QTest::newRow("a ; too far away")
        << u"&abcdefghijklmnop; &#x0000000000041;"_s << u"&abcdefghijklmnop; &#x0000000000041;"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestHtmlText::decodeCharacterReferences()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeCharacterReferences(text), decoded);
}

void TestHtmlText::plainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("highlighted keyword") << u"<em>hello</em> 是什么意思"_s << u"hello 是什么意思"_s;
    QTest::newRow("tags with attributes, comments")
        << u"<span class=\"x\">a</span><!-- c --><br/>b</p>"_s << u"ab"_s;
    // References are decoded only after the tags are removed, so &lt;em&gt; survives as the
    // literal text <em>.
    QTest::newRow("references after the tags are gone")
        << u"a &lt;em&gt; b &amp; c"_s << u"a <em> b & c"_s;
    QTest::newRow("a lone < is text") << u"1 < 2 <3 <"_s << u"1 < 2 <3 <"_s;
    QTest::newRow("an unclosed tag is text") << u"<b>a</b> <b c <d"_s << u"a <b c <d"_s;
    // Trimming covers tab, CR, LF, the decoded &nbsp; and the ideographic space U+3000.
    QTest::newRow("blanks at both ends") << u" \t\r\n&nbsp;\u3000标题\u3000 \n"_s << u"标题"_s;
}

void TestHtmlText::plainText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(PlainText(html), text);
}

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
