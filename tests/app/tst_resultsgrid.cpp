// Presses go through the window system layer, as a user's do, so that the
// double-click and context-menu events are the ones Qt itself makes.
#define QTEST_QPA_MOUSE_HANDLING

#include "ResultsGrid.h"
#include "results/ResultsTable.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Places a press can land: the title cell of a numbered result row, the column header, or empty
// viewport space under the rows.
enum class Where { ResultRow, HeaderRow, BelowLastRow };

// What the grid reported, with the table's current row at that moment.
struct Report
{
    QString kind; // "press" or "double"
    int currentRow;
    // Defaulted equality lets QCOMPARE match whole lists of reports, kind and row alike, in order.
    bool operator==(const Report&) const = default;
};

} // namespace

Q_DECLARE_METATYPE(Where)
Q_DECLARE_METATYPE(Qt::FocusReason)

namespace QTest {
// QTest calls this to print a Report when a comparison fails, as "press@3" for a press seen while
// row 3 was current; qstrdup returns a new[] copy, which QTest deletes after printing.
template <> char* toString(const Report& report)
{
    return qstrdup(qPrintable(u"%1@%2"_s.arg(report.kind).arg(report.currentRow)));
}
} // namespace QTest

// Each test slot runs between init and cleanup, so every test starts with a fresh window, table
// and grid, with the table's rows numbered from 1.
class TestResultsGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void press_data();
    void press();
    void doubleClick_data();
    void doubleClick();
    void dragAfterPress_extendsRangeAndKeepsCurrentRow();
    void tableCurrentRow_selectsAndScrollsToRow();
    void gainingFocus_movesNoRow_data();
    void gainingFocus_movesNoRow();
    void keyboardMovement_movesTableCurrentRow();
    void columnWidths_followTableAndLinkColumnIsHidden();
    void rowsAndHeader_areFixedAt24Pixels();

private:
    void fill(int rows);
    QPoint pointOf(Where where, int row = 0) const;
    QList<int> selectedRows() const;

    // Parent of the table, the grid and the line edit, so deleting it in cleanup frees all three.
    QWidget* m_window = nullptr;
    ResultsTable* m_table = nullptr;
    ResultsGrid* m_grid = nullptr;
    // A second focusable widget, so a test can take focus away from the grid and give it back for
    // a chosen reason.
    QLineEdit* m_otherControl = nullptr;
    // Reports in the order the grid's signals arrived; cleared in init.
    QList<Report> m_reports;
};

