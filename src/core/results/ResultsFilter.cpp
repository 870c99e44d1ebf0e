#include "ResultsFilter.h"

#include "ResultsModel.h"

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// The row's words for the filter: title, link and destination, one a line,
// so that no word of the filter can run from one into the next.
QString FoldedRowText(const SearchResult& result)
{
    return FoldForMatching(result.title + u'\n' + result.link + u'\n' + result.target);
}

// The one collator the titles are sorted by: Chinese order whatever the
// desktop's language (the titles are mostly Chinese), case aside, digits as
// numbers ("Part 2" before "Part 10").
const QCollator& TitleCollator()
{
    static const QCollator collator = [] {
        QCollator made(QLocale(QLocale::Chinese, QLocale::China));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        made.setNumericMode(true);
        return made;
    }();
    return collator;
}

bool OnHost(const QString& address, const QString& host)
{
    const QString rowHost = QUrl(address).host(); // lower case already
    return rowHost == host || rowHost.endsWith(u'.' + host);
}

} // namespace

ResultsFilter::ResultsFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Share states arrive while the list is shown: the rows follow them.
    setDynamicSortFilter(true);
}

void ResultsFilter::setResultsModel(ResultsModel* results)
{
    for (const QMetaObject::Connection& watched : std::as_const(m_watched))
        disconnect(watched);
    m_watched.clear();
    m_results = results;
    forgetFoldedTexts();
    if (results) {
        // Before the proxy reads the changed rows, which it does on the
        // signals that follow these.
        const auto forget = [this] { forgetFoldedTexts(); };
        m_watched = {
            connect(results, &QAbstractItemModel::modelAboutToBeReset, this, forget),
            connect(results, &QAbstractItemModel::layoutAboutToBeChanged, this, forget),
            connect(results, &QAbstractItemModel::rowsAboutToBeInserted, this, forget),
            connect(results, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget),
        };
    }
    setSourceModel(results);
}

void ResultsFilter::setHideDead(bool hide)
{
    if (hide == m_hideDead)
        return;
    m_hideDead = hide;
    changeFilter();
}

void ResultsFilter::setFilterWords(const QString& text)
{
    QStringList words =
        FoldForMatching(text).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    if (words == m_words)
        return;
    m_words = std::move(words);
    changeFilter();
}

void ResultsFilter::setDiskHost(const QString& host)
{
    const QString lower = host.trimmed().toLower();
    if (lower == m_diskHost)
        return;
    m_diskHost = lower;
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
    return m_hideDead || m_liveOnly || !m_diskHost.isEmpty() || !m_words.isEmpty();
}

int ResultsFilter::shownRow(int resultRow) const
{
    if (!m_results || resultRow < 0 || resultRow >= m_results->rowCount())
        return -1;
    return mapFromSource(m_results->index(resultRow, 0)).row();
}

int ResultsFilter::resultRow(int shownRow) const
{
    if (shownRow < 0 || shownRow >= rowCount())
        return -1;
    return mapToSource(index(shownRow, 0)).row();
}

void ResultsFilter::changeFilter()
{
    invalidateRowsFilter();
}

bool ResultsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_results)
        return true;
    const ShareState state = m_results->shareState(sourceRow);
    if (m_hideDead && state == ShareState::Dead)
        return false;
    if (m_liveOnly && state != ShareState::Valid && state != ShareState::NeedsCode)
        return false;
    if (!m_diskHost.isEmpty() && !OnHost(m_results->openAddress(sourceRow), m_diskHost))
        return false;
    return m_words.isEmpty() || matchesWords(sourceRow);
}

bool ResultsFilter::matchesWords(int row) const
{
    const QString& text = foldedText(row);
    for (const QString& word : m_words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}

const QString& ResultsFilter::foldedText(int row) const
{
    const qsizetype rows = m_results->results().size();
    if (m_folded.size() != rows)
        m_folded = QList<QString>(rows);
    QString& text = m_folded[row];
    if (text.isNull())
        text = FoldedRowText(m_results->results().at(row));
    return text;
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
        return TitleCollator().compare(x.title, y.title) < 0;
    case ResultsModel::StateColumn:
        return int(m_results->shareState(a)) < int(m_results->shareState(b));
    case ResultsModel::SizeColumn:
        return knownFirst(SizeInBytes(x.size), SizeInBytes(y.size));
    case ResultsModel::DateColumn:
        return knownFirst(DateInSeconds(x.date), DateInSeconds(y.date));
    default:
        return a < b; // the number: the page's order
    }
}

QString FoldForMatching(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

std::optional<double> SizeInBytes(QStringView text)
{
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
    const qsizetype power = prefix.isEmpty() ? 0 : u"kmgtpe"_s.indexOf(prefix) + 1;
    return number * std::pow(1024.0, double(power));
}

std::optional<qint64> DateInSeconds(QStringView text)
{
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
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    return (date.toJulianDay() - kEpochJulianDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
}

} // namespace sarnivo
