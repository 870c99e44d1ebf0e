/*
 * Tests the command-line row printer: how one field is escaped in the tab form, its JSON string
 * form, and whole PrintRows outputs in text, JSON and CSV. A local unescapeField undoes the tab
 * escapes, so each case can check that a field reads back as its text. isControl marks what must
 * never reach a terminal raw. The helper printed turns a list of PrintedRow into SearchResults
 * plus a parallel list of share words and captures the PrintRows output in a string. One table of
 * rows can then be printed in every format and the outputs compared with each other.
 */
#include "CsvReader.h"
#include "RowPrinter.h"

#include "results/ResultsExport.h"
#include "results/ResultsModel.h"

#include <QBuffer>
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
    // Scans left to right. A backslash consumes the character after it, so a doubled backslash
    // yields one backslash and the second one cannot start another escape.
    QString text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (field.at(i) != QLatin1Char('\\') || i + 1 == field.size()) {
            text += field.at(i);
            continue;
        }
        const QChar next = field.at(++i);
        // \x takes exactly two hex digits, so two characters must follow the x. "\x1b" gives
        // U+001B and moves i past "1b"; with fewer characters left, the x falls to the branch
        // below and is taken literally.
        if (next == QLatin1Char('x') && i + 2 < field.size()) {
            text += QChar(field.mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
            continue;
        }
        // t, n and r map to their controls; any other character, a second backslash included,
        // stands for itself.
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
    // Covers C0 (tab, newline and carriage return included), DEL and the C1 range U+0080 to
    // U+009F; U+00A0 is the first character past them.
    return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
}

// A row as the tool prints it: a result and its share state word.
struct PrintedRow
{
    // title, link and target fill one search result in that order; share is the state word printed
    // beside it, empty for a row without one.
    QString title;
    QString link;
    QString target;
    QString share;
};

using PrintedRows = QList<PrintedRow>;

// Takes options by value, so setting its format here leaves the caller's options untouched; shares
// holds one entry per result, in the same order.
QString printed(const PrintedRows& rows, PrintOptions options, RowFormat format)
{
    SearchResults results;
    QStringList shares;
    for (const PrintedRow& row : rows) {
        results.append({row.title, row.link, row.target});
        shares.append(row.share);
    }
    QString text;
    QTextStream out(&text);
    options.format = format;
    PrintRows(out, results, options, shares);
    // The stream writes into text; flushing before the return keeps buffered output from being
    // lost.
    out.flush();
    return text;
}

} // namespace

// Lets PrintedRows serve as a column type in QTest data tables.
Q_DECLARE_METATYPE(PrintedRows)

class TestRowPrinter : public QObject
{
    Q_OBJECT

private slots:
    void fieldsRoundTrip_data();
    void fieldsRoundTrip();
    void everyControlCharacterIsEscaped();
    void deviceRefusingTheRows_failsTheStream();
    void textAndJsonHoldTheSameRows_data();
    void textAndJsonHoldTheSameRows();
    void csvOnATerminal_writesItsControlsEscaped_data();
    void csvOnATerminal_writesItsControlsEscaped();
};

