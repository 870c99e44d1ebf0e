#include "ResultsView.h"

#include "PlainText.h"
#include "results/ResultsFilter.h"
#include "results/ResultsModel.h"

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionHeaderV2>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// The list's own colours, the same under every skin. They are set as a
// palette and the header row is drawn here, not through a style sheet: a
// sheet of the list's own would be matched against each of its parts when
// the window starts.
const QColor kListBackground(0x00, 0x80, 0x80);
const QColor kListText(0xff, 0xff, 0x00);
const QColor kGridLines(0xc0, 0xc0, 0xc0);
const QColor kSelectedBackground(0x0a, 0x24, 0x6a);
const QColor kSelectedText(0xff, 0xff, 0xff);
const QColor kHeaderBackground(0xff, 0xff, 0x00);
const QColor kHeaderText(0x00, 0x80, 0x80);
constexpr int kListFontPixels = 15;
constexpr int kHeaderTextIndent = 2;

// The list's grid in its own grey, and its frame and the corner between its
// scroll bars as the base style draws them for a window of the list's
// colour; the scroll bars keep the desktop's colours.
class ListStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_Table_GridLineColor)
            return int(kGridLines.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_Frame && element != PE_PanelScrollAreaCorner) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOption inListColour(*option);
        inListColour.palette.setColor(QPalette::Window, kListBackground);
        QProxyStyle::drawPrimitive(element, &inListColour, painter, widget);
    }
};

// One style for every list, deleted with the application, after the windows.
QStyle* listStyle()
{
    static QPointer<ListStyle> style;
    if (!style) {
        style = new ListStyle(QApplication::style()->name());
        style->setParent(QApplication::instance());
    }
    return style;
}

// The header row: flat yellow sections, each with a grid line at its right
// and bottom, the caption indented a little.
class ListHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

    // The row's height is fixed, so its captions need not be measured for it.
    QSize sizeHint() const override { return {length(), ResultsView::kRowHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QHeaderView::paintEvent(event);
        // Past the last column the row stays yellow.
        const int used = length() - offset();
        if (used < viewport()->width()) {
            QPainter painter(viewport());
            painter.fillRect(QRect(used, 0, viewport()->width() - used, viewport()->height()),
                             kHeaderBackground);
        }
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->fillRect(rect, kHeaderBackground);
        painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), kGridLines);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), kGridLines);

        QStyleOptionHeaderV2 section;
        initStyleOption(&section);
        initStyleOptionForIndex(&section, logicalIndex);
        section.rect = rect;
        QStyleOptionHeaderV2 caption = section;
        caption.rect = rect.adjusted(kHeaderTextIndent, 0, -1, -1);
        caption.palette.setColor(QPalette::ButtonText, kHeaderText);
        style()->drawControl(QStyle::CE_HeaderLabel, &caption, painter, this);
        if (section.sortIndicator != QStyleOptionHeader::None) {
            QStyleOptionHeaderV2 arrow = section;
            arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &section, this);
            style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
        }
    }
};

// Draws a row whose share the service says is gone in grey, so the user
// passes it by before opening it; shows a row's tooltip as plain text.
class DimmedDeadRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(event->globalPos(), ToolTipText(tip), view, option.rect);
        return true;
    }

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
    QFont listFont;
    listFont.setFamilies({u"Tahoma"_s});
    listFont.setPixelSize(kListFontPixels);
    setFont(listFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kListBackground);
    colours.setColor(QPalette::Text, kListText);
    colours.setColor(QPalette::Highlight, kSelectedBackground);
    colours.setColor(QPalette::HighlightedText, kSelectedText);
    setPalette(colours);
    setStyle(listStyle());
    auto* header = new ListHeader(Qt::Horizontal, this);
    header->setFont(listFont);
    setHorizontalHeader(header);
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
    m_filter = new ResultsFilter(this);
    m_filter->setObjectName(u"rowFilter"_s);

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
    m_filter->setResultsModel(model);
    setModel(m_filter);
    m_currentRow = -1;
    // New results: no row is current and the columns keep their widths.
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        m_currentRow = -1;
        fitColumns();
    });
    // Rows the filter leaves out or brings back, or sorts anew.
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &ResultsView::followFilter);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &ResultsView::followFilter);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &ResultsView::followFilter);
    fitColumns();
}

