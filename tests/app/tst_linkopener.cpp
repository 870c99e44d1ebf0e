/*
 * Checks which link texts OpenableLinkUrl turns into a URL to open, and in what form, through a
 * table of rows, each pairing a raw link text with the fully encoded URL expected. Only http,
 * https and magnet links come out. Their scheme is lowercased, blanks and control characters at
 * either end are dropped, and inner spaces and non-ASCII text are percent-encoded. Every other
 * text yields a URL whose encoded form is empty: a local file, a script, ftp, a desktop-entry
 * scheme, a text without a scheme, or a link behind an ideographic space.
 */
#include "LinkOpener.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestLinkOpener : public QObject
{
    Q_OBJECT

private slots:
    void openableLinkUrl_data();
    void openableLinkUrl();
};

void TestLinkOpener::openableLinkUrl_data()
{
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<QString>("opened"); // empty: nothing is opened

    QTest::newRow("search engine link") << u"http://www.baidu.com/link?url=AbC-12_x"_s
                                        << u"http://www.baidu.com/link?url=AbC-12_x"_s;
    QTest::newRow("https") << u"https://pan.baidu.com/s/1abc"_s
                           << u"https://pan.baidu.com/s/1abc"_s;
    QTest::newRow("scheme in capitals") << u"HTTP://example.com/"_s << u"http://example.com/"_s;
    QTest::newRow("magnet") << u"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"_s
                            << u"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"_s;
    // Only the scheme is lowercased; the rest of the text keeps its capitals.
    QTest::newRow("magnet in capitals")
        << u"MAGNET:?XT=URN:BTIH:ABCDEF"_s << u"magnet:?XT=URN:BTIH:ABCDEF"_s;
    // The trailing \x01 shows that C0 control characters are cut off along with the ASCII blanks.
    QTest::newRow("blanks and control characters trimmed")
        << u" \t\r\n http://a.example/x \x01\n"_s << u"http://a.example/x"_s;
    QTest::newRow("inner space kept, encoded")
        << u"http://a.example/a b"_s << u"http://a.example/a%20b"_s;
    QTest::newRow("chinese path encoded")
        << u"http://a.example/电影"_s << u"http://a.example/%E7%94%B5%E5%BD%B1"_s;
    // U+3000 is a space to QChar::isSpace, so plain QString::trimmed would drop it; the link
    // opener must not. The text is then refused, because it no longer starts with a scheme.
    QTest::newRow("ideographic space is not trimmed") << u"\u3000http://a.example/"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << u" \t \r\n"_s << QString();
    QTest::newRow("local file") << u"file:///etc/passwd"_s << QString();
    QTest::newRow("plain path") << u"/usr/bin/xterm"_s << QString();
    QTest::newRow("windows program") << u"C:\\Windows\\system32\\calc.exe"_s << QString();
    QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
    QTest::newRow("ftp") << u"ftp://a.example/f"_s << QString();
    QTest::newRow("desktop entry scheme") << u"applications:xterm.desktop"_s << QString();
    QTest::newRow("no scheme") << u"www.baidu.com/link?url=x"_s << QString();
}

void TestLinkOpener::openableLinkUrl()
{
    QFETCH(QString, linkText);
    QFETCH(QString, opened);
    // A refused text must give a URL that encodes to an empty string, which is what the empty
    // expectation compares against.
    const QUrl url = OpenableLinkUrl(linkText);
    QCOMPARE(url.toString(QUrl::FullyEncoded), opened);
}

// No widgets are needed, so the test runs under a core application without a GUI.
QTEST_GUILESS_MAIN(TestLinkOpener)
#include "tst_linkopener.moc"
