/*
 * Tests ResultsTable in two roles: as a grid with header row 0 and result rows from 1 (RowCount,
 * CellText(column, row), SetResultLink), and as a Qt item model whose row r is grid row r + 1. The
 * tests call InitResultsTable, ResetResults, AppendResultTitle and SetResultLink in the order a
 * parse uses them. QSignalSpy then shows which calls emit signals and which stay silent. Status
 * panel texts are checked under several default locales, and cleanup puts back the system locale
 * after each run. QAbstractItemModelTester follows a whole parse to check the model's row and
 * change notifications.
 */
#include "results/ResultsTable.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Fills rows 1..titles with "title k" and links 1..links with "link k",
// the way a parse does.
void fill(ResultsTable& table, int titles, int links)
{
    // Resetting first means each fill starts from the header row alone, so results from an earlier
    // fill cannot leak into this one.
    table.ResetResults();
    for (int k = 1; k <= titles; ++k)
        table.AppendResultTitle(u"title %1"_s.arg(k));
    // Links come after titles, as in a parse. When links exceeds titles, the extra links point
    // past the last row and are held rather than applied.
    for (int k = 1; k <= links; ++k)
        table.SetResultLink(k, u"link %1"_s.arg(k));
}

} // namespace

class TestResultsTable : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void start_showsOneEmptyCurrentRowAndEmptyStatus();
    void init_writesHeaderAndWidthsOnly();
    void fitTitleColumn_data();
    void fitTitleColumn();
    void reset_thenAppends_leavesNoCurrentRowAndEmptyCells();
    void reset_clearsCellsOfTheEarlierParse();
    void linkBeyondLastRow_isHeldUntilTheTableGrowsIntoIt();
    void linkBeyondLastRow_isDiscardedByReset();
    void linkForHeaderRow_isIgnored();
    void foundCount_data();
    void foundCount();
    void elapsed_data();
    void elapsed();
    void setCurrentRow_sameRow_doesNothing();
    void setCurrentRow_outOfRange_throwsAndChangesNothing_data();
    void setCurrentRow_outOfRange_throwsAndChangesNothing();
    void setCurrentRow_zero_leavesNoResultRowCurrent();
    void model_mapsResultRowsAndIsReadOnly();
    void model_passesTesterThroughAParse();
};

void TestResultsTable::cleanup()
{
    // foundCount and elapsed change the default locale. Restoring it after every test keeps number
    // formatting in later tests independent of run order.
    QLocale::setDefault(QLocale::system());
}

void TestResultsTable::start_showsOneEmptyCurrentRowAndEmptyStatus()
{
    ResultsTable table;
    // A new table already has the header plus one empty result row. RowCount is 2 because it
    // counts the header, while the model's rowCount is 1 because it does not, and row 1 starts as
    // current.
    QCOMPARE(table.RowCount(), 2);
    QCOMPARE(table.CurrentRow(), 1);
    QCOMPARE(table.rowCount(), 1);
    for (int column = 0; column < 3; ++column)
        QCOMPARE(table.CellText(column, 1), QString());
    QCOMPARE(table.GetResultLink(1), QString());
    QCOMPARE(table.PanelText(0), QString());
    QCOMPARE(table.PanelText(1), QString());
}

void TestResultsTable::init_writesHeaderAndWidthsOnly()
{
    ResultsTable table;
    // The found count is set before InitResultsTable so the test can show that init leaves panel
    // text alone.
    table.ShowFoundCount(3);
    QSignalSpy widths(&table, &ResultsTable::ColumnWidthChanged);
    QSignalSpy header(&table, &ResultsTable::headerDataChanged);
    QSignalSpy current(&table, &ResultsTable::CurrentRowChanged);

    table.InitResultsTable();

    QCOMPARE(table.CellText(0, 0), u"序号"_s);
    QCOMPARE(table.CellText(1, 0), u"资源名称"_s);
    QCOMPARE(table.CellText(2, 0), QString());
    QCOMPARE(table.headerData(0, Qt::Horizontal).toString(), u"序号"_s);
    QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), u"资源名称"_s);
    QCOMPARE(table.ColumnWidth(0), 50);
    QCOMPARE(table.ColumnWidth(1), 520);
    QCOMPARE(table.ColumnWidth(2), 0);
    // Each of the three columns gets one width signal, including column 2 whose width is 0.
    QCOMPARE(widths.size(), 3);
    QVERIFY(header.size() >= 1);

    QCOMPARE(table.RowCount(), 2);
    QCOMPARE(table.CurrentRow(), 1);
    // Init writes only the header and widths; it neither moves the current row nor signals it.
    QCOMPARE(current.size(), 0);
    QCOMPARE(table.PanelText(0), u"找到 3 条结果"_s);
    QCOMPARE(table.PanelText(1), QString());
}