bool ResultsView::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return true;
    if (row < -1 || (row >= 0 && m_filter->shownRow(row) < 0))
        return false;
    m_currentRow = row;
    showCurrentRow();
    if (row >= 0)
        scrollTo(m_filter->index(m_filter->shownRow(row), ResultsModel::TitleColumn));
    return true;
}

int ResultsView::firstShownRow() const
{
    return m_filter->resultRow(0);
}

int ResultsView::lastShownRow() const
{
    return m_filter->resultRow(m_filter->rowCount() - 1);
}

bool ResultsView::isResultHidden(int row) const
{
    return m_filter->shownRow(row) < 0;
}

int ResultsView::resultRowAt(const QModelIndex& index) const
{
    return index.isValid() ? m_filter->resultRow(index.row()) : -1;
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

void ResultsView::setDiskColumnShown(bool shown)
{
    m_diskShown = shown;
    fitColumns();
}

QList<int> ResultsView::shownRows() const
{
    QList<int> rows;
    rows.reserve(m_filter->rowCount());
    for (int shown = 0; shown < m_filter->rowCount(); ++shown)
        rows.append(m_filter->resultRow(shown));
    return rows;
}

void ResultsView::sortAsHeaderPressed(int column)
{
    QHeaderView* columns = horizontalHeader();
    if (column < 0 || column == ResultsModel::NumberColumn) {
        m_filter->sort(-1); // the page's order
        columns->setSortIndicatorShown(false);
        return;
    }
    const bool again = m_filter->sortColumn() == column;
    const Qt::SortOrder order = again && m_filter->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_filter->sort(column, order);
    columns->setSortIndicator(column, order);
    columns->setSortIndicatorShown(true);
}

QList<int> ResultsView::rowsOnScreen() const
{
    QList<int> rows;
    const int first = rowAt(0);
    if (first < 0)
        return rows;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_filter->rowCount() - 1;
    for (int shown = first; shown <= last; ++shown)
        rows.append(m_filter->resultRow(shown));
    return rows;
}

void ResultsView::showCurrentRow()
{
    const int shown = m_filter->shownRow(m_currentRow);
    if (shown < 0) {
        selectionModel()->clear();
    } else {
        selectionModel()->setCurrentIndex(m_filter->index(shown, 0),
                                          QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);
    }
}

void ResultsView::followFilter()
{
    // The view moves its index off a row that goes; the current row stays
    // what it was, shown selected whenever it is on the list.
    if (!showsCurrentRow())
        showCurrentRow();
}

bool ResultsView::showsCurrentRow() const
{
    const QModelIndex index = currentIndex();
    return (index.isValid() ? index.row() : -1) == m_filter->shownRow(m_currentRow);
}

void ResultsView::fitColumns()
{
    setColumnWidth(ResultsModel::NumberColumn, kNumberColumnWidth);
    const int stateWidth = m_stateShown ? kStateColumnWidth : 0;
    const int diskWidth = m_diskShown ? kDiskColumnWidth : 0;
    const int sizeWidth = m_detailsShown ? kSizeColumnWidth : 0;
    const int dateWidth = m_detailsShown ? kDateColumnWidth : 0;
    setColumnWidth(ResultsModel::TitleColumn,
                   std::max(0, m_titleWidth - stateWidth - diskWidth - sizeWidth - dateWidth));
    setColumnWidth(ResultsModel::StateColumn, stateWidth);
    setColumnHidden(ResultsModel::StateColumn, !m_stateShown);
    // The disk stands before its share's state.
    QHeaderView* columns = horizontalHeader();
    const int disk = columns->visualIndex(ResultsFilter::DiskColumn);
    const int state = columns->visualIndex(ResultsModel::StateColumn);
    if (disk > state && state >= 0)
        columns->moveSection(disk, state);
    setColumnWidth(ResultsFilter::DiskColumn, diskWidth);
    setColumnHidden(ResultsFilter::DiskColumn, !m_diskShown);
    setColumnWidth(ResultsModel::SizeColumn, sizeWidth);
    setColumnHidden(ResultsModel::SizeColumn, !m_detailsShown);
    setColumnWidth(ResultsModel::DateColumn, dateWidth);
    setColumnHidden(ResultsModel::DateColumn, !m_detailsShown);
    // Hidden, which also keeps keyboard movement out of a cell nobody sees.
    setColumnHidden(ResultsModel::LinkColumn, true);
    // Rows sorted by a column that went keep the order, without a column to
    // show it: the page's order comes back.
    if (const int sorted = m_filter->sortColumn(); sorted >= 0 && isColumnHidden(sorted))
        sortAsHeaderPressed(ResultsModel::NumberColumn);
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
    // Only the keys move the current row this way; the view also moves its
    // index when the filter takes a row away, and the current row stays.
    if (m_keysMoving)
        m_currentRow = resultRowAt(current);
}

void ResultsView::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first row current when the view gains the focus without
    // one (after a menu or a dialog closes, on Tab); gaining the focus moves
    // no row here, so the view goes back to the row that was current.
    QTableView::focusInEvent(event);
    if (!showsCurrentRow())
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
    m_keysMoving = true;
    const int before = verticalScrollBar()->value();
    QTableView::keyPressEvent(event);
    m_keysMoving = false;
    // The keys that go down: at the end, the user wants the rows after it.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool down = ((event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown)
                       && modifiers == Qt::NoModifier)
                      || (event->key() == Qt::Key_End && modifiers == Qt::ControlModifier);
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() == bar->maximum() && (before != bar->value() || down))
        emit scrolledToEnd();
}

