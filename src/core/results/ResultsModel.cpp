#include "ResultsModel.h"

#include <QLocale>

namespace sarnivo {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsModel::setResults(SearchResults results)
{
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
}

QString ResultsModel::link(int row) const
{
    return row >= 0 && row < m_results.size() ? m_results.at(row).link : QString();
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
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const SearchResult& result = m_results.at(index.row());
    switch (index.column()) {
    case NumberColumn:
        return result.link.isEmpty() ? QString() : QString::number(index.row() + 1);
    case TitleColumn:
        return result.title;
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
    case LinkColumn:
        return QString();
    }
    return QVariant();
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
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
    number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return QStringLiteral("用时 ") + number + QStringLiteral(" 秒");
}

} // namespace sarnivo
