/*
 * Filters and sorts a ResultsModel's rows for the list view and adds a computed disk column. Two
 * proxies are stacked: RowsWithDisk, an identity proxy over the results model that appends
 * DiskColumn, and ResultsFilter on top of it. setResultsModel attaches a model to both at once. A
 * row passes the share-state, disk and filter-word tests in that order. The tests read two per-row
 * caches, the folded text and the disk, which are filled on first use and cleared just before the
 * source resets, relays out, inserts or removes rows. Sorting compares the underlying SearchResult
 * column by column, with unparsable values placed last in either direction.
 */
#include "ResultsFilter.h"

#include "ResultsModel.h"

#include <QCollator>
#include <QDate>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// The row's words for the filter: title, link and destination, one a line,
// so that no word of the filter can run from one into the next.
QString FoldedRowText(const SearchResult& result)
{
    // setFilterWords splits on white space, so no filter word can hold the newline. A word
    // therefore never matches across two fields.
    return FoldForMatching(result.title + u'\n' + result.link + u'\n' + result.target);
}

// The one collator the titles are sorted by: Chinese order whatever the
// desktop's language (the titles are mostly Chinese), case aside, digits as
// numbers ("Part 2" before "Part 10").
const QCollator& TitleCollator()
{
    // Built and configured once, on the first call; C++ static initialization makes that first
    // call happen only once.
    static const QCollator collator = [] {
        QCollator made(QLocale(QLocale::Chinese, QLocale::China));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    return collator;
}

// In m_disks, kDiskUnread marks a row whose link is not parsed yet and kNoDisk a row that is no
// share. Any other value is the row's ShareDisk as a number.
constexpr qint8 kDiskUnread = -2;
constexpr qint8 kNoDisk = -1;

// The model's rows with one column more, the disk of each row's share,
// which the filter above reads like any other column (sorting by it too).
class RowsWithDisk : public QIdentityProxyModel
{
public:
    // The filter is this proxy's parent and so outlives it, which keeps the reference valid for
    // diskOf().
    RowsWithDisk(const ResultsFilter& filter, QObject* parent)
        : QIdentityProxyModel(parent), m_filter(filter)
    {}

    // The old model's watch is dropped first, so its changes no longer signal cells of this model.
    void setSourceModel(QAbstractItemModel* source) override
    {
        disconnect(m_stateWatch);
        QIdentityProxyModel::setSourceModel(source);
        // A new share state greys the disk's cell as well as the others.
        if (source) {
            m_stateWatch =
                connect(source, &QAbstractItemModel::dataChanged, this,
                        [this](const QModelIndex& first, const QModelIndex& last) {
                            // The source signals only its own columns, which the identity proxy
                            // forwards. This adds the disk cells of the same rows: source rows 3
                            // to 5 changed means disk cells 3 to 5 repaint too.
                            emit dataChanged(diskCell(first.row()), diskCell(last.row()));
                        });
        }
    }

    // A table: no cell has rows of its own, the disk's included.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Passing no parent counts only the top-level rows. Any valid parent, the disk's cells
        // included, has no rows.
        return parent.isValid() ? 0 : QIdentityProxyModel::rowCount();
    }

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override
    {
        return !parent.isValid() && rowCount() > 0;
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // ColumnCount already includes the disk column. With no source there are no columns at
        // all.
        return parent.isValid() || !sourceModel() ? 0 : ResultsFilter::ColumnCount;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // Source columns go through the identity mapping. The disk column's cells are made here,
        // after hasIndex checks the row and column against this model's counts.
        if (column != ResultsFilter::DiskColumn)
            return QIdentityProxyModel::index(row, column, parent);
        return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
    }

    QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }

    QModelIndex sibling(int row, int column, const QModelIndex& index) const override
    {
        // Going through this->index lets a sibling in the disk column be built here; the identity
        // proxy's own sibling would ask the source, which has no such column.
        return index.isValid() ? this->index(row, column) : QModelIndex();
    }

    QModelIndex mapToSource(const QModelIndex& index) const override
    {
        // The disk's cells are this model's own.
        if (index.isValid() && index.column() == ResultsFilter::DiskColumn)
            return QModelIndex();
        return QIdentityProxyModel::mapToSource(index);
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.column() != ResultsFilter::DiskColumn)
            return QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole) {
            // The proxy's row equals the source row, so diskOf reads the same row. The caption is
            // worked out on demand and cached in the filter.
            const std::optional<ShareDisk> disk = m_filter.diskOf(index.row());
            return disk ? ShareDiskCaption(*disk) : QString();
        }
        // The share state comes from column 0, so the disk cell greys exactly as the row's other
        // cells do.
        if (role == ResultsModel::ShareStateRole)
            return this->index(index.row(), 0).data(role);
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid() || index.column() != ResultsFilter::DiskColumn)
            return QIdentityProxyModel::flags(index);
        // Flags come from column 0 for the same reason: the disk cell is selectable and enabled
        // when the row is.
        return this->index(index.row(), 0).flags();
    }

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && section == ResultsFilter::DiskColumn)
            return role == Qt::DisplayRole ? QVariant(u"网盘"_s) : QVariant();
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QModelIndex diskCell(int row) const { return index(row, ResultsFilter::DiskColumn); }

    const ResultsFilter& m_filter;
    QMetaObject::Connection m_stateWatch;
};

} // namespace