void ResultsView::verticalScrollbarAction(int action)
{
    QTableView::verticalScrollbarAction(action);
    // The bar moves by the user's hand alone here (the wheel, a drag, its
    // arrows and groove); the new position is not its value yet. A handle
    // dragged about at the end asks only as it arrives there.
    const QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->maximum() > 0 && bar->sliderPosition() == bar->maximum();
    if (atEnd && !(bar->isSliderDown() && bar->value() == bar->maximum()))
        emit scrolledToEnd();
}

void ResultsView::mousePressEvent(QMouseEvent* event)
{
    const int row = resultRowAt(indexAt(event->position().toPoint()));
    if (event->button() == Qt::LeftButton && row >= 0) {
        m_selectingByMouse = true;
        pressResultRow(row, event->modifiers());
        if (!event->modifiers().testFlag(Qt::ShiftModifier))
            emit rowPressed(row);
    }
    event->accept();
}

void ResultsView::pressResultRow(int row, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        selectRowsFromCurrentTo(m_filter->shownRow(row));
        return;
    }
    if (row != m_currentRow) {
        setCurrentRow(row);
        return;
    }
    // Already current: a selected range shrinks to the row, without scrolling.
    showCurrentRow();
}

void ResultsView::selectRowsFromCurrentTo(int shownRow)
{
    // With no current row on the list the range starts at its first row.
    const int from = std::max(m_filter->shownRow(m_currentRow), 0);
    const QModelIndex first = m_filter->index(std::min(from, shownRow), 0);
    const QModelIndex last = m_filter->index(std::max(from, shownRow), 0);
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
    const int row = resultRowAt(indexAt(event->position().toPoint()));
    if (event->button() == Qt::LeftButton && row >= 0) {
        emit rowDoubleClicked(row);
        if (!event->modifiers().testFlag(Qt::ShiftModifier))
            emit rowPressed(row);
    }
    event->accept();
}

bool ResultsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != horizontalHeader()->viewport())
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            const int column = horizontalHeader()->logicalIndexAt(press->position().toPoint());
            if (column >= 0)
                sortAsHeaderPressed(column);
        }
        return true; // the header row neither selects, resizes nor opens
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return true; // the header row neither selects, resizes nor opens
    default:
        return QTableView::eventFilter(watched, event);
    }
}

} // namespace sarnivo
