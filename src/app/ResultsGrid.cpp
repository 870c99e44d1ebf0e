#include "ResultsGrid.h"

#include "results/ResultsTable.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QMouseEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

constexpr int kRowHeight = 24;

// The grid keeps these colours under every skin: a widget's own style sheet
// wins over the ones its window wears.
const QString kGridStyle = uR"(
QTableView {
    background-color: #008080;
    color: #ffff00;
    gridline-color: #c0c0c0;
    selection-background-color: #0a246a;
    selection-color: #ffffff;
    font-family: "Tahoma";
    font-size: 15px;
}
QHeaderView {
    background-color: #ffff00;
    font-family: "Tahoma";
    font-size: 15px;
}
QHeaderView::section {
    background-color: #ffff00;
    color: #008080;
    border: none;
    border-right: 1px solid #c0c0c0;
    border-bottom: 1px solid #c0c0c0;
    padding-left: 2px;
}
)"_s;

} // namespace

ResultsGrid::ResultsGrid(QWidget* parent) : QTableView(parent)
{
    setStyleSheet(kGridStyle);
    setShowGrid(true);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu); // the window's popGoTo

    // No row-number column; every row 24 pixels, none resizable.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // The header row: fixed in place, the same height, columns neither
    // resizable nor movable, and a press on it selects nothing.
    QHeaderView* columns = horizontalHeader();
    columns->setMinimumSectionSize(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setFixedHeight(kRowHeight);
    columns->viewport()->installEventFilter(this);
}

void ResultsGrid::SetTable(ResultsTable* table)
{
    setModel(table); // resets the view's current index: not a move of the table's
    m_table = table;
    connect(table, &ResultsTable::CurrentRowChanged, this, &ResultsGrid::showCurrentRow);
    connect(table, &ResultsTable::ColumnWidthChanged, this, &ResultsGrid::showColumnWidth);
    for (int column = 0; column < ResultsTable::kColumnCount; ++column)
        showColumnWidth(column, table->ColumnWidth(column));
    showCurrentRow(table->CurrentRow());
}

void ResultsGrid::showCurrentRow(int row)
{
    m_followingTable = true;
    if (row <= 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = model()->index(row - 1, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_followingTable = false;
}

void ResultsGrid::showColumnWidth(int column, int width)
{
    // A column of width 0 is the hidden link column: hiding it also keeps
    // keyboard movement from landing in a cell nobody can see.
    setColumnHidden(column, width <= 0);
    if (width > 0)
        setColumnWidth(column, width);
}

void ResultsGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_followingTable || !m_table)
        return;
    // Keyboard movement: the table's current row follows the view's.
    const int row = current.isValid() ? current.row() + 1 : 0;
    if (row != m_table->CurrentRow()) {
        m_followingTable = true;
        m_table->SetCurrentRow(row);
        m_followingTable = false;
    }
}

void ResultsGrid::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first row current when the view gains the focus without
    // one (after a menu or a dialog closes, on Tab); gaining the focus moves
    // no row here, so the view goes back to the table's current row.
    m_followingTable = true;
    QTableView::focusInEvent(event);
    m_followingTable = false;
    const QModelIndex current = currentIndex();
    const int viewRow = current.isValid() ? current.row() + 1 : 0;
    if (m_table && viewRow != m_table->CurrentRow())
        showCurrentRow(m_table->CurrentRow());
}

void ResultsGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        pressResultRow(index.row(), event->modifiers());
        m_selectingByMouse = true;
    }
    reportPress(event);
    event->accept();
}

void ResultsGrid::pressResultRow(int modelRow, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        selectRowsFromCurrentTo(modelRow);
        return;
    }
    if (m_table && modelRow + 1 != m_table->CurrentRow()) {
        m_table->SetCurrentRow(modelRow + 1); // the view follows the table
        return;
    }
    // Already current: a selected range shrinks to the row, without scrolling.
    m_followingTable = true;
    selectionModel()->setCurrentIndex(model()->index(modelRow, 0),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
    m_followingTable = false;
}

void ResultsGrid::selectRowsFromCurrentTo(int modelRow)
{
    // With no current row the range starts at the first result row.
    const int from = m_table ? std::max(m_table->CurrentRow() - 1, 0) : 0;
    const QModelIndex first = model()->index(std::min(from, modelRow), 0);
    const QModelIndex last = model()->index(std::max(from, modelRow), 0);
    selectionModel()->select(QItemSelection(first, last),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ResultsGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selectingByMouse || !(event->buttons() & Qt::LeftButton)) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        selectRowsFromCurrentTo(index.row());
    event->accept();
}

void ResultsGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_selectingByMouse = false;
    event->accept();
}

void ResultsGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    reportSecondPress(event);
    event->accept();
}

bool ResultsGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != horizontalHeader()->viewport())
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        reportPress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        reportSecondPress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true; // the header row neither selects nor resizes
    default:
        return QTableView::eventFilter(watched, event);
    }
}

void ResultsGrid::reportPress(const QMouseEvent* event)
{
    emit MousePressed(event->button(), event->modifiers());
}

void ResultsGrid::reportSecondPress(const QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
    reportPress(event);
}

} // namespace sarnivo
