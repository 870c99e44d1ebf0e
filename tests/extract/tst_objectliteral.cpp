/*
 * Checks ReadDataToolsObject, which reads a data-tools value either as strict JSON or as an object
 * literal with bare or single-quoted keys and single- or double-quoted strings. It returns the
 * fields as a map, or nothing when the value is not recognised. Recognised rows compare the title
 * and url entries, and rejected rows only check that no map comes back.
 */
#include "extract/ObjectLiteral.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestObjectLiteral : public QObject
{
    Q_OBJECT

private slots:
    void readObject_data();
    void readObject();
};

void TestObjectLiteral::readObject_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");

    QTest::newRow("JSON") << u"{\"title\":\"a\",\"url\":\"http://x/\"}"_s << true << u"a"_s
                          << u"http://x/"_s;
    QTest::newRow("JSON escapes")
        << u"{\"title\":\"\\u4e2d \\\"q\\\" \\/ \\\\\",\"url\":\"http:\\/\\/x\\/\"}"_s << true
        << u"中 \"q\" / \\"_s << u"http://x/"_s;
    // Numbers, nested objects and arrays are skipped, and the keys may come in any order.
    QTest::newRow("JSON with other fields")
        << u"{\"n\":1,\"o\":{\"p\":[1]},\"url\":\"u\",\"title\":\"t\"}"_s << true << u"t"_s
        << u"u"_s;
    QTest::newRow("keys without quotes, single-quoted values")
        << u"{title:'hello - 百度翻译',url:'http://fanyi.baidu.com/#en/zh/hello'}"_s << true
        << u"hello - 百度翻译"_s << u"http://fanyi.baidu.com/#en/zh/hello"_s;
    QTest::newRow("single-quoted keys, double-quoted values across lines")
        << u"{'title': \"荷兰 'x'\",\n            'url': \"http://a/\"}"_s << true << u"荷兰 'x'"_s
        << u"http://a/"_s;
    // Blanks around the colon, an escaped single quote, a trailing comma, and bare number, boolean
    // and null values are all accepted.
    QTest::newRow("escaped quote in a single-quoted value, trailing comma")
        << u"{ title : 'it\\'s' , url:'u', n: -1.5, b: true, z: null, }"_s << true << u"it's"_s
        << u"u"_s;
    // A raw line break, or a tab in the next row, inside a string rejects the whole object, not
    // only that field.
    QTest::newRow("a line break inside a text")
        << u"{\"title\":\"a\nb\",\"url\":\"u\"}"_s << false << QString() << QString();
    QTest::newRow("a tab inside a single-quoted text")
        << u"{title:'a\tb',url:'u'}"_s << false << QString() << QString();
    QTest::newRow("unterminated") << u"{title:'a',url:'u'"_s << false << QString() << QString();
    QTest::newRow("not an object") << u"[\"title\",\"url\"]"_s << false << QString() << QString();
    // Anything after the closing brace rejects the value.
    QTest::newRow("text after the object")
        << u"{title:'a',url:'u'} x"_s << false << QString() << QString();
    QTest::newRow("unquoted text value")
        << u"{title:a,url:'u'}"_s << false << QString() << QString();
    QTest::newRow("bad escape") << u"{title:'\\u12',url:'u'}"_s << false << QString() << QString();
}

void TestObjectLiteral::readObject()
{
    QFETCH(QString, value);
    QFETCH(bool, recognised);
    QFETCH(QString, title);
    QFETCH(QString, url);

    const auto fields = ReadDataToolsObject(value);
    QCOMPARE(fields.has_value(), recognised);
    if (recognised) {
        // The lookups only run when the map exists, since dereferencing an empty std::optional is
        // undefined behaviour.
        QCOMPARE(fields->value(u"title"_s), title);
        QCOMPARE(fields->value(u"url"_s), url);
    }
}

QTEST_GUILESS_MAIN(TestObjectLiteral)
#include "tst_objectliteral.moc"