void TestRowPrinter::fieldsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field"); // the tab form, as --help documents it
    // An empty text escapes to an empty field.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain chinese") << u"流浪地球 <b>1080p</b>"_s << u"流浪地球 <b>1080p</b>"_s;
    QTest::newRow("tab newline return") << u"a\tb\nc\r\nd"_s << u"a\\tb\\nc\\r\\nd"_s;
    // Each backslash doubles, so text that already looks like an escape, "\t" here, reads back as
    // a backslash and a t, not as a tab.
    QTest::newRow("backslashes") << u"\\t is not a tab \\\\ \\"_s
                                 << u"\\\\t is not a tab \\\\\\\\ \\\\"_s;
    // Likewise "\x1b" as plain text becomes "\\x1b", which unescapeField reads as a backslash
    // followed by "x1b", not as ESC.
    QTest::newRow("backslash before x") << u"\\x1b"_s << u"\\\\x1b"_s;
    // Quotes need no escape in the tab form.
    QTest::newRow("quotes") << u"\"q\" 'q'"_s << u"\"q\" 'q'"_s;
    QTest::newRow("terminal escape sequence") << u"a\x1b[2Jb"_s << u"a\\x1b[2Jb"_s;
    // Controls without a named escape take \x and two lowercase hex digits.
    QTest::newRow("C0 controls") << u"\x01\x07\x08\x0b\x0c\x1f"_s
                                 << u"\\x01\\x07\\x08\\x0b\\x0c\\x1f"_s;
    QTest::newRow("nul") << QString(QChar(u'\0')) << u"\\x00"_s;
    QTest::newRow("delete") << u"a\x7f"_s << u"a\\x7f"_s;
    QTest::newRow("C1 controls: CSI, OSC, NEL")
        << u"\u009b31m\u009d0;t\u0085"_s << u"\\x9b31m\\x9d0;t\\x85"_s;
    // Characters outside the control ranges pass unchanged, even invisible or unusual ones and a
    // surrogate pair.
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
    // The reverse direction shows the escaping loses nothing.
    QCOMPARE(unescapeField(field), text);

    // JSON form: a valid string literal that reads back as the text.
    const QByteArray json = (u"["_s + JsonString(text) + u"]"_s).toUtf8();
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(json, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.at(0).toString(), text);

    // A row printed to a device (the tool's standard output) holds the same
    // field, also when the text stands further into a longer title.
    const QString lead = u"0123456789"_s;
    // The first row has a link and so gets the number 1. The second has none, so its number column
    // stays empty, which the expected bytes show as a leading tab.
    const SearchResults rows{{text, u"http://x/"_s}, {lead + text + lead, QString()}};
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // PrintRows writes through a QTextStream on a real QIODevice here, as it does for standard
    // output, and the bytes are compared as UTF-8.
    QTextStream out(&device);
    PrintRows(out, rows, PrintOptions{});
    out.flush();
    // Status Ok shows that every write reached the buffer.
    QCOMPARE(out.status(), QTextStream::Ok);
    QCOMPARE(device.data(),
             (u"1\t"_s + field + u"\thttp://x/\n\t"_s + lead + field + lead + u"\t\n"_s).toUtf8());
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
        // The failure message names the code point as U+ and four hex digits.
        QVERIFY2(std::none_of(field.cbegin(), field.cend(), isControl),
                 qPrintable(u"U+%1"_s.arg(uint(code), 4, 16, QLatin1Char('0'))));
        // Only controls and the backslash may change; everything else must come through untouched.
        if (!isControl(c) && c != QLatin1Char('\\'))
            QCOMPARE(field, text);
        QCOMPARE(unescapeField(field), text);
    }

    // Printed to a device, at each place of a longer title, the same fields.
    SearchResults rows;
    QString expected;
    for (char32_t code = 0; code <= 0xffff; ++code) {
        if (code >= 0xd800 && code <= 0xdfff)
            continue;
        const QString title =
            u"0123456789abcdef"_s.left(code % 16) + QChar(char16_t(code)) + u"0123456789"_s;
        rows.append({title, QString()});
        // No row has a link, so each line starts with an empty number column. The expected text
        // uses EscapeField itself, so this checks that PrintRows escapes as EscapeField does at
        // each offset.
        expected += u"\t"_s + EscapeField(title) + u"\t\n"_s;
    }
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QTextStream out(&device);
    PrintRows(out, rows, PrintOptions{});
    out.flush();
    // All 63,488 rows are compared in one go.
    QCOMPARE(device.data(), expected.toUtf8());
}

void TestRowPrinter::textAndJsonHoldTheSameRows_data()
{
    QTest::addColumn<PrintedRows>("rows");
    // elapsedSeconds, engine and shares fill PrintOptions; each case is printed as text, JSON and
    // CSV from the same options.
    QTest::addColumn<double>("elapsedSeconds");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("shares");

    // With no rows, the text output is empty and the JSON still holds counts of zero.
    QTest::newRow("no rows") << PrintedRows() << 0.0 << QString() << false;
    QTest::newRow("linked and unlinked rows")
        << PrintedRows{{u"一"_s, u"http://a/1"_s, {}, {}},
                       {u"二"_s, QString(), {}, {}},
                       {u"三"_s, u"magnet:?xt=urn:btih:ABC"_s, {}, {}}}
        << 0.0125 << QString() << false;
    QTest::newRow("fields with tabs, controls and quotes") << PrintedRows{
        {u"t\tn\nr\r\x1b[0m \"q\" \\"_s, u"http://a/?q=\u009b"_s, u"http://b/\"\t"_s, {}},
        {QString(), QString(), {}, {}}} << 1.5 << u"bing"_s << false;
    // A row's values are one array taken apart at its commas: an escaped
    // quote must not end a string early and let its comma split it.
    QTest::newRow("escaped quotes before commas")
        << PrintedRows{{u"\",\\\",a\\\\\","_s, u"http://a/?q=\",1"_s, u"\\\",\\"_s, {}}} << 0.25
        << u"bing"_s << false;
    // Rows c and d carry no state, so their share column is empty; d also has no link and so no
    // number.
    QTest::newRow("share states, one of a row without link")
        << PrintedRows{{u"a"_s, u"https://pan.baidu.com/s/1a"_s, {}, u"needs_code"_s},
                       {u"b"_s, u"http://b/"_s, u"https://pan.baidu.com/s/1b"_s, u"dead"_s},
                       {u"c"_s, u"http://c/"_s, {}, {}},
                       {u"d"_s, QString(), {}, {}}}
        << 0.5 << u"baidu"_s << true;
}

