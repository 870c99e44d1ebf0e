#pragma once

#include <QTableView>

namespace sarnivo {

class ResultsFilter;
class ResultsModel;

// The result list on screen: a table view over a ResultsModel, seen through
// a ResultsFilter that may leave rows out or sort them, that owns the column
// widths and the look, and keeps the current row.
//
// Rows are named by their model row (result k is row k - 1) whatever the
// filter does; a row the filter leaves out is not on screen and cannot be
// made current. The current row is a model row, or -1 for none (the header
// row). After new results arrive none is current; rows appended after the
// last leave the current row and the scrolling as they were. The current
// row stays current while the filter hides it, shown again with it. The
// mouse:
// - a left press without Shift on a result row makes that row current and
//   is reported through rowPressed; a drag after it, or a left press with
//   Shift, extends the selected range and leaves the current row;
// - a left double-click on a result row is reported through
//   rowDoubleClicked and, being a press as well, through rowPressed;
// - other presses, and any press on the header row or below the last row,
//   neither move the row nor report anything.
// A left press on a column's header sorts the rows by it (title, share
// state, size as a size, date as a date, disk), a second one the other way
// round; a press on 序号 brings back the page's order. Other presses on the
// header row do nothing.
// Tab moves within the list; Ctrl+Tab and Ctrl+Shift+Tab leave it for the
// next or previous control. Ctrl+C asks for the current row's address through
// copyRequested. Rows whose share is dead are drawn in grey. A row's
// tooltip shows where it leads as plain text, whatever the page put there.
class ResultsView : public QTableView
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 24;
    static constexpr int kNumberColumnWidth = 50;
    // The title column is this wide when the view is first shown; from the
    // first change of the view's size on it takes the view's width less the
    // number column and kTitleColumnMargin.
    static constexpr int kTitleColumnWidth = 520;
    static constexpr int kTitleColumnMargin = 30;
    // The share state column, when shown, takes this much from the title.
    static constexpr int kStateColumnWidth = 80;
    // The size and date columns of a list source's rows, when shown, take
    // this much each from the title.
    static constexpr int kSizeColumnWidth = 80;
    static constexpr int kDateColumnWidth = 110;
    // The disk column, when shown, takes this much from the title; it
    // stands before the share state column.
    static constexpr int kDiskColumnWidth = 50;

    explicit ResultsView(QWidget* parent = nullptr);

    // Shows `model`, which must outlive the view's use of it.
    void setResultsModel(ResultsModel* model);
    // What leaves rows out and orders them.
    ResultsFilter* rowFilter() const { return m_filter; }

    int currentRow() const { return m_currentRow; }
    // Makes `row` current, selects it and scrolls to it; -1 clears the
    // current row. The row already current changes nothing, not even the
    // scrolling. Any other row that is not on the list (outside it, or left
    // out by the filter) changes nothing and gives false.
    bool setCurrentRow(int row);

    // The first and last row of the list as shown, -1 when it shows none.
    int firstShownRow() const;
    int lastShownRow() const;
    // Whether the filter leaves model row `row` out.
    bool isResultHidden(int row) const;

    // Shows or hides the column of the rows' share states.
    void setStateColumnShown(bool shown);
    bool isStateColumnShown() const { return m_stateShown; }
    // Shows or hides the column of the disks of the rows' shares.
    void setDiskColumnShown(bool shown);
    bool isDiskColumnShown() const { return m_diskShown; }
    // Shows or hides the columns of the rows' sizes and dates.
    void setDetailColumnsShown(bool shown);
    bool areDetailColumnsShown() const { return m_detailsShown; }

    // The model rows on screen, top to bottom (hidden ones left out).
    QList<int> rowsOnScreen() const;
    // Every model row the list shows, in the order shown.
    QList<int> shownRows() const;

    // Sorts as a press on the header of `column` does.
    void sortAsHeaderPressed(int column);

signals:
    void rowPressed(int row);
    void rowDoubleClicked(int row);
    void copyRequested();
    // Other rows came on screen: scrolled or resized.
    void rowsOnScreenChanged();
    // The user scrolled down to the end of the list (or on down while at
    // its end): with the wheel, the scroll bar, or the keys in the list.
    // The list reaching its end by itself, as rows go or the view grows,
    // says nothing.
    void scrolledToEnd();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void verticalScrollbarAction(int action) override;

private:
    void showCurrentRow();
    void followFilter();
    bool showsCurrentRow() const;
    void fitColumns();
    int resultRowAt(const QModelIndex& index) const;
    void pressResultRow(int row, Qt::KeyboardModifiers modifiers);
    void selectRowsFromCurrentTo(int shownRow);

    ResultsFilter* m_filter = nullptr;
    int m_currentRow = -1;
    int m_titleWidth = kTitleColumnWidth;
    bool m_stateShown = false;
    bool m_diskShown = false;
    bool m_detailsShown = false;
    bool m_fitsTitle = false;        // shown, so a size change is the user's
    bool m_selectingByMouse = false; // a left press on a row, until its release
    bool m_keysMoving = false;       // a key press may move the view's index
};

} // namespace sarnivo
