/*
 * Tests that BodySource returns the part of an HTML page between the body's start and end tags, as
 * a view into the bytes it is given. The first table drives one check per small page. It covers
 * tag case, attributes with a quoted '>', missing tags, and body tags hidden in comments, scripts,
 * titles and attribute values. The second table checks saved real pages: PageCharset must report
 * utf-8, and BodySource over PageUtf8's text must equal the bytes between the page's single body
 * tag and the first "</body>" after it.
 */
#include "TestData.h"
#include "extract/BodySource.h"
#include "extract/Charset.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadTestData;

class TestBodySource : public QObject
{
    Q_OBJECT

private slots:
    void bodySource_data();
    void bodySource();
    void realPage_bodyStartsRightAfterItsBodyTag_data();
    void realPage_bodyStartsRightAfterItsBodyTag();
};

void TestBodySource::bodySource_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("body");

    QTest::newRow("plain") << u"<html><head></head><body class=\"x\">B</body></html>"_s << u"B"_s;
    QTest::newRow("capitals") << u"<HTML><BODY BGCOLOR=white>B</BODY></HTML>"_s << u"B"_s;
    QTest::newRow("mixed case, spaces in the tags")
        << u"<Body\n link='#00c' >B</bODY >"_s << u"B"_s;
    QTest::newRow("markup and quoting kept")
        << u"<body><a href='x' data-tools='{\"title\":\"t\"}' HREF = \"y\">T</a>\r\n</body>"_s
        << u"<a href='x' data-tools='{\"title\":\"t\"}' HREF = \"y\">T</a>\r\n"_s;
    QTest::newRow("> inside a quoted attribute")
        << u"<body onload=\"a>b\" x='>'>B</body>"_s << u"B"_s;
    QTest::newRow("self-closed start tag") << u"<body/>B</body>"_s << u"B"_s;
    // With no body start tag the body begins right after </head>, so the newline that follows it
    // is part of the result.
    QTest::newRow("no body start tag: after </head>")
        << u"<head><title>t</title></head>\n<p>B</p>"_s << u"\n<p>B</p>"_s;
    // With neither a body start tag nor a head, the body runs from the page's start up to the
    // first end tag, so the "x" after it is dropped.
    QTest::newRow("no body start tag, no head: everything")
        << u"<p>B</p></body>x"_s << u"<p>B</p>"_s;
    QTest::newRow("no end tag: to the end") << u"<body><p>B"_s << u"<p>B"_s;
    QTest::newRow("nothing after the end tag")
        << u"<body>B</body><script>x()</script></html>"_s << u"B"_s;
    // A null QString gives an empty QByteArray, and the expected body is empty too.
    QTest::newRow("empty") << QString() << QString();

    // A browser does not take these for the body's tags, so neither do we:
    // a page's head scripts and comments would otherwise cut its results.
    QTest::newRow("start tag in a comment") << u"<!-- <body>old --><body>B</body>"_s << u"B"_s;
    QTest::newRow("start tag in a head script")
        << u"<script>document.write('<body>x</body>')</script></head><body>B</body>"_s << u"B"_s;
    QTest::newRow("start tag in a title") << u"<title><body></title><body>B</body>"_s << u"B"_s;
    QTest::newRow("start tag in an attribute value")
        << u"<div title=\"<body>\"></div><body>B</body>"_s << u"B"_s;
    QTest::newRow("end tag in a script in the body")
        << u"<body>A<script>s=\"</body>\"</SCRIPT >B</body>"_s
        << u"A<script>s=\"</body>\"</SCRIPT >B"_s;
    QTest::newRow("end tag in a comment in the body")
        << u"<body>A<!--</body>-->B</body>"_s << u"A<!--</body>-->B"_s;
    QTest::newRow("longer tag names are other tags")
        << u"<bodyx>no</bodyx><body>B</body>"_s << u"B"_s;
}

void TestBodySource::bodySource()
{
    QFETCH(QString, html);
    QFETCH(QString, body);
    const QByteArray utf8 = html.toUtf8();
    // The view is taken over the named utf8 array rather than a temporary, so it stays valid for
    // the pointer checks below.
    const QByteArrayView source = BodySource(utf8);
    QCOMPARE(QString::fromUtf8(source), body);
    // A view into the page, not a copy.
    QVERIFY(source.isEmpty()
            || (source.data() >= utf8.constData()
                && source.data() + source.size() <= utf8.constData() + utf8.size()));
}

void TestBodySource::realPage_bodyStartsRightAfterItsBodyTag_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bodyTag");

    QTest::newRow("2015") << u"baidu-serp-2015-01-a-page9.html"_s << "<body link=\"#0000cc\">"_ba;
    QTest::newRow("2022") << u"baidu-serp-2022-12-wd-worldcup.html"_s
                          << "<body link=\"#0000cc\" >"_ba;
    QTest::newRow("https stub, CRLF") << u"baidu-https-redirect-stub-2018-03.html"_s << "<body>"_ba;
}

void TestBodySource::realPage_bodyStartsRightAfterItsBodyTag()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bodyTag);

    const QByteArray bytes = ReadTestData(file);
    // These pages hold their body tags once each, so plain byte search finds
    // the real ones.
    const qsizetype begin = bytes.indexOf(bodyTag);
    // Requiring begin > 0 rejects both a missing tag (-1) and a tag at the very first byte.
    QVERIFY(begin > 0);
    // A second search from begin + 1 must find nothing, which proves the tag occurs once.
    QCOMPARE(bytes.indexOf(bodyTag, begin + 1), -1);
    const qsizetype end = bytes.indexOf("</body>", begin);
    QVERIFY(end > begin);
    // Expected text is the bytes after the tag up to the end tag. For example, a 21-byte tag at
    // 100 with "</body>" at 500 gives mid(121, 379).
    const QString expected =
        QString::fromUtf8(bytes.mid(begin + bodyTag.size(), end - begin - bodyTag.size()));

    // The expected text was decoded straight from the raw bytes, which only matches if the page
    // really is UTF-8.
    QCOMPARE(PageCharset(bytes, "text/html"), "utf-8"_ba);
    const QString body = QString::fromUtf8(BodySource(PageUtf8(bytes, "text/html").text));
    // Comparing sizes with QCOMPARE reports two numbers on a mismatch, before the full strings are
    // compared.
    QCOMPARE(body.size(), expected.size());
    QVERIFY(body == expected);
}

QTEST_GUILESS_MAIN(TestBodySource)
#include "tst_bodysource.moc"
