// Presses go through the window system layer, as a user's do, so that the
// double-click and context-menu events are the ones Qt itself makes.
#define QTEST_QPA_MOUSE_HANDLING

#include "ResultsView.h"
#include "results/ResultsFilter.h"
#include "results/ResultsModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Places a press can land: a numbered result row's title cell, the column header, or empty
// viewport space below the rows.
enum class Where { ResultRow, HeaderRow, BelowLastRow };

// What the view reported: the kind, the result number it named, and the
// current result's number at that moment (0: none).
struct Report
{
    QString kind; // "press" or "double"
    // The view signals a 0-based row; init stores it plus 1 to match the 1-based numbers used in
    // the expectations.
    int row;
    int current;
    // Defaulted equality lets QCOMPARE match whole lists of reports in order.
    bool operator==(const Report&) const = default;
};

} // namespace

Q_DECLARE_METATYPE(Where)
Q_DECLARE_METATYPE(Qt::FocusReason)

namespace QTest {
// QTest prints a failing Report with this, as "press 3@3"; qstrdup returns a new[] copy, which
// QTest deletes.
template <>
char* toString(const Report& report)
{
    return qstrdup(qPrintable(u"%1 %2@%3"_s.arg(report.kind).arg(report.row).arg(report.current)));
}
} // namespace QTest

// Each test slot runs between init and cleanup with a fresh window, model and view; the view's
// rows and current row are 0-based, while expectations use result numbers counted from 1.
class TestResultsView : public QObject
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
    void setCurrentRow_selectsScrollsOrRefuses();
    void gainingFocus_movesNoRow_data();
    void gainingFocus_movesNoRow();
    void keyboardMovement_movesCurrentRow();
    void columnWidths_followViewAndLinkColumnIsHidden();
    void rowsAndHeader_areFixedAt24Pixels();
    void extraColumns_takeTheirWidthFromTheTitle_data();
    void extraColumns_takeTheirWidthFromTheTitle();
    void filteredRows_keepTheirNumbersAndTheCurrentRow();
    void deadRow_isDrawnGrey();
    void ctrlC_asksForTheRowsAddress();

private:
    void fill(int rows);
    QPoint pointOf(Where where, int row = 0) const;
    QList<int> selectedRows() const;
    // The current result's number: 1 for the first row, 0 for none.
    int current() const { return m_view->currentRow() + 1; }

    QWidget* m_window = nullptr;
    // Holds every result; the view may show fewer rows through its filter, so m_view->model() is
    // used for screen rows and m_model for results.
    ResultsModel* m_model = nullptr;
    ResultsView* m_view = nullptr;
    // A second focusable widget, so a test can take focus off the view and return it with a chosen
    // reason.
    QLineEdit* m_otherControl = nullptr;
    // Reports in the order the view's signals arrived; cleared in init.
    QList<Report> m_reports;
};

