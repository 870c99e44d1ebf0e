#pragma once

#include "extract/SearchResult.h"
#include "shares/ShareState.h"

#include <QAbstractTableModel>
#include <QList>

namespace sarnivo {

// The result list as a table: a number, the title, what is known of the
// row's cloud-disk share, the size and date a list source gives, and the link
// the row opens. A row whose title came without a link has no number either.
class ResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NumberColumn,
        TitleColumn,
        StateColumn,
        SizeColumn,
        DateColumn,
        LinkColumn,
        ColumnCount
    };
    // The row's ShareState, in every column.
    static constexpr int ShareStateRole = Qt::UserRole + 1;

    explicit ResultsModel(QObject* parent = nullptr);

    // Replaces every row at once; no row holds a checked share yet.
    void setResults(SearchResults results);
    // Adds rows after the last, numbered on from it, none of them holding a
    // checked share yet; the rows already listed keep their places and
    // states, so that views keep where they stand.
    void appendResults(const SearchResults& results);
    const SearchResults& results() const { return m_results; }
    // The link of model row `row`; empty for a row without one or outside the list.
    QString link(int row) const;
    // Where opening the row leads: its destination, else its link.
    QString openAddress(int row) const;

    // What is known of the share of row `row`; Unsupported outside the list.
    ShareState shareState(int row) const;
    void setShareState(int row, ShareState state);
    // Every row's state at once, one for each row; any other count changes nothing.
    void setShareStates(QList<ShareState> states);
    const QList<ShareState>& shareStates() const { return m_states; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SearchResults m_results;
    QList<ShareState> m_states; // one for each row
};

// The status panels' words for a finished search.
QString FoundCountText(qsizetype n);
QString ElapsedText(double seconds);

} // namespace sarnivo