void TestResultsGrid::init()
{
    m_window = new QWidget;
    m_window->resize(624, 295);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new ResultsTable(m_window);
    // Initialised before the grid is attached; afterwards the table holds the one empty result row
    // that tableCurrentRow_selectsAndScrollsToRow finds current at start.
    m_table->InitResultsTable();
    m_grid = new ResultsGrid(m_window);
    m_grid->SetTable(m_table);
    layout->addWidget(m_grid);
    m_otherControl = new QLineEdit(m_window);
    layout->addWidget(m_otherControl);
    m_reports.clear();
    // Both lambdas read CurrentRow while the signal is being delivered, so a report records
    // whether the grid had already moved the table's row when it signalled.
    connect(m_grid, &ResultsGrid::MousePressed, this, [this] {
        m_reports.append({u"press"_s, m_table->CurrentRow()});
    });
    connect(m_grid, &ResultsGrid::DoubleClicked, this, [this] {
        m_reports.append({u"double"_s, m_table->CurrentRow()});
    });
    m_window->show();
    // Mouse events go to the window's QWindow, which must be exposed first; a failed check here
    // fails the test about to run.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestResultsGrid::cleanup()
{
    // Children go with the window; the member pointers are set again by the next init.
    delete m_window;
    m_window = nullptr;
}

// Replaces every result with rows numbered 1 to rows, each with its own title and link; afterwards
// no row is current, as tableCurrentRow_selectsAndScrollsToRow checks.
void TestResultsGrid::fill(int rows)
{
    m_table->ResetResults();
    for (int k = 1; k <= rows; ++k) {
        m_table->AppendResultTitle(u"title %1"_s.arg(k));
        m_table->SetResultLink(k, u"http://example.com/%1"_s.arg(k));
    }
}

// A point in the grid's top-level window, where QTest's window-level mouse
// functions expect it.
QPoint TestResultsGrid::pointOf(Where where, int row) const
{
    QPoint inGrid;
    // The row argument matters only for ResultRow; the other cases ignore it.
    switch (where) {
    case Where::ResultRow: {
        // Rows count from 1 and model rows from 0, so row 3 is model row 2; column 1 is the title
        // column, created 520 pixels wide.
        const QRect cell = m_grid->visualRect(m_table->index(row - 1, 1));
        // visualRect is in viewport coordinates; mapping to the grid here and to the window on
        // return gives the point QTest's window functions expect.
        inGrid = m_grid->viewport()->mapTo(m_grid, cell.center());
        break;
    }
    case Where::HeaderRow:
        // x 100 is past the 50-pixel column 0 and y 10 is inside the 24-pixel header, so the point
        // lies on column 1's header section.
        inGrid = m_grid->horizontalHeader()->mapTo(m_grid, QPoint(100, 10));
        break;
    case Where::BelowLastRow: {
        const QRect last = m_grid->visualRect(m_table->index(m_table->RowCount() - 2, 1));
        // 48 pixels is two fixed 24-pixel rows down from that cell's centre, leaving the point in
        // empty viewport space below it.
        inGrid = m_grid->viewport()->mapTo(m_grid, last.center() + QPoint(0, 48));
        break;
    }
    }
    return m_grid->mapTo(m_window, inGrid);
}

QList<int> TestResultsGrid::selectedRows() const
{
    QList<int> rows;
    // Model rows become 1-based numbers and are sorted, so comparisons do not depend on the order
    // the selection model lists them in.
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.append(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TestResultsGrid::press_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Where>("where");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<QList<int>>("selectedAfter");

    // Row 2 is current before every press; row 3 is the one pressed.
    const Qt::KeyboardModifiers none;
    QTest::newRow("left on a row makes it current")
        << Qt::LeftButton << none << Where::ResultRow << 3 << QList<int>{3};
    // Shift keeps row 2 current and selects from it to the pressed row, giving rows 2 and 3.
    QTest::newRow("left with shift extends the range")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << Where::ResultRow << 2
        << QList<int>{2, 3};
    // Control does not toggle rows here: the pressed row alone ends up current and selected.
    QTest::newRow("left with control selects like a plain press")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << Where::ResultRow << 3
        << QList<int>{3};
    QTest::newRow("right leaves the row")
        << Qt::RightButton << none << Where::ResultRow << 2 << QList<int>{2};
    QTest::newRow("middle leaves the row")
        << Qt::MiddleButton << none << Where::ResultRow << 2 << QList<int>{2};
    // Presses on the header or below the rows leave row 2 current and selected, though press still
    // expects them to be reported.
    QTest::newRow("left on the header row")
        << Qt::LeftButton << none << Where::HeaderRow << 2 << QList<int>{2};
    QTest::newRow("right on the header row")
        << Qt::RightButton << none << Where::HeaderRow << 2 << QList<int>{2};
    QTest::newRow("left below the last row")
        << Qt::LeftButton << none << Where::BelowLastRow << 2 << QList<int>{2};
}

void TestResultsGrid::press()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Where, where);
    QFETCH(int, currentAfter);
    QFETCH(QList<int>, selectedAfter);

    fill(4);
    m_table->SetCurrentRow(2);
    QTest::mouseClick(m_window->windowHandle(), button, modifiers, pointOf(where, 3));

    // Reported once, and only after the grid did what the press does.
    QCOMPARE(m_reports, (QList<Report>{{u"press"_s, currentAfter}}));
    QCOMPARE(m_table->CurrentRow(), currentAfter);
    QCOMPARE(selectedRows(), selectedAfter);
}