// m_withDisk gets this as its Qt parent and is deleted with the filter.
ResultsFilter::ResultsFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    m_withDisk = new RowsWithDisk(*this, this);
    // Share states arrive while the list is shown: the rows follow them.
    setDynamicSortFilter(true);
}

// Order matters here: the old watches go, the caches empty, and the new model is wired before
// either proxy switches to it. The inner proxy gets the source before the outer one, so the outer
// one sees the extra column from the start. A null model leaves the filter with no source.
void ResultsFilter::setResultsModel(ResultsModel* results)
{
    for (const QMetaObject::Connection& watched : std::as_const(m_watched))
        disconnect(watched);
    m_watched.clear();
    m_results = results;
    forgetRowTexts();
    if (results) {
        // Before the proxies read the changed rows, which they do on the
        // signals that follow these.
        const auto forget = [this] { forgetRowTexts(); };
        m_watched = {
            connect(results, &QAbstractItemModel::modelAboutToBeReset, this, forget),
            connect(results, &QAbstractItemModel::layoutAboutToBeChanged, this, forget),
            connect(results, &QAbstractItemModel::rowsAboutToBeInserted, this, forget),
            connect(results, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget),
        };
    }
    m_withDisk->setSourceModel(results);
    setSourceModel(results ? m_withDisk : nullptr);
}

void ResultsFilter::forgetRowTexts()
{
    // Emptied lists no longer match the row count, so the next read rebuilds them with every row
    // unread.
    m_folded.clear();
    m_disks.clear();
}

void ResultsFilter::setHideDead(bool hide)
{
    // An unchanged setting returns early, so the rows are not filtered again for nothing.
    if (hide == m_hideDead)
        return;
    m_hideDead = hide;
    changeFilter();
}

void ResultsFilter::setFilterWords(const QString& text)
{
    // The words are folded the same way as the row text. Example: "  ＦＯＯ  bar " gives "foo" and
    // "bar".
    QStringList words =
        FoldForMatching(text).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    if (words == m_words)
        return;
    m_words = std::move(words);
    changeFilter();
}

void ResultsFilter::setDisk(std::optional<ShareDisk> disk)
{
    if (disk == m_disk)
        return;
    m_disk = disk;
    changeFilter();
}

void ResultsFilter::setLiveSharesOnly(bool only)
{
    if (only == m_liveOnly)
        return;
    m_liveOnly = only;
    changeFilter();
}

