#include "RowPrinter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Reverses the tab form's four escapes.
QString unescapeField(const QString& field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) != QLatin1Char('\\') || i + 1 == field.size()) {
            text += field.at(i);
            continue;
        }
        const QChar next = field.at(++i);
        text += next == QLatin1Char('t')   ? QChar(u'\t')
                : next == QLatin1Char('n') ? QChar(u'\n')
                : next == QLatin1Char('r') ? QChar(u'\r')
                                           : next;
    }
    return text;
}

} // namespace

class TestRowPrinter : public QObject
{
    Q_OBJECT

private slots:
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
};

void TestRowPrinter::fieldsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain chinese") << u"流浪地球 <b>1080p</b>"_s;
    QTest::newRow("tab newline return") << u"a\tb\nc\r\nd"_s;
    QTest::newRow("backslashes") << u"\\t is not a tab \\\\ \\"_s;
    QTest::newRow("quotes") << u"\"q\" 'q'"_s;
    QTest::newRow("control characters") << u"\x01\x08\x0c\x1f\x7f"_s;
    QTest::newRow("line and paragraph separators") << u"\u2028\u2029"_s;
    QTest::newRow("replacement character and astral") << u"\uFFFD\U0001F600"_s;
}

void TestRowPrinter::fieldsRoundTrip()
{
    QFETCH(QString, text);

    // Tab form: one line, one field, the same text back.
    const QString field = EscapeField(text);
    QVERIFY(!field.contains(QLatin1Char('\t')));
    QVERIFY(!field.contains(QLatin1Char('\n')));
    QVERIFY(!field.contains(QLatin1Char('\r')));
    QCOMPARE(unescapeField(field), text);

    // JSON form: a valid string literal that reads back as the text.
    const QByteArray json = (u"["_s + JsonString(text) + u"]"_s).toUtf8();
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(json, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.at(0).toString(), text);
}

QTEST_GUILESS_MAIN(TestRowPrinter)
#include "tst_rowprinter.moc"