void TestResultsGrid::doubleClick_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Where>("where");
    QTest::addColumn<QList<Report>>("reports");

    const Report pressAt3{u"press"_s, 3};
    const Report doubleAt3{u"double"_s, 3};
    const Report pressAt2{u"press"_s, 2};
    const Report doubleAt2{u"double"_s, 2};
    // Each list reads: the first press, then the double-click made by the second press, then that
    // second press itself, all seen with the same current row.
    QTest::newRow("left on a row: second press is a double-click, then a press")
        << Qt::LeftButton << Where::ResultRow << QList<Report>{pressAt3, doubleAt3, pressAt3};
    QTest::newRow("left on the header row")
        << Qt::LeftButton << Where::HeaderRow << QList<Report>{pressAt2, doubleAt2, pressAt2};
    QTest::newRow("left below the last row")
        << Qt::LeftButton << Where::BelowLastRow << QList<Report>{pressAt2, doubleAt2, pressAt2};
    // A right double-click yields only its two presses, so DoubleClicked is expected for the left
    // button alone.
    QTest::newRow("right: two presses, no double-click")
        << Qt::RightButton << Where::ResultRow << QList<Report>{pressAt2, pressAt2};
}

void TestResultsGrid::doubleClick()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Where, where);
    QFETCH(QList<Report>, reports);

    fill(4);
    m_table->SetCurrentRow(2);
    QTest::mouseDClick(m_window->windowHandle(), button, {}, pointOf(where, 3));
    QCOMPARE(m_reports, reports);
}

void TestResultsGrid::dragAfterPress_extendsRangeAndKeepsCurrentRow()
{
    fill(8);
    QWindow* window = m_window->windowHandle();
    // Pressing row 2 makes it current; moving with the button held stretches the selection while
    // the current row stays where the press put it.
    QTest::mousePress(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 2));
    QTest::mouseMove(window, pointOf(Where::ResultRow, 4));
    QTest::mouseMove(window, pointOf(Where::ResultRow, 5));
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 5));
    QCOMPARE(m_table->CurrentRow(), 2);
    QCOMPARE(selectedRows(), (QList<int>{2, 3, 4, 5}));

    // Dragging back above the current row turns the range round it.
    QTest::mousePress(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 6));
    QTest::mouseMove(window, pointOf(Where::ResultRow, 4));
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 4));
    // The second press made row 6 current, and dragging up to row 4 selects rows 4 to 6 around it.
    QCOMPARE(m_table->CurrentRow(), 6);
    QCOMPARE(selectedRows(), (QList<int>{4, 5, 6}));

    // A plain press on the current row shrinks the range to it.
    QTest::mouseClick(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 6));
    QCOMPARE(m_table->CurrentRow(), 6);
    QCOMPARE(selectedRows(), (QList<int>{6}));
}

void TestResultsGrid::tableCurrentRow_selectsAndScrollsToRow()
{
    // At start the one empty result row is current.
    QCOMPARE(m_table->CurrentRow(), 1);
    QCOMPARE(selectedRows(), (QList<int>{1}));
    // The grid's own current index is the table's row less one.
    QCOMPARE(m_grid->currentIndex().row(), 0);

    fill(60);
    // New rows from fill leave nothing selected and no current index.
    QCOMPARE(selectedRows(), QList<int>());
    QVERIFY(!m_grid->currentIndex().isValid());

    m_table->SetCurrentRow(50);
    QCOMPARE(selectedRows(), (QList<int>{50}));
    QCOMPARE(m_grid->currentIndex().row(), 49);
    const QRect shown = m_grid->visualRect(m_table->index(49, 1));
    // 60 rows of 24 pixels cannot fit in the 295-pixel window, so this passes only if the grid
    // scrolled row 50 into view.
    QVERIFY(m_grid->viewport()->rect().contains(shown));

    // Row 0 means no current row: selection and current index are both cleared.
    m_table->SetCurrentRow(0);
    QCOMPARE(selectedRows(), QList<int>());
    QVERIFY(!m_grid->currentIndex().isValid());
}

