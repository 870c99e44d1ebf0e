#pragma once

#include "extract/SearchResult.h"

#include <QAbstractTableModel>

namespace sarnivo {

// The result list as a table: a number, the title, and the link the row
// opens. A row whose title came without a link has no number either.
class ResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn, TitleColumn, LinkColumn, ColumnCount };

    explicit ResultsModel(QObject* parent = nullptr);

    // Replaces every row at once.
    void setResults(SearchResults results);
    const SearchResults& results() const { return m_results; }
    // The link of model row `row`; empty for a row without one or outside the list.
    QString link(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SearchResults m_results;
};

// The status panels' words for a finished search.
QString FoundCountText(qsizetype n);
QString ElapsedText(double seconds);

} // namespace sarnivo