void TestResultsTable::fitTitleColumn_data()
{
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("titleWidth");
    // The title width is gridWidth minus 80, floored at 0: 624 gives 544 and 1000 gives 920, while
    // 80 and 40 both give 0 rather than 0 and -40.
    QTest::newRow("design width") << 624 << 544;
    QTest::newRow("wider") << 1000 << 920;
    QTest::newRow("just the margins") << 80 << 0;
    QTest::newRow("narrower than the margins") << 40 << 0;
}

void TestResultsTable::fitTitleColumn()
{
    QFETCH(int, gridWidth);
    QFETCH(int, titleWidth);
    ResultsTable table;
    table.InitResultsTable();
    QSignalSpy widths(&table, &ResultsTable::ColumnWidthChanged);

    table.FitTitleColumn(gridWidth);

    QCOMPARE(table.ColumnWidth(1), titleWidth);
    QCOMPARE(table.ColumnWidth(0), 50);
    QCOMPARE(table.ColumnWidth(2), 0);
    // Only column 1 is resized, so one signal arrives carrying (column, width).
    QCOMPARE(widths.size(), 1);
    QCOMPARE(widths.at(0).at(0).toInt(), 1);
    QCOMPARE(widths.at(0).at(1).toInt(), titleWidth);
}

void TestResultsTable::reset_thenAppends_leavesNoCurrentRowAndEmptyCells()
{
    ResultsTable table;
    table.InitResultsTable();
    table.SetResultLink(1, u"old"_s);
    table.ShowFoundCount(9);
    table.ShowElapsed(1.0);
    QSignalSpy current(&table, &ResultsTable::CurrentRowChanged);
    QSignalSpy panels(&table, &ResultsTable::PanelTextChanged);

    // A reset drops back to the header row alone, so the current row becomes 0 and that change is
    // signalled once.
    table.ResetResults();
    QCOMPARE(table.RowCount(), 1);
    QCOMPARE(table.CurrentRow(), 0);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.at(0).at(0).toInt(), 0);

    table.AppendResultTitle(u"a"_s);
    // An empty title still adds a row.
    table.AppendResultTitle(QString());
    table.AppendResultTitle(u"c"_s);

    QCOMPARE(table.RowCount(), 4);
    // Appending rows never makes one of them current, so the reset's 0 stays.
    QCOMPARE(table.CurrentRow(), 0);
    QCOMPARE(current.size(), 1);
    const QStringList titles = {u"a"_s, QString(), u"c"_s};
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(table.CellText(1, k), titles.at(k - 1));
        // Column 0 shows a row's number only once a link is set for it; titles alone leave it
        // empty.
        QCOMPARE(table.CellText(0, k), QString());
        QCOMPARE(table.GetResultLink(k), QString());
    }
    // The header row and the status line live through a reset.
    QCOMPARE(table.CellText(0, 0), u"序号"_s);
    QCOMPARE(table.ColumnWidth(1), 520);
    // Neither the reset nor the appends touch the status panels, so the found count from before
    // the reset still shows.
    QCOMPARE(panels.size(), 0);
    QCOMPARE(table.PanelText(0), u"找到 9 条结果"_s);
}

void TestResultsTable::reset_clearsCellsOfTheEarlierParse()
{
    ResultsTable table;
    fill(table, 10, 10);
    QCOMPARE(table.GetResultLink(10), u"link 10"_s);

    // The second parse is shorter. Grid rows 6 to 10 go away, and rows 4 and 5 get titles but no
    // links, so their number cells stay empty.
    fill(table, 5, 3);

    QCOMPARE(table.RowCount(), 6);
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(table.CellText(0, k), QString::number(k));
        QCOMPARE(table.CellText(1, k), u"title %1"_s.arg(k));
        QCOMPARE(table.GetResultLink(k), u"link %1"_s.arg(k));
    }
    for (int k = 4; k <= 5; ++k) {
        QCOMPARE(table.CellText(1, k), u"title %1"_s.arg(k));
        QCOMPARE(table.CellText(0, k), QString());
        QCOMPARE(table.GetResultLink(k), QString());
    }
    QCOMPARE(table.CellText(1, 6), QString());
    // Asking for a link beyond the current rows returns an empty string, not the value row 10 held
    // before.
    QCOMPARE(table.GetResultLink(10), QString());
}

