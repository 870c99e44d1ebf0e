#include "ResultsView.h"

#include "results/ResultsModel.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// The list keeps these colours under every skin: a widget's own style sheet
// wins over the ones its window wears.
const QString kListStyle = uR"(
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

// Draws a row whose share the service says is gone in grey, so the user
// passes it by before opening it.
class DimmedDeadRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(ResultsModel::ShareStateRole).value<ShareState>() == ShareState::Dead) {
            option->palette.setColor(QPalette::Text, QColor(0xa0, 0xa0, 0xa0));
            option->palette.setColor(QPalette::HighlightedText, QColor(0xa0, 0xa0, 0xa0));
        }
    }
};

} // namespace

ResultsView::ResultsView(QWidget* parent) : QTableView(parent)
{
    setStyleSheet(kListStyle);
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
    setContextMenuPolicy(Qt::DefaultContextMenu); // the window's go-to menu
    setItemDelegate(new DimmedDeadRows(this));

    // No row-number column; every row 24 pixels, none resizable. Fixed rows
    // also let a list of many thousand rows show at once.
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
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ResultsView::rowsOnScreenChanged);
}

void ResultsView::setResultsModel(ResultsModel* model)
{
    setModel(model);
    m_currentRow = -1;
    // New results: no row is current and the columns keep their widths.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_currentRow = -1;
        fitColumns();
    });
    fitColumns();
}

void ResultsView::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    if (!model() || row < -1 || row >= model()->rowCount())
        throw RowOutOfRange();
    m_currentRow = row;
    showCurrentRow();
    if (row >= 0)
        scrollTo(model()->index(row, ResultsModel::TitleColumn));
}

void ResultsView::setStateColumnShown(bool shown)
{
    m_stateShown = shown;
    fitColumns();
}

void ResultsView::setDetailColumnsShown(bool shown)
{
    m_detailsShown = shown;
    fitColumns();
}

QList<int> ResultsView::rowsOnScreen() const
{
    QList<int> rows;
    if (!model())
        return rows;
    const int first = rowAt(0);
    if (first < 0)
        return rows;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model()->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        if (!isRowHidden(row))
            rows.append(row);
    }
    return rows;
}

void ResultsView::showCurrentRow()
{
    m_movingRow = true;
    if (m_currentRow < 0) {
        selectionModel()->clear();
    } else {
        selectionModel()->setCurrentIndex(model()->index(m_currentRow, 0),
                                          QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);
    }
    m_movingRow = false;
}

void ResultsView::fitColumns()
{
    setColumnWidth(ResultsModel::NumberColumn, kNumberColumnWidth);
    const int stateWidth = m_stateShown ? kStateColumnWidth : 0;
    const int sizeWidth = m_detailsShown ? kSizeColumnWidth : 0;
    const int dateWidth = m_detailsShown ? kDateColumnWidth : 0;
    setColumnWidth(ResultsModel::TitleColumn,
                   std::max(0, m_titleWidth - stateWidth - sizeWidth - dateWidth));
    setColumnWidth(ResultsModel::StateColumn, stateWidth);
    setColumnHidden(ResultsModel::StateColumn, !m_stateShown);
    setColumnWidth(ResultsModel::SizeColumn, sizeWidth);
    setColumnHidden(ResultsModel::SizeColumn, !m_detailsShown);
    setColumnWidth(ResultsModel::DateColumn, dateWidth);
    setColumnHidden(ResultsModel::DateColumn, !m_detailsShown);
    // Hidden, which also keeps keyboard movement out of a cell nobody sees.
    setColumnHidden(ResultsModel::LinkColumn, true);
}

void ResultsView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    m_fitsTitle = true;
}

void ResultsView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    emit rowsOnScreenChanged();
    if (!m_fitsTitle)
        return; // the sizes of the first show keep the column's first width
    // A view narrower than the number column and margin leaves no room: the
    // title column then shrinks to nothing rather than below it.
    m_titleWidth = std::max(0, width() - kNumberColumnWidth - kTitleColumnMargin);
    fitColumns();
}

void ResultsView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_movingRow)
        m_currentRow = current.isValid() ? current.row() : -1; // moved from the keyboard
}

void ResultsView::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first row current when the view gains the focus without
    // one (after a menu or a dialog closes, on Tab); gaining the focus moves
    // no row here, so the view goes back to the row that was current.
    m_movingRow = true;
    QTableView::focusInEvent(event);
    m_movingRow = false;
    const QModelIndex current = currentIndex();
    if ((current.isValid() ? current.row() : -1) != m_currentRow)
        showCurrentRow();
}

void ResultsView::keyPressEvent(QKeyEvent* event)
{
    // The row's address, not the cell's text, which the view would copy.
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        event->accept();
        return;
    }
    // Tab moves within the list; with Ctrl it leaves the list, the way it
    // leaves any other control that takes Tab for itself.
    if (event->modifiers().testFlag(Qt::ControlModifier)
        && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        const bool next =
            event->key() == Qt::Key_Tab && !event->modifiers().testFlag(Qt::ShiftModifier);
        QWidget::focusNextPrevChild(next); // the view's own would move the row
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultsView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        m_selectingByMouse = true;
        pressResultRow(index.row(), event->modifiers());
        if (!event->modifiers().testFlag(Qt::ShiftModifier))
            emit rowPressed(index.row());
    }
    event->accept();
}

void ResultsView::pressResultRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        selectRowsFromCurrentTo(row);
        return;
    }
    if (row != m_currentRow) {
        setCurrentRow(row);
        return;
    }
    // Already current: a selected range shrinks to the row, without scrolling.
    showCurrentRow();
}

void ResultsView::selectRowsFromCurrentTo(int row)
{
    // With no current row the range starts at the first result row.
    const int from = std::max(m_currentRow, 0);
    const QModelIndex first = model()->index(std::min(from, row), 0);
    const QModelIndex last = model()->index(std::max(from, row), 0);
    selectionModel()->select(QItemSelection(first, last),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ResultsView::mouseMoveEvent(QMouseEvent* event)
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

void ResultsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_selectingByMouse = false;
    event->accept();
}

void ResultsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click leaves the row the first one made
    // current where it is.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        emit rowDoubleClicked(index.row());
        if (!event->modifiers().testFlag(Qt::ShiftModifier))
            emit rowPressed(index.row());
    }
    event->accept();
}

bool ResultsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != horizontalHeader()->viewport())
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true; // the header row neither selects, resizes nor opens
    default:
        return QTableView::eventFilter(watched, event);
    }
}

} // namespace sarnivo
