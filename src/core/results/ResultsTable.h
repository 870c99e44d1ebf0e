#pragma once

#include "results/ResultsModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <stdexcept>

namespace sarnivo {

// Raised by SetCurrentRow for a row the table does not have.
class GridIndexError : public std::runtime_error
{
public:
    GridIndexError();
};

// The results list and its status line: a header row, result rows of three
// columns (number, title, hidden link), a current row and two status panels.
//
// The table speaks in grid rows, where row 0 is the header row and result
// row k is row k. As a model it shows the result rows only: result row k is
// model row k - 1 and the header row is the horizontal header.
class ResultsTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kColumnCount = 3;
    static constexpr int kNumberColumn = 0;
    static constexpr int kTitleColumn = 1;
    static constexpr int kLinkColumn = 2;
    static constexpr int kFoundPanel = 0;
    static constexpr int kElapsedPanel = 1;

    explicit ResultsTable(QObject* parent = nullptr);

    // Header texts and the three column widths; rows, current row and
    // status panels stay as they are.
    void InitResultsTable();
    // Column 1 takes what the grid's width leaves beside the number column.
    void FitTitleColumn(int gridWidth);
    // Back to the header row alone, with no current row.
    void ResetResults();
    void AppendResultTitle(const QString& title);
    // Number and link of result row k (k >= 1), held until the next reset
    // when the table has no such row yet.
    void SetResultLink(int k, const QString& link);
    void ShowFoundCount(int n);
    void ShowElapsed(double seconds);
    // Throws GridIndexError, changing nothing, for a row outside the table.
    void SetCurrentRow(int k);
    QString GetResultLink(int k) const;

    int RowCount() const;
    int CurrentRow() const;
    QString CellText(int column, int row) const;
    int ColumnWidth(int column) const;
    QString PanelText(int panel) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Only on a real change; the grid selects that row and scrolls to it
    // (row 0: nothing selected).
    void CurrentRowChanged(int row);
    void ColumnWidthChanged(int column, int width);
    void PanelTextChanged(int panel, const QString& text);

private:
    using Row = std::array<QString, kColumnCount>;

    bool isResultIndex(const QModelIndex& index) const;
    void setColumnWidth(int column, int width);
    void setPanelText(int panel, const QString& text);
    void setCurrentRow(int row);
    static bool isValidColumn(int column) { return column >= 0 && column < kColumnCount; }

    Row m_header;
    QList<Row> m_rows;     // result rows 1 .. RowCount() - 1
    QHash<int, Row> m_held; // cells written beyond the last row, keyed by row
    std::array<int, kColumnCount> m_widths{};
    std::array<QString, 2> m_panels;
    int m_currentRow = 1;
};


} // namespace sarnivo