void TestResultsTable::linkBeyondLastRow_isHeldUntilTheTableGrowsIntoIt()
{
    ResultsTable table;
    fill(table, 3, 0);
    QSignalSpy changed(&table, &ResultsTable::dataChanged);
    QSignalSpy inserted(&table, &ResultsTable::rowsInserted);

    // Row 7 does not exist yet with only 3 results. The link is held without adding rows or
    // emitting any model signal.
    table.SetResultLink(7, u"magnet:?xt=urn:btih:7"_s);

    QCOMPARE(table.RowCount(), 4);
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(inserted.size(), 0);

    for (int k = 4; k <= 7; ++k)
        table.AppendResultTitle(u"later %1"_s.arg(k));

    // Growing the table to row 7 applies the held link. Grid row 7 is model row 6: its number
    // appears in column 0 and the link in column 2. Row 6 had no link, so its number cell stays
    // empty.
    QCOMPARE(table.RowCount(), 8);
    QCOMPARE(table.CellText(0, 7), u"7"_s);
    QCOMPARE(table.CellText(1, 7), u"later 7"_s);
    QCOMPARE(table.GetResultLink(7), u"magnet:?xt=urn:btih:7"_s);
    QCOMPARE(table.data(table.index(6, 0)).toString(), u"7"_s);
    QCOMPARE(table.data(table.index(6, 2)).toString(), u"magnet:?xt=urn:btih:7"_s);
    QCOMPARE(table.CellText(0, 6), QString());
}

void TestResultsTable::linkBeyondLastRow_isDiscardedByReset()
{
    ResultsTable table;
    fill(table, 1, 0);
    // The link for the missing row 3 is held, and the reset inside the next fill must drop it, so
    // the later row 3 starts with no link.
    table.SetResultLink(3, u"held"_s);

    fill(table, 3, 0);

    QCOMPARE(table.CellText(0, 3), QString());
    QCOMPARE(table.GetResultLink(3), QString());
}

void TestResultsTable::linkForHeaderRow_isIgnored()
{
    ResultsTable table;
    table.InitResultsTable();
    // Row 0 is the header and negative rows do not exist, so both calls are ignored and the header
    // cells keep their text.
    table.SetResultLink(0, u"x"_s);
    table.SetResultLink(-1, u"y"_s);
    QCOMPARE(table.CellText(0, 0), u"序号"_s);
    QCOMPARE(table.CellText(2, 0), QString());
}

void TestResultsTable::foundCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("twelve") << 12 << u"找到 12 条结果"_s;
    QTest::newRow("zero") << 0 << u"找到 0 条结果"_s;
    // 12345 under the German default locale set below shows no group separator, so the count is
    // printed without locale grouping.
    QTest::newRow("no grouping") << 12345 << u"找到 12345 条结果"_s;
}

void TestResultsTable::foundCount()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ResultsTable table;
    QSignalSpy panels(&table, &ResultsTable::PanelTextChanged);

    table.ShowFoundCount(count);

    QCOMPARE(table.PanelText(0), text);
    QCOMPARE(table.PanelText(1), QString());
    // One panel signal arrives, carrying the panel index 0 and the new text.
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.at(0).at(0).toInt(), 0);
    QCOMPARE(panels.at(0).at(1).toString(), text);
}

void TestResultsTable::elapsed_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    const QLocale c(QLocale::C);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // Seconds are shown with exactly two decimals and rounded: 0.456 becomes 0.46 and 0.004
    // becomes 0.00. Only the decimal separator depends on the locale; grouping is never applied.
    QTest::newRow("rounds up") << c << 0.456 << u"用时 0.46 秒"_s;
    QTest::newRow("keeps two decimals") << c << 1234.5 << u"用时 1234.50 秒"_s;
    QTest::newRow("zero") << c << 0.0 << u"用时 0.00 秒"_s;
    QTest::newRow("milliseconds") << c << 0.004 << u"用时 0.00 秒"_s;
    QTest::newRow("english has no grouping") << english << 1234.5 << u"用时 1234.50 秒"_s;
    QTest::newRow("decimal comma") << german << 0.456 << u"用时 0,46 秒"_s;
    QTest::newRow("decimal comma, no grouping") << german << 1234.5 << u"用时 1234,50 秒"_s;
    // Only the separator comes from the locale; the digits stay ASCII.
    QTest::newRow("native digits not used") << arabic << 1.25
                                            << u"用时 1"_s + arabic.decimalPoint() + u"25 秒"_s;
}