bool ResultsFilter::isFiltering() const
{
    return m_hideDead || m_liveOnly || m_disk || !m_words.isEmpty();
}

int ResultsFilter::shownRow(int resultRow) const
{
    // Returns -1 for a row out of range, and also for a row the filter hides, because an invalid
    // index's row() is -1.
    if (!m_results || resultRow < 0 || resultRow >= m_results->rowCount())
        return -1;
    // mapFromSource expects an index of m_withDisk, this proxy's own source. Its rows are the same
    // as the results model's rows.
    return mapFromSource(m_withDisk->index(resultRow, 0)).row();
}

int ResultsFilter::resultRow(int shownRow) const
{
    if (shownRow < 0 || shownRow >= rowCount())
        return -1;
    return mapToSource(index(shownRow, 0)).row();
}

void ResultsFilter::changeFilter()
{
    // Only the filter runs again. The sort order stays as it is, and dynamic sorting keeps it up
    // to date.
    invalidateRowsFilter();
}

// Here sourceRow is an m_withDisk row, which is the same as a results row. The cheap state checks
// run first, and word matching, which may fold text, runs last.
bool ResultsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_results)
        return true;
    const ShareState state = m_results->shareState(sourceRow);
    if (m_hideDead && state == ShareState::Dead)
        return false;
    if (m_liveOnly && state != ShareState::Valid && state != ShareState::NeedsCode)
        return false;
    // diskOf gives nullopt for a row that is no share, which never equals a chosen disk, so a disk
    // filter hides such rows.
    if (m_disk && diskOf(sourceRow) != m_disk)
        return false;
    return m_words.isEmpty() || matchesWords(sourceRow);
}

bool ResultsFilter::matchesWords(int row) const
{
    // Every word must occur somewhere as a substring, in any order.
    const QString& text = foldedText(row);
    for (const QString& word : m_words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}

const QString& ResultsFilter::foldedText(int row) const
{
    // The cache is sized by the result count. When the count differs, it is rebuilt with null
    // strings, which mark rows that are not folded yet.
    const qsizetype rows = m_results->results().size();
    if (m_folded.size() != rows)
        m_folded = QList<QString>(rows);
    QString& text = m_folded[row];
    // A folded text always holds the two newlines, so it is never null again and a row is never
    // folded twice.
    if (text.isNull())
        text = FoldedRowText(m_results->results().at(row));
    return text;
}

std::optional<ShareDisk> ResultsFilter::diskOf(int row) const
{
    if (!m_results || row < 0 || row >= m_results->rowCount())
        return std::nullopt;
    const qsizetype rows = m_results->rowCount();
    // Same sizing rule as foldedText, here filled with kDiskUnread.
    if (m_disks.size() != rows)
        m_disks = QList<qint8>(rows, kDiskUnread);
    qint8& disk = m_disks[row];
    if (disk == kDiskUnread) {
        // openAddress gives the known destination when there is one, else the link, so a redirect
        // link with a known target is judged by its target.
        const std::optional<ShareLink> share = ParseShareLink(m_results->openAddress(row));
        disk = share ? qint8(share->disk) : kNoDisk;
    }
    return disk == kNoDisk ? std::nullopt : std::optional<ShareDisk>(ShareDisk(disk));
}

bool ResultsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int a = left.row();
    const int b = right.row();
    if (!m_results)
        return a < b;
    // Rows alike keep the page's order: the sort is stable and a tie is
    // "not less" either way.
    const auto knownFirst = [this](const auto& x, const auto& y) {
        if (x && y)
            return *x < *y;
        if (!x && !y)
            return false;
        // Text that is no size or date goes last whichever way the rows
        // are sorted; a descending sort asks with the two swapped.
        return (sortOrder() == Qt::AscendingOrder) == bool(x);
    };
    const SearchResult& x = m_results->results().at(a);
    const SearchResult& y = m_results->results().at(b);
    switch (left.column()) {
    case ResultsModel::TitleColumn:
        // Numeric mode compares runs of digits as numbers, so "Part 2" sorts before "Part 10".
        return TitleCollator().compare(x.title, y.title) < 0;
    case ResultsModel::StateColumn: {
        // The shares worth opening first, the dead ones after those still
        // unknown; rows that are no share go last.
        const auto rank = [](ShareState state) -> std::optional<int> {
            switch (state) {
            case ShareState::Valid:
                return 0;
            case ShareState::NeedsCode:
                return 1;
            case ShareState::Unknown:
                return 2;
            case ShareState::Checking:
                return 3;
            case ShareState::Dead:
                return 4;
            case ShareState::Unsupported:
                break;
            }
            return std::nullopt;
        };
        return knownFirst(rank(m_results->shareState(a)), rank(m_results->shareState(b)));
    }
    case ResultsModel::SizeColumn:
        return knownFirst(SizeInBytes(x.size), SizeInBytes(y.size));
    case ResultsModel::DateColumn:
        return knownFirst(DateInSeconds(x.date), DateInSeconds(y.date));
    case DiskColumn: {
        // The disks in their usual order; rows that are no share go last.
        const auto rank = [](std::optional<ShareDisk> disk) {
            // The enum's numeric value sets the order of the disks.
            return disk ? std::optional<int>(int(*disk)) : std::nullopt;
        };
        return knownFirst(rank(diskOf(a)), rank(diskOf(b)));
    }
    default:
        // Any other column, the number column included, keeps the page's order through the source
        // row.
        return a < b; // the number: the page's order
    }
}