void TestResultsView::init()
{
    m_window = new QWidget;
    m_window->resize(624, 295);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new ResultsModel(m_window);
    m_view = new ResultsView(m_window);
    m_view->setResultsModel(m_model);
    layout->addWidget(m_view);
    m_otherControl = new QLineEdit(m_window);
    layout->addWidget(m_otherControl);
    m_reports.clear();
    // Both lambdas read current() during delivery, so a report shows whether the view had already
    // made the row current when it signalled.
    connect(m_view, &ResultsView::rowPressed, this, [this](int row) {
        m_reports.append({u"press"_s, row + 1, current()});
    });
    connect(m_view, &ResultsView::rowDoubleClicked, this, [this](int row) {
        m_reports.append({u"double"_s, row + 1, current()});
    });
    m_window->show();
    // Mouse events go to the window's QWindow, which must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestResultsView::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestResultsView::fill(int rows)
{
    // Each entry pairs a title with a link; setResults replaces the whole list, and afterwards no
    // row is current.
    SearchResults results;
    for (int k = 1; k <= rows; ++k)
        results.append({u"title %1"_s.arg(k), u"http://example.com/%1"_s.arg(k)});
    m_model->setResults(results);
}

// A point in the view's top-level window, where QTest's window-level mouse
// functions expect it.
QPoint TestResultsView::pointOf(Where where, int row) const
{
    QPoint inView;
    switch (where) {
    case Where::ResultRow: {
        // The index comes from the view's own model, so row is a place on screen counted from 1;
        // column 1 is the title column.
        const QRect cell = m_view->visualRect(m_view->model()->index(row - 1, 1));
        inView = m_view->viewport()->mapTo(m_view, cell.center());
        break;
    }
    case Where::HeaderRow:
        inView = m_view->horizontalHeader()->mapTo(m_view, QPoint(100, 10));
        break;
    case Where::BelowLastRow: {
        // The last row is taken from the results model, which matches the screen only while
        // nothing is filtered; 48 pixels is two fixed 24-pixel rows below its centre.
        const QRect last = m_view->visualRect(m_view->model()->index(m_model->rowCount() - 1, 1));
        inView = m_view->viewport()->mapTo(m_view, last.center() + QPoint(0, 48));
        break;
    }
    }
    return m_view->mapTo(m_window, inView);
}

QList<int> TestResultsView::selectedRows() const
{
    QList<int> rows;
    // Screen positions counted from 1 and sorted; they equal result numbers only while no row is
    // filtered out.
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.append(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TestResultsView::press_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Where>("where");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<QList<int>>("selectedAfter");
    // An empty list means the view must emit nothing for that click.
    QTest::addColumn<QList<Report>>("reports");

    // Row 2 is current before every press; row 3 is the one pressed.
    const Qt::KeyboardModifiers none;
    // Result 3 pressed and already current when reported.
    const QList<Report> pressedRow3{{u"press"_s, 3, 3}};
    QTest::newRow("left on a row makes it current and reports it")
        << Qt::LeftButton << none << Where::ResultRow << 3 << QList<int>{3} << pressedRow3;
    // Unlike the grid, the view reports only a click that makes the pressed row current; shift,
    // right, middle, header and below-the-rows clicks stay silent.
    QTest::newRow("left with shift extends the range")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << Where::ResultRow << 2
        << QList<int>{2, 3} << QList<Report>();
    QTest::newRow("left with control selects like a plain press")
        << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << Where::ResultRow << 3
        << QList<int>{3} << pressedRow3;
    QTest::newRow("right leaves the row")
        << Qt::RightButton << none << Where::ResultRow << 2 << QList<int>{2} << QList<Report>();
    QTest::newRow("middle leaves the row")
        << Qt::MiddleButton << none << Where::ResultRow << 2 << QList<int>{2} << QList<Report>();
    QTest::newRow("left on the header row")
        << Qt::LeftButton << none << Where::HeaderRow << 2 << QList<int>{2} << QList<Report>();
    QTest::newRow("right on the header row")
        << Qt::RightButton << none << Where::HeaderRow << 2 << QList<int>{2} << QList<Report>();
    QTest::newRow("left below the last row")
        << Qt::LeftButton << none << Where::BelowLastRow << 2 << QList<int>{2} << QList<Report>();
}

void TestResultsView::press()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Where, where);
    QFETCH(int, currentAfter);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(QList<Report>, reports);

    fill(4);
    // setCurrentRow takes a 0-based row, so 1 makes result 2 current, as the cases assume.
    m_view->setCurrentRow(1);
    QTest::mouseClick(m_window->windowHandle(), button, modifiers, pointOf(where, 3));

    // A report comes only after the view made the row current.
    QCOMPARE(m_reports, reports);
    QCOMPARE(current(), currentAfter);
    QCOMPARE(selectedRows(), selectedAfter);
}