void TestResultsTable::elapsed()
{
    QFETCH(QLocale, locale);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    ResultsTable table;

    table.ShowElapsed(seconds);

    QCOMPARE(table.PanelText(1), text);
    QCOMPARE(table.PanelText(0), QString());
}

void TestResultsTable::setCurrentRow_sameRow_doesNothing()
{
    ResultsTable table;
    fill(table, 5, 5);
    table.SetCurrentRow(3);
    QSignalSpy current(&table, &ResultsTable::CurrentRowChanged);

    // Setting the row that is already current emits nothing; a different row emits once with the
    // new row.
    table.SetCurrentRow(3);

    QCOMPARE(table.CurrentRow(), 3);
    QCOMPARE(current.size(), 0);

    table.SetCurrentRow(5);
    QCOMPARE(table.CurrentRow(), 5);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.at(0).at(0).toInt(), 5);
}

void TestResultsTable::setCurrentRow_outOfRange_throwsAndChangesNothing_data()
{
    QTest::addColumn<int>("titles");
    QTest::addColumn<int>("row");
    // Valid rows run from 0 to RowCount - 1. With 4 titles RowCount is 5, so 5 is the first bad
    // row, and with 0 titles only the header exists, so 1 is bad.
    QTest::newRow("the row count") << 4 << 5;
    QTest::newRow("minus one") << 4 << -1;
    QTest::newRow("far beyond") << 4 << 1000;
    QTest::newRow("first row of an empty table") << 0 << 1;
}

void TestResultsTable::setCurrentRow_outOfRange_throwsAndChangesNothing()
{
    QFETCH(int, titles);
    QFETCH(int, row);
    ResultsTable table;
    fill(table, titles, titles);
    const int before = table.CurrentRow();
    QSignalSpy current(&table, &ResultsTable::CurrentRowChanged);

    bool thrown = false;
    try {
        // A bad row must throw GridIndexError before changing anything, which the checks after the
        // catch confirm.
        table.SetCurrentRow(row);
    } catch (const GridIndexError& error) {
        thrown = true;
        QCOMPARE(QString::fromUtf8(error.what()), u"Grid index out of range"_s);
    }

    QVERIFY(thrown);
    QCOMPARE(table.CurrentRow(), before);
    QCOMPARE(table.RowCount(), titles + 1);
    QCOMPARE(current.size(), 0);
}

void TestResultsTable::setCurrentRow_zero_leavesNoResultRowCurrent()
{
    ResultsTable table;
    QSignalSpy current(&table, &ResultsTable::CurrentRowChanged);

    // Row 0 is accepted and means no result row is current. A new table starts at 1, so this is a
    // change and is signalled.
    table.SetCurrentRow(0);

    QCOMPARE(table.CurrentRow(), 0);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.at(0).at(0).toInt(), 0);
}

void TestResultsTable::model_mapsResultRowsAndIsReadOnly()
{
    ResultsTable table;
    table.InitResultsTable();
    fill(table, 2, 1);

    // The model hides the header row, so model row r reads grid row r + 1 in every column. Items
    // are selectable but not editable, and setData refuses every write.
    QCOMPARE(table.rowCount(), table.RowCount() - 1);
    QCOMPARE(table.columnCount(), 3);
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < 3; ++column) {
            const QModelIndex index = table.index(row, column);
            QCOMPARE(table.data(index).toString(), table.CellText(column, row + 1));
            QCOMPARE(table.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                             | Qt::ItemNeverHasChildren);
            QVERIFY(!table.setData(index, u"edited"_s));
        }
    }
    QCOMPARE(table.data(table.index(0, 1)).toString(), u"title 1"_s);
    // Grid row 2 got a title but no link, so its number cell is empty. Column 2 also has no header
    // label.
    QCOMPARE(table.data(table.index(1, 0)).toString(), QString());
    QCOMPARE(table.headerData(2, Qt::Horizontal).toString(), QString());
}

void TestResultsTable::model_passesTesterThroughAParse()
{
    ResultsTable table;
    // In QtTest mode the tester turns any inconsistent model signal into a test failure at once.
    // The steps below cover shrinking, a held link, growing into it, a current-row change, a
    // reset, and links with no rows.
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);

    table.InitResultsTable();
    fill(table, 10, 10);
    fill(table, 5, 3);
    table.SetResultLink(8, u"held"_s);
    for (int k = 0; k < 4; ++k)
        table.AppendResultTitle(u"more"_s);
    table.SetCurrentRow(2);
    table.ResetResults();
    fill(table, 0, 4);
    // Links alone never add rows, so all four are held and the model stays empty.
    QCOMPARE(table.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestResultsTable)
#include "tst_resultstable.moc"
