#include "ResultsTable.h"

#include <QLocale>

#include <algorithm>

namespace sarnivo {

namespace {

// Grid geometry: the number column, the room the grid keeps beside the
// title column (scroll bar and borders), and the title column after set-up.
constexpr int kNumberColumnWidth = 50;
constexpr int kTitleColumnMargin = 30;
constexpr int kTitleColumnWidth = 520;
// What a grid column measures before set-up.
constexpr int kDefaultColumnWidth = 64;

} // namespace

GridIndexError::GridIndexError()
    : std::runtime_error("Grid index out of range")
{
}

ResultsTable::ResultsTable(QObject* parent)
    : QAbstractTableModel(parent)
{
    m_rows.append(Row{}); // one empty result row until the first search
    m_widths.fill(kDefaultColumnWidth);
}

void ResultsTable::InitResultsTable()
{
    m_header[kNumberColumn] = QStringLiteral("序号");
    m_header[kTitleColumn] = QStringLiteral("资源名称");
    emit headerDataChanged(Qt::Horizontal, kNumberColumn, kTitleColumn);
    setColumnWidth(kNumberColumn, kNumberColumnWidth);
    setColumnWidth(kTitleColumn, kTitleColumnWidth);
    setColumnWidth(kLinkColumn, 0);
}

void ResultsTable::FitTitleColumn(int gridWidth)
{
    // A window narrower than the number column and margin leaves no room:
    // the title column then shrinks to nothing rather than below it.
    setColumnWidth(kTitleColumn,
                   std::max(0, gridWidth - kNumberColumnWidth - kTitleColumnMargin));
}

void ResultsTable::ResetResults()
{
    beginResetModel();
    m_rows.clear();
    m_held.clear();
    endResetModel();
    setCurrentRow(0);
}

void ResultsTable::AppendResultTitle(const QString& title)
{
    const int newRow = RowCount();
    beginInsertRows(QModelIndex(), newRow - 1, newRow - 1);
    // Number and link may have been written before the row existed.
    Row row = m_held.take(newRow);
    row[kTitleColumn] = title;
    m_rows.append(std::move(row));
    endInsertRows();
}

void ResultsTable::SetResultLink(int k, const QString& link)
{
    // Row 0 is the header; it holds no result.
    if (k < 1)
        return;
    if (k < RowCount()) {
        Row& row = m_rows[k - 1];
        row[kNumberColumn] = QString::number(k);
        row[kLinkColumn] = link;
        emit dataChanged(index(k - 1, kNumberColumn), index(k - 1, kLinkColumn));
        return;
    }
    Row& held = m_held[k];
    held[kNumberColumn] = QString::number(k);
    held[kLinkColumn] = link;
}

void ResultsTable::ShowFoundCount(int n)
{
    setPanelText(kFoundPanel, FoundCountText(n));
}

void ResultsTable::ShowElapsed(double seconds)
{
    setPanelText(kElapsedPanel, ElapsedText(seconds));
}

void ResultsTable::SetCurrentRow(int k)
{
    if (k == m_currentRow)
        return;
    if (k < 0 || k >= RowCount())
        throw GridIndexError();
    setCurrentRow(k);
}

QString ResultsTable::GetResultLink(int k) const
{
    return CellText(kLinkColumn, k);
}

int ResultsTable::RowCount() const
{
    return int(m_rows.size()) + 1;
}

int ResultsTable::CurrentRow() const
{
    return m_currentRow;
}

QString ResultsTable::CellText(int column, int row) const
{
    if (!isValidColumn(column) || row < 0)
        return QString();
    if (row == 0)
        return m_header[column];
    if (row < RowCount())
        return m_rows.at(row - 1)[column];
    const auto held = m_held.constFind(row);
    return held == m_held.cend() ? QString() : held.value()[column];
}

int ResultsTable::ColumnWidth(int column) const
{
    return isValidColumn(column) ? m_widths[column] : 0;
}

QString ResultsTable::PanelText(int panel) const
{
    return panel >= 0 && panel < int(m_panels.size()) ? m_panels[panel] : QString();
}

int ResultsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !isResultIndex(index))
        return QVariant();
    return m_rows.at(index.row())[index.column()];
}

QVariant ResultsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && isValidColumn(section))
            return m_header[section];
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResultsTable::flags(const QModelIndex& index) const
{
    if (!isResultIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool ResultsTable::isResultIndex(const QModelIndex& index) const
{
    // Views ask with invalid indexes too; that is no fault worth a warning.
    return index.isValid() && index.model() == this && index.row() < int(m_rows.size())
           && isValidColumn(index.column());
}

void ResultsTable::setColumnWidth(int column, int width)
{
    if (m_widths[column] == width)
        return;
    m_widths[column] = width;
    emit ColumnWidthChanged(column, width);
}

void ResultsTable::setPanelText(int panel, const QString& text)
{
    if (m_panels[panel] == text)
        return;
    m_panels[panel] = text;
    emit PanelTextChanged(panel, text);
}

void ResultsTable::setCurrentRow(int row)
{
    if (m_currentRow == row)
        return;
    m_currentRow = row;
    emit CurrentRowChanged(row);
}

} // namespace sarnivo
