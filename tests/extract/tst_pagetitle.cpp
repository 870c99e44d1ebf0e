/*
 * Checks Utf8PageTitle on pages that PageUtf8 has first decoded by the same charset rules as the
 * page text. The first title element gives the title, with its tags stripped, references decoded
 * and blanks trimmed. A page without a closed title element gives a null string. Captured pages
 * sit beside small built ones that declare their set in a meta tag or in the header.
 */
#include "TestData.h"
#include "extract/Charset.h"
#include "extract/PageTitle.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

using sarnivo::test::ReadTestData;

namespace {

QByteArray gb18030(const QString& text)
{
    // Encodes test text as GB18030 bytes, so a row's page only decodes correctly when the declared
    // set is honoured.
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

} // namespace

class TestPageTitle : public QObject
{
    Q_OBJECT

private slots:
    void pageTitle_data();
    void pageTitle();
};

void TestPageTitle::pageTitle_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("title");

    QTest::newRow("the engine's check page")
        << ReadTestData("baidu-security-verify-2020-06.html") << QByteArray() << u"百度安全验证"_s;
    QTest::newRow("a results page") << ReadTestData("baidu-serp-2022-12-wd-worldcup.html")
                                    << QByteArray() << u"荷兰阿根廷场上爆发冲突_百度搜索"_s;
    QTest::newRow("no title") << ReadTestData("baidu-https-redirect-stub-2018-03.html")
                              << QByteArray() << QString();
    // Tag names match regardless of case and may carry attributes. The inner b tags vanish, &amp;
    // and &#x4e2d; are decoded, and the CRLF and blanks at both ends are trimmed.
    QTest::newRow("capitals, attributes, references, blanks")
        << "<HTML><TITLE lang=zh>\r\n  a &amp; <b>b</b>&#x4e2d; </Title>"_ba << QByteArray()
        << u"a & b中"_s;
    QTest::newRow("the page's own character set")
        << "<meta charset=\"gbk\"><title>"_ba + gb18030(u"百度安全验证"_s) + "</title>"_ba
        << QByteArray() << u"百度安全验证"_s;
    QTest::newRow("the header's character set")
        << "<title>"_ba + gb18030(u"百度安全验证"_s) + "</title>"_ba
        << "text/html; charset=GB2312"_ba << u"百度安全验证"_s;
    // Names that merely begin with title are other elements, so this page has no title.
    QTest::newRow("other tags that begin alike")
        << "<titles>x</titles><title-x>y</title-x>"_ba << QByteArray() << QString();
    // A title that is never closed gives no title, rather than the rest of the page.
    QTest::newRow("never closed") << "<title>百度安全验证"_ba << QByteArray() << QString();
    QTest::newRow("the first title counts")
        << "<title>a</title><svg><title>b</title></svg>"_ba << QByteArray() << u"a"_s;
}

void TestPageTitle::pageTitle()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, title);
    // From the page as the rules read it, decoded once.
    const Utf8Page utf8 = PageUtf8(page, contentType);
    QCOMPARE(Utf8PageTitle(utf8.text), title);
}

QTEST_GUILESS_MAIN(TestPageTitle)
#include "tst_pagetitle.moc"