void TestResultsView::doubleClick_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Where>("where");
    QTest::addColumn<QList<Report>>("reports");

    const Report pressed{u"press"_s, 3, 3};
    const Report doubled{u"double"_s, 3, 3};
    // The second press of a left double-click yields a double-click report and then a press
    // report, both naming row 3 while it is current.
    QTest::newRow("left on a row: a press, then a double-click that is a press too")
        << Qt::LeftButton << Where::ResultRow << QList<Report>{pressed, doubled, pressed};
    // Off the rows, or with the right button, nothing is reported at all.
    QTest::newRow("left on the header row")
        << Qt::LeftButton << Where::HeaderRow << QList<Report>();
    QTest::newRow("left below the last row")
        << Qt::LeftButton << Where::BelowLastRow << QList<Report>();
    QTest::newRow("right on a row") << Qt::RightButton << Where::ResultRow << QList<Report>();
}

void TestResultsView::doubleClick()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Where, where);
    QFETCH(QList<Report>, reports);

    fill(4);
    m_view->setCurrentRow(1);
    QTest::mouseDClick(m_window->windowHandle(), button, {}, pointOf(where, 3));
    QCOMPARE(m_reports, reports);
}

void TestResultsView::dragAfterPress_extendsRangeAndKeepsCurrentRow()
{
    fill(8);
    QWindow* window = m_window->windowHandle();
    // Pressing row 2 makes it current; moving with the button held stretches the selection while
    // the current row stays put.
    QTest::mousePress(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 2));
    QTest::mouseMove(window, pointOf(Where::ResultRow, 4));
    QTest::mouseMove(window, pointOf(Where::ResultRow, 5));
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 5));
    QCOMPARE(current(), 2);
    QCOMPARE(selectedRows(), (QList<int>{2, 3, 4, 5}));

    // Dragging back above the current row turns the range round it.
    QTest::mousePress(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 6));
    QTest::mouseMove(window, pointOf(Where::ResultRow, 4));
    QTest::mouseRelease(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 4));
    // The second press made row 6 current, and dragging up to row 4 selects rows 4 to 6 around it.
    QCOMPARE(current(), 6);
    QCOMPARE(selectedRows(), (QList<int>{4, 5, 6}));

    // A plain press on the current row shrinks the range to it.
    QTest::mouseClick(window, Qt::LeftButton, {}, pointOf(Where::ResultRow, 6));
    QCOMPARE(current(), 6);
    QCOMPARE(selectedRows(), (QList<int>{6}));
}

void TestResultsView::setCurrentRow_selectsScrollsOrRefuses()
{
    fill(60);
    // A row is made current first so the refill below shows that new rows clear it.
    m_view->setCurrentRow(2);
    // New rows: none is current.
    fill(60);
    QCOMPARE(current(), 0);
    QCOMPARE(selectedRows(), QList<int>());
    QVERIFY(!m_view->currentIndex().isValid());

    // Index 49 is result 50; the view must select it, make it current and scroll it into view,
    // since 60 rows of 24 pixels exceed the 295-pixel window.
    m_view->setCurrentRow(49);
    QCOMPARE(selectedRows(), (QList<int>{50}));
    QCOMPARE(m_view->currentIndex().row(), 49);
    const QRect shown = m_view->visualRect(m_view->model()->index(49, 1));
    QVERIFY(m_view->viewport()->rect().contains(shown));

    // A row the list does not have changes nothing.
    QVERIFY(!m_view->setCurrentRow(60));
    QVERIFY(!m_view->setCurrentRow(-2));
    QCOMPARE(current(), 50);
    QCOMPARE(selectedRows(), (QList<int>{50}));

    // -1 is accepted and clears both the current row and the selection.
    m_view->setCurrentRow(-1);
    QCOMPARE(selectedRows(), QList<int>());
    QVERIFY(!m_view->currentIndex().isValid());
}

void TestResultsView::gainingFocus_movesNoRow_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("withRange");
    QTest::newRow("tab, no current row") << Qt::TabFocusReason << false;
    QTest::newRow("menu closed, no current row") << Qt::PopupFocusReason << false;
    QTest::newRow("window activated, no current row") << Qt::ActiveWindowFocusReason << false;
    QTest::newRow("tab, a range selected") << Qt::TabFocusReason << true;
    QTest::newRow("menu closed, a range selected") << Qt::PopupFocusReason << true;
}