void TestRowPrinter::textAndJsonHoldTheSameRows()
{
    QFETCH(PrintedRows, rows);
    QFETCH(double, elapsedSeconds);
    QFETCH(QString, engine);
    QFETCH(bool, shares);

    PrintOptions options;
    options.elapsedSeconds = elapsedSeconds;
    options.engine = engine;
    options.shares = shares;

    const QString text = printed(rows, options, RowFormat::Text);
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting on newline leaves one empty piece after the last row's newline; with no rows, the
    // whole text is that one empty piece.
    QCOMPARE(lines.takeLast(), QString()); // every row ends its line
    QCOMPARE(lines.size(), rows.size());

    QJsonParseError error;
    const QString jsonText = printed(rows, options, RowFormat::Json);
    const QJsonObject json = QJsonDocument::fromJson(jsonText.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // count and found_count are both the number of rows printed.
    QCOMPARE(json.value(u"count").toInteger(-1), rows.size());
    QCOMPARE(json.value(u"found_count").toInteger(-1), rows.size());
    QCOMPARE(json.value(u"found").toString(), FoundCountText(rows.size()));
    QCOMPARE(json.value(u"elapsed").toString(), ElapsedText(elapsedSeconds));
    QVERIFY(json.value(u"elapsed_ms").isDouble());
    QVERIFY(qAbs(json.value(u"elapsed_ms").toDouble() - elapsedSeconds * 1000) < 0.001);
    // The engine key is present only when an engine is named; value() of an absent key reads back
    // as the empty string.
    QCOMPARE(json.contains(u"engine"), !engine.isEmpty());
    QCOMPARE(json.value(u"engine").toString(), engine);
    const QJsonArray jsonRows = json.value(u"rows").toArray();
    QCOMPARE(jsonRows.size(), rows.size());

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PrintedRow& row = rows.at(i);
        // Only linked rows carry a number, their 1-based place; the JSON row field counts every
        // row.
        const QString number = row.link.isEmpty() ? QString() : QString::number(i + 1);
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        // The tab form has the number, title, link and, with shares, the state word; the target is
        // not in it.
        QCOMPARE(fields.size(), shares ? 4 : 3);
        QCOMPARE(fields.at(0), number);
        QCOMPARE(unescapeField(fields.at(1)), row.title);
        QCOMPARE(unescapeField(fields.at(2)), row.link);
        if (shares)
            QCOMPARE(fields.at(3), row.share);
        // Tabs only separate fields; any other control inside a field must have been escaped.
        QVERIFY(std::none_of(lines.at(i).cbegin(), lines.at(i).cend(),
                             [](QChar c) { return isControl(c) && c != QLatin1Char('\t'); }));

        const QJsonObject object = jsonRows.at(i).toObject();
        QCOMPARE(object.value(u"row").toInteger(), i + 1);
        QCOMPARE(object.value(u"number").toString(), number);
        QCOMPARE(object.value(u"title").toString(), row.title);
        QCOMPARE(object.value(u"link").toString(), row.link);
        // The default "missing" comes back only when target is absent, so every row must have the
        // key, even when it is empty.
        QCOMPARE(object.value(u"target").toString(u"missing"_s), row.target);
        QCOMPARE(object.contains(u"share"), shares);
        // Without shares there is no share key, and every row's share word is empty in those
        // cases.
        QCOMPARE(object.value(u"share").toString(), row.share);
    }

    // CSV holds the same rows, every field exactly, the state's caption in
    // the last column.
    const std::optional<test::CsvRecords> records =
        test::ReadCsv(printed(rows, options, RowFormat::Csv));
    QVERIFY(records.has_value());
    // One header record, ExportColumnCaptions, comes before the rows.
    QCOMPARE(records->size(), rows.size() + 1);
    QCOMPARE(records->first(), ExportColumnCaptions());
    // CSV shows a state by its caption rather than its word. A row without a state, or any print
    // without shares, gets an empty last column, since value() of an unknown key is empty.
    const QHash<QString, QString> captions = {
        {u"valid"_s, u"有效"_s}, {u"needs_code"_s, u"需提取码"_s}, {u"dead"_s, u"已失效"_s}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PrintedRow& row = rows.at(i);
        const QString number = row.link.isEmpty() ? QString() : QString::number(i + 1);
        // Seven columns: number, title, link, target, two left empty here, and the caption.
        QCOMPARE(records->at(i + 1), (QStringList{number,
                                                  row.title,
                                                  row.link,
                                                  row.target,
                                                  {},
                                                  {},
                                                  shares ? captions.value(row.share) : QString()}));
    }

    // The rows of today's parsers print the same through the older call.
    if (engine.isEmpty() && !shares) {
        // The older call takes only an elapsed time and a format, with no engine or shares, so it
        // is compared only in such cases. The rows of those cases have no target, so building
        // results without one changes nothing.
        SearchResults results;
        for (const PrintedRow& row : std::as_const(rows))
            results.append({row.title, row.link});
        QString viaResults;
        QTextStream out(&viaResults);
        PrintRows(out, results, elapsedSeconds, RowFormat::Json);
        out.flush();
        // The comparison is exact, elapsed fields included, since both calls print the same
        // elapsed value.
        QCOMPARE(viaResults, jsonText);
    }
}

