#pragma once

#include <QTableView>

namespace sarnivo {

class ResultsTable;

// The results grid: a table view over the results table that keeps the
// table's current row, the selection and the column widths in step, and
// handles the mouse the way opening results relies on:
// - only a left press without Shift on a result row makes that row current
//   (a drag after it, or a left press with Shift, extends the selected range
//   of rows and leaves the current row where it was);
// - every press, with any button, on a result row, on the header row or
//   below the last row, is then reported through MousePressed;
// - the second press of a double-click is reported as DoubleClicked (left
//   button only) and then as a press, without moving the current row again.
class ResultsGrid : public QTableView
{
    Q_OBJECT

public:
    explicit ResultsGrid(QWidget* parent = nullptr);

    // Shows `table`, which must outlive the grid's use of it.
    void SetTable(ResultsTable* table);
    ResultsTable* Table() const { return m_table; }

signals:
    void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void DoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void showCurrentRow(int row);
    void showColumnWidth(int column, int width);
    void pressResultRow(int modelRow, Qt::KeyboardModifiers modifiers);
    void selectRowsFromCurrentTo(int modelRow);
    void reportPress(const QMouseEvent* event);
    void reportSecondPress(const QMouseEvent* event);

    ResultsTable* m_table = nullptr;
    bool m_selectingByMouse = false; // a left press on a row, until its release
    bool m_followingTable = false;   // the view moves because the table did
};

} // namespace sarnivo
