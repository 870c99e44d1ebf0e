#pragma once

#include "results/ResultsModel.h"
#include "shares/ShareLink.h"
#include "shares/ShareState.h"

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace sarnivo {

// The rows of a ResultsModel as the list shows them: some left out, in the
// order asked for. A row keeps its own number whatever is left out and
// however the rows are sorted; sorting by the number column gives the
// page's order back.
//
// Besides the model's columns it has one more, DiskColumn (header 网盘):
// the disk of the row's share as ShareDiskCaption names it (百度, 夸克, 阿里,
// 115, 123), empty for a row whose address is no share. Its cells carry the
// row's ShareStateRole like the others.
//
// What leaves a row out, each independent of the others:
// - hide dead: its share is dead;
// - words: not every word of the filter text is in its title or address;
// - disk: its address is no share of that disk;
// - live shares only: its share did not answer valid or needs-a-code.
// Share states change while the list is shown; the rows follow at once.
class ResultsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // The column after the model's own: the disk of the row's share.
    static constexpr int DiskColumn = ResultsModel::ColumnCount;
    static constexpr int ColumnCount = DiskColumn + 1;

    explicit ResultsFilter(QObject* parent = nullptr);

    // The rows to show; also what the filter's own row numbers refer to.
    void setResultsModel(ResultsModel* results);
    ResultsModel* resultsModel() const { return m_results; }

    void setHideDead(bool hide);
    bool hidesDead() const { return m_hideDead; }

    // Words split at white space; a row stays when each is found in its
    // title, link or destination, without regard to case, full-width letters
    // and digits counting as their half-width forms. Blank text: every row.
    void setFilterWords(const QString& text);
    QStringList filterWords() const { return m_words; }

    // Only rows whose address (ResultsModel::openAddress) is a share of
    // `disk` stay, as ParseShareLink reads it. Nothing: every row.
    void setDisk(std::optional<ShareDisk> disk);
    std::optional<ShareDisk> disk() const { return m_disk; }

    // Only rows whose share answered valid or needs-a-code stay.
    void setLiveSharesOnly(bool only);
    bool liveSharesOnly() const { return m_liveOnly; }

    // Whether anything above may leave a row out.
    bool isFiltering() const;

    // Result row (the model's) to the row shown, -1 when left out; and back,
    // -1 for a row not shown.
    int shownRow(int resultRow) const;
    int resultRow(int shownRow) const;

    // The disk of the share of result row `row`; nothing for a row whose
    // address is no share, or outside the list.
    std::optional<ShareDisk> diskOf(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool matchesWords(int row) const;
    const QString& foldedText(int row) const;
    void changeFilter();
    void forgetRowTexts();

    ResultsModel* m_results = nullptr;
    QAbstractProxyModel* m_withDisk = nullptr; // the model's rows with the disk column
    bool m_hideDead = false;
    bool m_liveOnly = false;
    QStringList m_words; // folded
    std::optional<ShareDisk> m_disk;
    // Each row's title, link and destination folded for the words, and the
    // disk of its share, made when first asked for and dropped whenever the
    // rows change.
    mutable QList<QString> m_folded;
    mutable QList<qint8> m_disks;             // kDiskUnread, kNoDisk or a ShareDisk
    QList<QMetaObject::Connection> m_watched; // what tells it the rows change
};

// Text as the filter compares it: compatibility forms decomposed (so that
// full-width letters and digits become their half-width ones, the
// ideographic space a space) and case folded.
QString FoldForMatching(const QString& text);

// A size as list sites write it ("1.4 GB", "700MB", "12.8 GiB", "1,024 KB",
// "512 B", a bare number of bytes), in bytes; a K is 1024. Nothing for text
// that is not a size.
std::optional<double> SizeInBytes(QStringView text);

// A date as list sites write it ("2024-03-01", "2024/3/1", "2024.03.01",
// "2024年3月1日", each with an optional "12:30" or "12:30:45" after it), as
// seconds since 1970 in UTC. Nothing for text that is not a date.
std::optional<qint64> DateInSeconds(QStringView text);

} // namespace sarnivo