void TestRowPrinter::csvOnATerminal_writesItsControlsEscaped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown"); // on a terminal

    // A comma only makes CSV quote the field; nothing in it is a control.
    QTest::newRow("plain") << u"流浪地球, 1080p"_s << u"流浪地球, 1080p"_s;
    QTest::newRow("clear screen") << u"a\x1b[2Jb"_s << u"a\\x1b[2Jb"_s;
    QTest::newRow("window title and bell") << u"\x1b]0;owned\x07t"_s << u"\\x1b]0;owned\\x07t"_s;
    // CR is escaped inside a field so it cannot move the cursor back over the text; only the
    // record ends keep it raw.
    QTest::newRow("carriage return") << u"shown\rhidden"_s << u"shown\\rhidden"_s;
    QTest::newRow("delete and C1")
        << u"rub\x7fout \u009b31m\u0085"_s << u"rub\\x7fout \\x9b31m\\x85"_s;
    // What CSV itself holds in a quoted field.
    QTest::newRow("tab and line feed stay") << u"a\tb\nc"_s << u"a\tb\nc"_s;
}

void TestRowPrinter::csvOnATerminal_writesItsControlsEscaped()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);

    PrintOptions options;
    options.format = RowFormat::Csv;
    // The title also goes into the link and the target, so all three columns are checked.
    const PrintedRows rows{{title, u"http://a/?q="_s + title, u"http://b/"_s + title, {}}};
    // For programs, each field exactly.
    const std::optional<test::CsvRecords> piped =
        test::ReadCsv(printed(rows, options, options.format));
    QVERIFY(piped.has_value());
    // Column 0 is the number; mid(1, 3) takes the title, link and target.
    QCOMPARE(piped->at(1).mid(1, 3), (QStringList{title, rows[0].link, rows[0].target}));

    // terminal is set only now, after the piped output has proved exact.
    options.terminal = true;
    const QString text = printed(rows, options, options.format);
    // Tab, LF and CR may stay raw; any other control could only have come from the fields.
    for (const QChar c : text)
        QVERIFY2(!isControl(c) || c == u'\t' || c == u'\n' || c == u'\r',
                 qPrintable(u"U+%1"_s.arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    // Records still end with CR LF; only fields are shown escaped.
    const std::optional<test::CsvRecords> onTerminal = test::ReadCsv(text);
    QVERIFY(onTerminal.has_value());
    QCOMPARE(onTerminal->at(1).mid(1, 3),
             (QStringList{shown, u"http://a/?q="_s + shown, u"http://b/"_s + shown}));
}

void TestRowPrinter::deviceRefusingTheRows_failsTheStream()
{
    // The tool reports a failed write by the stream's status.
    QBuffer device;
    // Opened ReadOnly, so every write through the stream fails.
    device.open(QIODevice::ReadOnly);
    // QTest expects this warning and keeps it out of the log; the test fails if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QTextStream out(&device);
    PrintRows(out, SearchResults{{u"t"_s, u"http://x/"_s}}, PrintOptions{});
    out.flush();
    // PrintRows returns nothing, so the stream's status is the only sign of the failed write.
    QCOMPARE(out.status(), QTextStream::WriteFailed);
}

QTEST_GUILESS_MAIN(TestRowPrinter)
#include "tst_rowprinter.moc"
