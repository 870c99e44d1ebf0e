#include "RowPrinter.h"

#include "results/ResultsModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Reverses the tab form's escapes, as a script reading it would.
QString unescapeField(const QString& field)
{
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) != QLatin1Char('\\') || i + 1 == field.size()) {
            text += field.at(i);
            continue;
        }
        const QChar next = field.at(++i);
        if (next == QLatin1Char('x') && i + 2 < field.size()) {
            text += QChar(field.mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
            continue;
        }
        text += next == QLatin1Char('t')   ? QChar(u'\t')
                : next == QLatin1Char('n') ? QChar(u'\n')
                : next == QLatin1Char('r') ? QChar(u'\r')
                                           : next;
    }
    return text;
}

// What a terminal may take as a command.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
}

QString printed(const SearchResults& results, double elapsedSeconds, RowFormat format)
{
    QString text;
    QTextStream out(&text);
    PrintRows(out, results, elapsedSeconds, format);
    out.flush();
    return text;
}

} // namespace

class TestRowPrinter : public QObject
{
    Q_OBJECT

private slots:
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void everyControlCharacterIsEscaped();
    void textAndJsonHoldTheSameRows_data();
    void textAndJsonHoldTheSameRows();
};

void TestRowPrinter::fieldsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field"); // the tab form, as --help documents it
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain chinese") << u"流浪地球 <b>1080p</b>"_s << u"流浪地球 <b>1080p</b>"_s;
    QTest::newRow("tab newline return") << u"a\tb\nc\r\nd"_s << u"a\\tb\\nc\\r\\nd"_s;
    QTest::newRow("backslashes") << u"\\t is not a tab \\\\ \\"_s
                                 << u"\\\\t is not a tab \\\\\\\\ \\\\"_s;
    QTest::newRow("backslash before x") << u"\\x1b"_s << u"\\\\x1b"_s;
    QTest::newRow("quotes") << u"\"q\" 'q'"_s << u"\"q\" 'q'"_s;
    QTest::newRow("terminal escape sequence") << u"a\x1b[2Jb"_s << u"a\\x1b[2Jb"_s;
    QTest::newRow("C0 controls") << u"\x01\x07\x08\x0b\x0c\x1f"_s
                                 << u"\\x01\\x07\\x08\\x0b\\x0c\\x1f"_s;
    QTest::newRow("nul") << QString(QChar(u'\0')) << u"\\x00"_s;
    QTest::newRow("delete") << u"a\x7f"_s << u"a\\x7f"_s;
    QTest::newRow("C1 controls: CSI, OSC, NEL")
        << u"\u009b31m\u009d0;t\u0085"_s << u"\\x9b31m\\x9d0;t\\x85"_s;
    QTest::newRow("just past the controls") << u"\u00a0\u00ff"_s << u"\u00a0\u00ff"_s;
    QTest::newRow("line and paragraph separators") << u"\u2028\u2029"_s << u"\u2028\u2029"_s;
    QTest::newRow("replacement character and astral")
        << u"\uFFFD\U0001F600"_s << u"\uFFFD\U0001F600"_s;
}

void TestRowPrinter::fieldsRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, field);

    // Tab form: the documented escapes, one field, the same text back.
    QCOMPARE(EscapeField(text), field);
    QCOMPARE(unescapeField(field), text);

    // JSON form: a valid string literal that reads back as the text.
    const QByteArray json = (u"["_s + JsonString(text) + u"]"_s).toUtf8();
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(json, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.at(0).toString(), text);
}

void TestRowPrinter::everyControlCharacterIsEscaped()
{
    // Each character of the basic plane between two letters: no control
    // gets through, and everything else but the backslash stays as it is.
    for (char32_t code = 0; code <= 0xffff; ++code) {
        if (code >= 0xd800 && code <= 0xdfff)
            continue; // no character on its own
        const QChar c{char16_t(code)};
        const QString text = u"a"_s + c + u"b"_s;
        const QString field = EscapeField(text);
        QVERIFY2(std::none_of(field.cbegin(), field.cend(), isControl),
                 qPrintable(u"U+%1"_s.arg(uint(code), 4, 16, QLatin1Char('0'))));
        if (!isControl(c) && c != QLatin1Char('\\'))
            QCOMPARE(field, text);
        QCOMPARE(unescapeField(field), text);
    }
}

void TestRowPrinter::textAndJsonHoldTheSameRows_data()
{
    QTest::addColumn<SearchResults>("results");
    QTest::addColumn<double>("elapsedSeconds");

    QTest::newRow("no rows") << SearchResults() << 0.0;
    QTest::newRow("linked and unlinked rows")
        << SearchResults{{u"一"_s, u"http://a/1"_s},
                         {u"二"_s, QString()},
                         {u"三"_s, u"magnet:?xt=urn:btih:ABC"_s}}
        << 0.0125;
    QTest::newRow("fields with tabs, controls and quotes")
        << SearchResults{{u"t\tn\nr\r\x1b[0m \"q\" \\"_s, u"http://a/?q=\u009b"_s},
                         {QString(), QString()}}
        << 1.5;
}

void TestRowPrinter::textAndJsonHoldTheSameRows()
{
    QFETCH(SearchResults, results);
    QFETCH(double, elapsedSeconds);

    const QString text = printed(results, elapsedSeconds, RowFormat::Text);
    QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString()); // every row ends its line
    QCOMPARE(lines.size(), results.size());

    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(printed(results, elapsedSeconds, RowFormat::Json).toUtf8(), &error)
            .object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value(u"count").toInteger(-1), results.size());
    QCOMPARE(json.value(u"found_count").toInteger(-1), results.size());
    QCOMPARE(json.value(u"found").toString(), FoundCountText(results.size()));
    QCOMPARE(json.value(u"elapsed").toString(), ElapsedText(elapsedSeconds));
    QVERIFY(json.value(u"elapsed_ms").isDouble());
    QVERIFY(qAbs(json.value(u"elapsed_ms").toDouble() - elapsedSeconds * 1000) < 0.001);
    const QJsonArray rows = json.value(u"rows").toArray();
    QCOMPARE(rows.size(), results.size());

    for (qsizetype i = 0; i < results.size(); ++i) {
        const SearchResult& result = results.at(i);
        const QString number = result.link.isEmpty() ? QString() : QString::number(i + 1);
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(0), number);
        QCOMPARE(unescapeField(fields.at(1)), result.title);
        QCOMPARE(unescapeField(fields.at(2)), result.link);
        QVERIFY(std::none_of(lines.at(i).cbegin(), lines.at(i).cend(),
                             [](QChar c) { return isControl(c) && c != QLatin1Char('\t'); }));

        const QJsonObject row = rows.at(i).toObject();
        QCOMPARE(row.value(u"row").toInteger(), i + 1);
        QCOMPARE(row.value(u"number").toString(), number);
        QCOMPARE(row.value(u"title").toString(), result.title);
        QCOMPARE(row.value(u"link").toString(), result.link);
    }
}

QTEST_GUILESS_MAIN(TestRowPrinter)
#include "tst_rowprinter.moc"