void TestResultsView::gainingFocus_movesNoRow()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, withRange);

    fill(4); // no current row after a search
    QList<int> selected;
    if (withRange) {
        // With result 2 current, a shift-click on result 4 selects 2 to 4 without a report.
        m_view->setCurrentRow(1);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::ShiftModifier,
                          pointOf(Where::ResultRow, 4));
        selected = {2, 3, 4};
        QCOMPARE(selectedRows(), selected);
    }
    const int before = current();
    // Focus leaves the view first so setFocus below delivers a real focus-in event carrying the
    // reason under test.
    m_otherControl->setFocus(Qt::OtherFocusReason);
    QVERIFY(m_otherControl->hasFocus());
    m_view->setFocus(reason);
    QVERIFY(m_view->hasFocus());
    // Qt's item views can choose a current index on focus-in; the view must keep both its current
    // row and its selection.
    QCOMPARE(current(), before);
    QCOMPARE(selectedRows(), selected);
}

void TestResultsView::keyboardMovement_movesCurrentRow()
{
    fill(5);
    m_view->setCurrentRow(1);
    m_view->setFocus();
    // Down from result 2 makes 3 current; Control+End then goes to the last, 5.
    QTest::keyClick(m_view, Qt::Key_Down);
    QCOMPARE(current(), 3);
    QTest::keyClick(m_view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(current(), 5);
    // Shift+Up moves to result 4 and selects 4 and 5.
    QTest::keyClick(m_view, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(current(), 4);
    QCOMPARE(selectedRows(), (QList<int>{4, 5}));
    // The header row is never reached from the keyboard.
    QTest::keyClick(m_view, Qt::Key_Home, Qt::ControlModifier);
    // From result 1, Up stays there.
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(current(), 1);
}

void TestResultsView::columnWidths_followViewAndLinkColumnIsHidden()
{
    // Shown: the title column as it was created. Once the view's size
    // changes it takes the view's width less the number column and 30.
    QCOMPARE(m_view->width(), 624);
    QCOMPARE(m_view->columnWidth(0), 50);
    QCOMPARE(m_view->columnWidth(1), 520);
    QVERIFY(m_view->isColumnHidden(ResultsModel::LinkColumn));
    QVERIFY(m_view->isColumnHidden(ResultsModel::StateColumn));
    QVERIFY(m_view->isColumnHidden(ResultsModel::SizeColumn));
    QVERIFY(m_view->isColumnHidden(ResultsModel::DateColumn));

    fill(3);
    m_window->resize(724, 295);
    // QTRY_COMPARE keeps processing events until the window's new size has reached the view.
    QTRY_COMPARE(m_view->width(), 724);
    QCOMPARE(m_view->columnWidth(0), 50);
    // 724 less the 50-pixel number column and 30 gives 644.
    QCOMPARE(m_view->columnWidth(1), 644);
    QVERIFY(m_view->isColumnHidden(ResultsModel::LinkColumn));
    QVERIFY(m_view->isColumnHidden(ResultsModel::StateColumn));

    // Narrower than the number column and margin: no room for titles.
    m_window->resize(70, 295);
    QTRY_COMPARE(m_view->width(), 70);
    // 70 less 50 and 30 is -10, so the title column is given 0 rather than a negative width.
    QCOMPARE(m_view->columnWidth(1), 0);
}

void TestResultsView::extraColumns_takeTheirWidthFromTheTitle_data()
{
    QTest::addColumn<bool>("state");
    QTest::addColumn<bool>("details");

    QTest::newRow("share states") << true << false;
    QTest::newRow("sizes and dates") << false << true;
    QTest::newRow("both") << true << true;
}

void TestResultsView::extraColumns_takeTheirWidthFromTheTitle()
{
    QFETCH(bool, state);
    QFETCH(bool, details);

    fill(3);
    m_window->resize(724, 295);
    QTRY_COMPARE(m_view->width(), 724);
    // The title width at 724 pixels before any extra column shows.
    const int title = m_view->columnWidth(ResultsModel::TitleColumn);
    // The widths the requested columns take, summed from the view's constants; the title must
    // shrink by exactly this.
    const int taken =
        (state ? ResultsView::kStateColumnWidth : 0)
        + (details ? ResultsView::kSizeColumnWidth + ResultsView::kDateColumnWidth : 0);
    const auto shownAsAsked = [&] {
        QCOMPARE(m_view->isColumnHidden(ResultsModel::StateColumn), !state);
        QCOMPARE(m_view->isColumnHidden(ResultsModel::SizeColumn), !details);
        QCOMPARE(m_view->isColumnHidden(ResultsModel::DateColumn), !details);
        QCOMPARE(m_view->columnWidth(ResultsModel::TitleColumn), title - taken);
    };

    m_view->setStateColumnShown(state);
    m_view->setDetailColumnsShown(details);
    shownAsAsked();
    if (state)
        QCOMPARE(m_view->columnWidth(ResultsModel::StateColumn), ResultsView::kStateColumnWidth);
    if (details) {
        QCOMPARE(m_view->columnWidth(ResultsModel::SizeColumn), ResultsView::kSizeColumnWidth);
        QCOMPARE(m_view->columnWidth(ResultsModel::DateColumn), ResultsView::kDateColumnWidth);
    }
    // New rows keep the columns as they are.
    fill(2);
    shownAsAsked();

    m_view->setStateColumnShown(false);
    m_view->setDetailColumnsShown(false);
    for (const int column :
         {ResultsModel::StateColumn, ResultsModel::SizeColumn, ResultsModel::DateColumn})
        QVERIFY(m_view->isColumnHidden(column));
    // With all three hidden again, the title gets its full width back.
    QCOMPARE(m_view->columnWidth(ResultsModel::TitleColumn), title);
}

void TestResultsView::filteredRows_keepTheirNumbersAndTheCurrentRow()
{
    fill(6);
    // The filter between model and view; hiding dead results removes their rows from the screen
    // while the view still names rows by result.
    ResultsFilter* filter = m_view->rowFilter();
    // The numbers of the rows selected, whatever is left out.
    const auto selectedNumbers = [&] {
        QList<int> numbers;
        for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
            numbers.append(index.siblingAtColumn(ResultsModel::NumberColumn).data().toInt());
        return numbers;
    };
    const auto shownCentre = [&](int row) {
        const QModelIndex title = m_view->model()->index(filter->shownRow(row), 1);
        return m_view->viewport()->mapTo(m_window, m_view->visualRect(title).center());
    };

    // Result 4 is made current before filtering; true means the row was accepted.
    QVERIFY(m_view->setCurrentRow(3));
    filter->setHideDead(true);
    m_model->setShareStates({ShareState::Dead, ShareState::Valid, ShareState::Valid,
                             ShareState::Dead, ShareState::Valid, ShareState::Valid});
    // Results 1 and 4 are marked dead, so with dead ones hidden the view's model keeps 4 of the 6
    // rows.
    QCOMPARE(m_view->model()->rowCount(), 4);
    // Hidden, the current row stays current, and nothing shows selected.
    QCOMPARE(current(), 4);
    // isResultHidden takes a 0-based result, so 3 is result 4; current() still reading 4 shows the
    // current row counts results, not screen rows.
    QVERIFY(m_view->isResultHidden(3));
    QCOMPARE(selectedNumbers(), QList<int>());
    // Result 1 is hidden, so making it current is refused and result 4 stays current.
    QVERIFY(!m_view->setCurrentRow(0));
    QCOMPARE(current(), 4);
    // The rows are named by their results, not by their place on screen.
    QCOMPARE(m_view->rowsOnScreen(), (QList<int>{1, 2, 4, 5}));
    // rowsOnScreen lists 0-based results, here results 2, 3, 5 and 6, and the first and last shown
    // rows are indexes 1 and 5.
    QCOMPARE(m_view->firstShownRow(), 1);
    QCOMPARE(m_view->lastShownRow(), 5);
    // shownRow maps result index 2 to its place on screen, so this clicks result 3; the report and
    // the number column both name result 3.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, shownCentre(2));
    QCOMPARE(m_reports, (QList<Report>{{u"press"_s, 3, 3}}));
    QCOMPARE(selectedNumbers(), QList<int>{3});
    m_view->setFocus();
    // Down from result 3 skips hidden result 4 and lands on result 5.
    QTest::keyClick(m_view, Qt::Key_Down); // past the hidden row
    QCOMPARE(current(), 5);

    // An answer that hides the current row, and one that brings it back.
    m_model->setShareState(4, ShareState::Dead);
    QCOMPARE(current(), 5);
    QCOMPARE(selectedNumbers(), QList<int>());
    m_model->setShareState(4, ShareState::Valid);
    QCOMPARE(selectedNumbers(), QList<int>{5});

    // Every row back, each with its number.
    filter->setHideDead(false);
    QCOMPARE(m_view->model()->rowCount(), 6);
    // The fourth row shows its own number, 4, once every row is back.
    QCOMPARE(m_view->model()->index(3, ResultsModel::NumberColumn).data().toString(), u"4"_s);
    QCOMPARE(current(), 5);
}

void TestResultsView::deadRow_isDrawnGrey()
{
    fill(3);
    // Result 1 is dead, result 2 valid, and result 3 keeps the state fill left it with.
    m_model->setShareState(0, ShareState::Dead);
    m_model->setShareState(1, ShareState::Valid);
    // The viewport is rendered into an image so text colours can be counted pixel by pixel.
    const QImage shot = m_view->viewport()->grab().toImage();
    // Pixels of the list's yellow text, and of grey text, inside a row's
    // title cell (its grid lines left out).
    const auto count = [&](int row, bool yellow) {
        const QRect cell =
            m_view->visualRect(m_view->model()->index(row, ResultsModel::TitleColumn))
                .adjusted(2, 2, -3, -3);
        int found = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c =
                    shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                const bool isYellow = c.red() > 160 && c.green() > 160 && c.blue() < 100;
                const bool isGrey = c.red() > 120 && std::abs(c.red() - c.green()) < 16
                                    && std::abs(c.green() - c.blue()) < 16;
                found += yellow ? isYellow : isGrey;
            }
        }
        return found;
    };
    // The dead row must have grey text and no yellow; the other two must have yellow and no grey.
    QCOMPARE(count(0, true), 0);
    QVERIFY(count(0, false) > 0);
    for (const int row : {1, 2}) {
        QVERIFY(count(row, true) > 0);
        QCOMPARE(count(row, false), 0);
    }
}