QString FoldForMatching(const QString& text)
{
    // NFKC turns compatibility forms into plain ones before case folding. Example: a full-width
    // "Ａ" becomes "A", then "a".
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

std::optional<double> SizeInBytes(QStringView text)
{
    // Both "KB" and "KiB" count 1024 bytes. Example: "1,536 KB" gives 1536 × 1024 = 1572864, and
    // "2.5G" gives 2.5 × 1024³ = 2684354560. A bare number, or one ending in a plain "b",
    // "byte(s)" or 字节, counts as bytes.
    static const QRegularExpression form(
        uR"(^(\d+(?:,\d{3})*(?:\.\d+)?)\s*(?:([kmgtpe])(i)?b?|b|bytes?|字节)?$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString folded = text.toString().normalized(QString::NormalizationForm_KC).trimmed();
    const QRegularExpressionMatch match = form.match(folded);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = match.captured(1).remove(u',').toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString prefix = match.captured(2).toLower();
    // The prefix's place in "kmgtpe" plus one is the power of 1024: k is 1, m is 2, and so on up
    // to e, which is 6.
    const qsizetype power = prefix.isEmpty() ? 0 : u"kmgtpe"_s.indexOf(prefix) + 1;
    return number * std::pow(1024.0, double(power));
}

std::optional<qint64> DateInSeconds(QStringView text)
{
    // The pattern takes a four-digit year and a month and day of one or two digits, separated by
    // -, /, . or 年 and 月, with an optional 日. An optional time follows after white space or T, as
    // hours:minutes with optional seconds.
    static const QRegularExpression form(
        uR"(^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:(?:\s+|T)(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"_s);
    const QString folded = text.toString().normalized(QString::NormalizationForm_KC).trimmed();
    const QRegularExpressionMatch match = form.match(folded);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time = match.captured(4).isEmpty()
                           ? QTime(0, 0)
                           : QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                                   match.captured(6).toInt());
    // A month of 13 or an hour of 25 matches the pattern but fails here. The text then gets no
    // value and sorts last.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    // The clock time is counted as written, with no time zone applied. Example: 07:08 with no
    // seconds adds 7 × 3600 + 8 × 60 = 25680 seconds to the day's start.
    return (date.toJulianDay() - kEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
}

} // namespace sarnivo