void TestResultsGrid::gainingFocus_movesNoRow_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("withRange");
    QTest::newRow("tab, no current row") << Qt::TabFocusReason << false;
    QTest::newRow("menu closed, no current row") << Qt::PopupFocusReason << false;
    QTest::newRow("window activated, no current row") << Qt::ActiveWindowFocusReason << false;
    QTest::newRow("tab, a range selected") << Qt::TabFocusReason << true;
    QTest::newRow("menu closed, a range selected") << Qt::PopupFocusReason << true;
}

void TestResultsGrid::gainingFocus_movesNoRow()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, withRange);

    fill(4); // no current row after a search
    QList<int> selected;
    if (withRange) {
        m_table->SetCurrentRow(2);
        // With row 2 current, a shift-click on row 4 selects rows 2 to 4.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::ShiftModifier,
                          pointOf(Where::ResultRow, 4));
        selected = {2, 3, 4};
        QCOMPARE(selectedRows(), selected);
    }
    const int current = m_table->CurrentRow();
    // Focus leaves the grid first, so setFocus below delivers a real focus-in event carrying the
    // reason under test.
    m_otherControl->setFocus(Qt::OtherFocusReason);
    QVERIFY(m_otherControl->hasFocus());
    m_grid->setFocus(reason);
    QVERIFY(m_grid->hasFocus());
    // Qt's item views can choose a current index on focus-in; these checks require the grid to
    // move neither the current row nor the selection.
    QCOMPARE(m_table->CurrentRow(), current);
    QCOMPARE(selectedRows(), selected);
}

void TestResultsGrid::keyboardMovement_movesTableCurrentRow()
{
    fill(5);
    m_table->SetCurrentRow(2);
    m_grid->setFocus();
    // Down from row 2 makes row 3 current, then Control+End jumps to the last row, 5.
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_table->CurrentRow(), 3);
    QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_table->CurrentRow(), 5);
    // Shift+Up moves to row 4 and selects rows 4 and 5.
    QTest::keyClick(m_grid, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(m_table->CurrentRow(), 4);
    QCOMPARE(selectedRows(), (QList<int>{4, 5}));
    // The header row is never reached from the keyboard.
    QTest::keyClick(m_grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(m_grid, Qt::Key_Up);
    // Control+Home reaches row 1, and Up from there stays on row 1.
    QCOMPARE(m_table->CurrentRow(), 1);
}

void TestResultsGrid::columnWidths_followTableAndLinkColumnIsHidden()
{
    QCOMPARE(m_grid->columnWidth(0), 50);
    QCOMPARE(m_grid->columnWidth(1), 520);
    QVERIFY(m_grid->isColumnHidden(2));

    m_table->FitTitleColumn(624);
    // FitTitleColumn(624) gives the title column 624 less the 50-pixel column 0 and 30, which is
    // 544.
    QCOMPARE(m_grid->columnWidth(1), 544);
    QVERIFY(m_grid->isColumnHidden(2));
}

void TestResultsGrid::rowsAndHeader_areFixedAt24Pixels()
{
    fill(3);
    QCOMPARE(m_grid->rowHeight(0), 24);
    QCOMPARE(m_grid->rowHeight(2), 24);
    QCOMPARE(m_grid->horizontalHeader()->height(), 24);
    QVERIFY(!m_grid->verticalHeader()->isVisible());
    // Fixed resize modes keep the user from dragging row heights or the title column's width.
    QCOMPARE(m_grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(m_grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    QCOMPARE(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(m_table->headerData(1, Qt::Horizontal).toString(), u"资源名称"_s);
}

// QTEST_MAIN supplies main and the application object; the moc include builds the Q_OBJECT test
// class defined in this file.
QTEST_MAIN(TestResultsGrid)
#include "tst_resultsgrid.moc"