void TestResultsView::ctrlC_asksForTheRowsAddress()
{
    fill(3);
    m_view->setCurrentRow(1);
    QSignalSpy copy(m_view, &ResultsView::copyRequested);
    // A known clipboard text lets the test see whether the key press wrote to the clipboard.
    QGuiApplication::clipboard()->setText(u"before"_s);
    // keyClick sends the key straight to the view, so no focus is needed here.
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    // Control+C must ask for a copy exactly once.
    QCOMPARE(copy.size(), 1);
    // The cell's text is not what the view hands over.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
}

void TestResultsView::rowsAndHeader_areFixedAt24Pixels()
{
    fill(3);
    QCOMPARE(m_view->rowHeight(0), 24);
    QCOMPARE(m_view->rowHeight(2), 24);
    QCOMPARE(m_view->horizontalHeader()->height(), 24);
    QVERIFY(!m_view->verticalHeader()->isVisible());
    // Fixed resize modes keep the user from dragging row heights or the title column's width.
    QCOMPARE(m_view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(m_view->horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    // NoEditTriggers means no click or key opens an editor on a cell.
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// QTEST_MAIN supplies main and the application object; the moc include builds the Q_OBJECT test
// class defined in this file.
QTEST_MAIN(TestResultsView)
#include "tst_resultsview.moc"
