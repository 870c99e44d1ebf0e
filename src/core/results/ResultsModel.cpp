/*
 * Holds the search results and one ShareState per row in two parallel lists that are kept the same
 * length, since data() reads both with the same row. Every change goes through Qt's reset, insert
 * or dataChanged calls, so attached views and proxies follow it. setResults puts every state back
 * to Unsupported, and appendResults extends both lists together. data() serves per-column display
 * text, the row's state under ShareStateRole in any column, and the open address as the title's
 * tooltip. The two free functions build the status panels' texts.
 */
#include "ResultsModel.h"

#include <QLocale>

namespace sarnivo {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsModel::setResults(SearchResults results)
{
    beginResetModel();
    m_results = std::move(results);
    // Both lists are replaced inside the reset, so a view never sees results without matching
    // states.
    m_states = QList<ShareState>(m_results.size(), ShareState::Unsupported);
    endResetModel();
}

void ResultsModel::appendResults(const SearchResults& results)
{
    if (results.isEmpty())
        return;
    const int first = int(m_results.size());
    // With 10 rows held and 3 appended, rows 10 to 12 are announced.
    beginInsertRows(QModelIndex(), first, first + int(results.size()) - 1);
    m_results.append(results);
    // Before the views hear of the rows: they ask for the rows' states.
    m_states.resize(m_results.size(), ShareState::Unsupported);
    endInsertRows();
}

QString ResultsModel::link(int row) const
{
    return row >= 0 && row < m_results.size() ? m_results.at(row).link : QString();
}

QString ResultsModel::openAddress(int row) const
{
    return row >= 0 && row < m_results.size() ? m_results.at(row).openAddress() : QString();
}

ShareState ResultsModel::shareState(int row) const
{
    return row >= 0 && row < m_states.size() ? m_states.at(row) : ShareState::Unsupported;
}

void ResultsModel::setShareState(int row, ShareState state)
{
    // An unchanged state emits nothing, so views are not repainted for it.
    if (row < 0 || row >= m_states.size() || m_states.at(row) == state)
        return;
    m_states[row] = state;
    // The whole row is signalled: the state column's text and the ShareStateRole of every column
    // both change.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ResultsModel::setShareStates(QList<ShareState> states)
{
    // A list of the wrong size is ignored, for example 5 states for 6 rows; an identical list
    // emits nothing.
    if (states.size() != m_results.size() || states == m_states)
        return;
    m_states = std::move(states);
    // One signal for a list of thousands of rows.
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also rejects indexes of another model or outside the row and column range before
    // at() is used.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const SearchResult& result = m_results.at(index.row());
    if (role == ShareStateRole)
        return QVariant::fromValue(m_states.at(index.row()));
    // The title is cut at the list's edge; where the row leads is a hover away.
    if (role == Qt::ToolTipRole && index.column() == TitleColumn) {
        const QString address = result.openAddress();
        return address.isEmpty() ? QVariant() : QVariant(address);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NumberColumn:
        // The number is the model row plus one, so a title-only row shows no number but still
        // takes its place in the count: with row 1 linkless, row 2 shows "3".
        return result.link.isEmpty() ? QString() : QString::number(index.row() + 1);
    case TitleColumn:
        return result.title;
    case StateColumn:
        return ShareStateCaption(m_states.at(index.row()));
    case SizeColumn:
        return result.size;
    case DateColumn:
        return result.date;
    case LinkColumn:
        return result.link;
    }
    return QVariant();
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberColumn:
        return QStringLiteral("序号");
    case TitleColumn:
        return QStringLiteral("资源名称");
    case StateColumn:
        return QStringLiteral("状态");
    case SizeColumn:
        return QStringLiteral("大小");
    case DateColumn:
        return QStringLiteral("日期");
    case LinkColumn:
        return QString();
    }
    return QVariant();
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QString FoundCountText(qsizetype n)
{
    return QStringLiteral("找到 ") + QString::number(n) + QStringLiteral(" 条结果");
}

QString ElapsedText(double seconds)
{
    // Plain digits as "%.2f" writes them, with only the decimal separator
    // taken from the user's locale: no grouping, no native digits.
    QString number = QString::number(seconds, 'f', 2);
    // Examples: 1.5 becomes "1.50", and in a locale with a comma decimal separator it becomes
    // "1,50".
    number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return QStringLiteral("用时 ") + number + QStringLiteral(" 秒");
}

} // namespace sarnivo
