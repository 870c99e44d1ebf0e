// The rows the list shows: which are left out, in what order, and that each
// keeps its number.
#include "results/ResultsFilter.h"
#include "results/ResultsModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// Pairs a result with the share state fill() gives it, so each row of kRows holds both.
struct Row
{
    SearchResult result;
    ShareState state;
};

// Rows of a share search beside a list source's: full-width text, a row that
// opens its destination rather than the engine's redirect, every share state.
const QList<Row> kRows = {
    {{u"Windows 7 旗舰版 ISO"_s, u"https://pan.baidu.com/s/1abc"_s}, ShareState::Valid},
    {{u"ＷＩＮＤＯＷＳ　１０ 专业版"_s, u"https://pan.quark.cn/s/xyz"_s}, ShareState::Dead},
    {{u"Office 2019"_s, u"http://www.baidu.com/link?url=r3"_s, u"https://example.org/office"_s},
     ShareState::Unsupported},
    {{u"win7 驱动"_s, u"https://pan.baidu.com/s/1def"_s}, ShareState::NeedsCode},
    {{u"Ubuntu"_s, u"magnet:?xt=urn:btih:AAAA"_s}, ShareState::Unknown},
};

// Results go in first and states second: setResults drops earlier states (the model tests check
// this), and setShareStates only takes a list as long as the rows.
void fill(ResultsModel& model, const QList<Row>& rows)
{
    SearchResults results;
    QList<ShareState> states;
    for (const Row& row : rows) {
        results.append(row.result);
        states.append(row.state);
    }
    model.setResults(results);
    model.setShareStates(states);
}

// The numbers of the rows shown, top down, as the number column shows them.
QList<int> shownNumbers(const QAbstractItemModel& rows)
{
    // The number column holds the 1-based model row for any row with a link, so the list shows
    // which model rows the proxy keeps and in what order.
    QList<int> numbers;
    for (int row = 0; row < rows.rowCount(); ++row)
        numbers.append(rows.index(row, ResultsModel::NumberColumn).data().toInt());
    return numbers;
}

} // namespace

class TestResultsFilter : public QObject
{
    Q_OBJECT

private slots:
    void filter_leavesOutWhatItIsAsked_data();
    void filter_leavesOutWhatItIsAsked();
    void filter_followsSharesAndNewRows();
    void diskColumn_namesTheDiskOfEachShare();
    void sort_byShareState_usableFirstNoShareLast();
    void sort_byEachColumnAndBackToThePagesOrder_data();
    void sort_byEachColumnAndBackToThePagesOrder();
    void sizeInBytes_data();
    void sizeInBytes();
    void dateInSeconds_data();
    void dateInSeconds();
};

void TestResultsFilter::filter_leavesOutWhatItIsAsked_data()
{
    QTest::addColumn<QString>("words");
    // A -1 here becomes std::nullopt when the test runs, meaning no disk filter.
    QTest::addColumn<int>("disk"); // a ShareDisk, -1 for every row
    QTest::addColumn<bool>("liveOnly");
    QTest::addColumn<bool>("hideDead");
    QTest::addColumn<QList<int>>("shown");

    const int anyDisk = -1;
    const int baidu = int(ShareDisk::Baidu);
    QTest::newRow("nothing asked")
        << QString() << anyDisk << false << false << QList<int>{1, 2, 3, 4, 5};
    // Blank words, an ideographic space among ASCII ones, hide nothing and count as no filtering.
    QTest::newRow("blank words") << u" 　 "_s << anyDisk << false << false
                                 << QList<int>{1, 2, 3, 4, 5};
    // Matching folds case and width: "windows" also matches row 2's full-width title.
    QTest::newRow("a word, full-width title too")
        << u"windows"_s << anyDisk << false << false << QList<int>{1, 2};
    // A full-width word matches ASCII titles too: rows 1 and 4 contain "win", and row 2 matches
    // through its full-width title.
    QTest::newRow("full-width word")
        << u"ＷＩＮ"_s << anyDisk << false << false << QList<int>{1, 2, 4};
    QTest::newRow("every word must match, any case")
        << u"WINDOWS iso"_s << anyDisk << false << false << QList<int>{1};
    // An ideographic space splits words like an ASCII one: only row 2 has both "windows" and "10".
    QTest::newRow("ideographic space between words")
        << u"windows　10"_s << anyDisk << false << false << QList<int>{2};
    QTest::newRow("chinese word and extra spaces")
        << u"  win7   驱动 "_s << anyDisk << false << false << QList<int>{4};
    // Words are also looked for in the address the row opens.
    QTest::newRow("the destination is an address")
        << u"example.org/office"_s << anyDisk << false << false << QList<int>{3};
    // The raw link is searched as well, not only the destination.
    QTest::newRow("so is the link")
        << u"link?url=r3"_s << anyDisk << false << false << QList<int>{3};
    // Every word must match, and no title has both.
    QTest::newRow("no row") << u"windows linux"_s << anyDisk << false << false << QList<int>{};
    // Row 3's link is on Baidu's host, but it is no share and opens its destination.
    QTest::newRow("one disk") << QString() << baidu << false << false << QList<int>{1, 4};
    // Row 2 is the only row on this disk.
    QTest::newRow("another disk") << QString() << int(ShareDisk::Quark) << false << false
                                  << QList<int>{2};
    QTest::newRow("a disk without rows")
        << QString() << int(ShareDisk::Pan123) << false << false << QList<int>{};
    // Only Valid and NeedsCode count as live, so rows 1 and 4 stay; Unsupported and Unknown go
    // along with Dead.
    QTest::newRow("live shares only") << QString() << anyDisk << true << false << QList<int>{1, 4};
    // Hiding dead shares removes only row 2.
    QTest::newRow("dead shares hidden")
        << QString() << anyDisk << false << true << QList<int>{1, 3, 4, 5};
    // Words and disk combine: "win7" matches only row 4, which is on that disk too.
    QTest::newRow("words on one disk") << u"win7"_s << baidu << false << false << QList<int>{4};
    // "windows" matches rows 1 and 2; row 2 is dead, so only row 1 is left.
    QTest::newRow("words among live shares")
        << u"windows"_s << anyDisk << true << true << QList<int>{1};
}

void TestResultsFilter::filter_leavesOutWhatItIsAsked()
{
    QFETCH(QString, words);
    QFETCH(int, disk);
    QFETCH(bool, liveOnly);
    QFETCH(bool, hideDead);
    QFETCH(QList<int>, shown);

    ResultsModel model;
    fill(model, kRows);
    ResultsFilter rows;
    // The tester checks every change the proxy announces against the item model rules; it is
    // attached before the source is set, so that step is checked too.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setResultsModel(&model);
    rows.setFilterWords(words);
    rows.setDisk(disk < 0 ? std::nullopt : std::optional<ShareDisk>(ShareDisk(disk)));
    rows.setLiveSharesOnly(liveOnly);
    rows.setHideDead(hideDead);

    QCOMPARE(shownNumbers(rows), shown);
    // isFiltering is true when rows are hidden, or when non-blank words or a disk are set, even if
    // every row still matches.
    QCOMPARE(rows.isFiltering(),
             shown.size() < kRows.size() || !words.trimmed().isEmpty() || disk >= 0);
    // resultRow maps a shown row to its model row and shownRow maps back; number n is model row
    // n-1.
    for (int k = 0; k < shown.size(); ++k) {
        QCOMPARE(rows.resultRow(k), shown[k] - 1);
        QCOMPARE(rows.shownRow(shown[k] - 1), k);
    }
    // Model rows that are filtered out map to -1.
    for (int number = 1; number <= kRows.size(); ++number) {
        if (!shown.contains(number))
            QCOMPARE(rows.shownRow(number - 1), -1);
    }
}

void TestResultsFilter::filter_followsSharesAndNewRows()
{
    ResultsModel model;
    fill(model, kRows);
    ResultsFilter rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setResultsModel(&model);
    rows.setHideDead(true);
    rows.setFilterWords(u"win"_s);
    // Row 2 matches "win" through its full-width title but is dead, so rows 1 and 4 remain.
    QCOMPARE(shownNumbers(rows), (QList<int>{1, 4}));

    // An answer that comes while the rows are shown.
    model.setShareState(0, ShareState::Dead);
    // Model row 0 turning Dead removes it at once, so the proxy re-reads a state when it changes.
    QCOMPARE(shownNumbers(rows), QList<int>{4});
    model.setShareState(1, ShareState::Valid);
    // Model row 1 turning Valid brings row 2 back in its page place, ahead of row 4.
    QCOMPARE(shownNumbers(rows), (QList<int>{2, 4}));

    // New rows are read afresh, not through what the old ones said.
    model.setResults(
        {{u"Linux"_s, u"https://a.example/1"_s}, {u"win11"_s, u"https://b.example"_s}});
    // Only "win11" matches. The new rows start without the old rows' states, so hideDead does not
    // remove them.
    QCOMPARE(shownNumbers(rows), QList<int>{2});
    rows.setFilterWords(QString());
    rows.setHideDead(false);
    // With both filters cleared, both new rows show.
    QCOMPARE(shownNumbers(rows), (QList<int>{1, 2}));
}

void TestResultsFilter::diskColumn_namesTheDiskOfEachShare()
{
    // Each disk's share addresses, the other hosts and forms among them; a
    // disk's pages that are no share; a redirect that opens a share.
    const QList<std::pair<SearchResult, QString>> rowsAndDisks = {
        {{u"a"_s, u"https://pan.quark.cn/s/abc"_s}, u"夸克"_s},
        {{u"b"_s, u"https://pan.baidu.com/disk/home"_s}, QString()},
        {{u"c"_s, u"https://www.aliyundrive.com/s/abc"_s}, u"阿里"_s},
        {{u"d"_s, u"https://115cdn.com/s/abc?password=x1"_s}, u"115"_s},
        {{u"e"_s, u"https://www.123684.com/s/abc"_s}, u"123"_s},
        {{u"f"_s, u"http://www.baidu.com/link?url=r1"_s, u"https://pan.baidu.com/s/1abc"_s},
         u"百度"_s},
        {{u"g"_s, u"https://www.alipan.com/s/def"_s}, u"阿里"_s},
        {{u"h"_s, u"magnet:?xt=urn:btih:AAAA"_s}, QString()},
        {{u"i"_s, u"https://pan.baidu.com/share/init?surl=abc"_s}, u"百度"_s},
    };
    SearchResults results;
    for (const auto& [result, disk] : rowsAndDisks)
        results.append(result);
    ResultsModel model;
    model.setResults(results);
    ResultsFilter rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setResultsModel(&model);

    // The proxy adds one column after the model's last: the disk column, with its own caption.
    QCOMPARE(rows.columnCount(), ResultsModel::ColumnCount + 1);
    QCOMPARE(rows.headerData(ResultsFilter::DiskColumn, Qt::Horizontal).toString(), u"网盘"_s);
    for (int row = 0; row < rowsAndDisks.size(); ++row) {
        const QModelIndex cell = rows.index(row, ResultsFilter::DiskColumn);
        QCOMPARE(cell.data().toString(), rowsAndDisks[row].second);
        // The disk cell has the same flags as a model cell, so it behaves like the rest of the
        // row.
        QCOMPARE(cell.flags(), rows.index(row, ResultsModel::TitleColumn).flags());
    }
    // The disk's cells carry the row's share state, so a dead row is grey throughout.
    model.setShareState(2, ShareState::Dead);
    QCOMPARE(rows.index(2, ResultsFilter::DiskColumn)
                 .data(ResultsModel::ShareStateRole)
                 .value<ShareState>(),
             ShareState::Dead);

    // Sorted by disk: in the disks' order, rows that are no share last.
    rows.sort(ResultsFilter::DiskColumn, Qt::AscendingOrder);
    // Ascending by disk follows the same disk order as shownByDisk below, keeps page order within
    // a disk, and puts rows 2 and 8 last because they are no share.
    QCOMPARE(shownNumbers(rows), (QList<int>{6, 9, 1, 3, 7, 4, 5, 2, 8}));
    // Back to page order before the per-disk checks.
    rows.sort(ResultsModel::NumberColumn, Qt::AscendingOrder);

    // Narrowed to one disk, then to each in turn.
    const QList<std::pair<ShareDisk, QList<int>>> shownByDisk = {
        {ShareDisk::Baidu, {6, 9}}, {ShareDisk::Quark, {1}},  {ShareDisk::Aliyun, {3, 7}},
        {ShareDisk::Pan115, {4}},   {ShareDisk::Pan123, {5}},
    };
    for (const auto& [disk, numbers] : shownByDisk) {
        // Both hosts of one disk (rows 3 and 7) come out under the same disk, and a share address
        // carrying a password query is still recognised.
        rows.setDisk(disk);
        QCOMPARE(shownNumbers(rows), numbers);
    }
    rows.setDisk(std::nullopt);
    // std::nullopt lifts the disk filter, so all nine rows show again.
    QCOMPARE(rows.rowCount(), rowsAndDisks.size());

    // New rows: their own disks, not what the old rows said.
    model.setResults({{u"x"_s, u"https://www.123pan.com/s/x"_s}});
    // A new row gets its disk from its own address, on a host that none of the earlier rows used.
    QCOMPARE(rows.index(0, ResultsFilter::DiskColumn).data().toString(), u"123"_s);
}

void TestResultsFilter::sort_byShareState_usableFirstNoShareLast()
{
    ResultsModel model;
    fill(model, kRows); // valid, dead, no share, needs a code, unknown
    ResultsFilter rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setResultsModel(&model);

    rows.sort(ResultsModel::StateColumn, Qt::AscendingOrder);
    // Ascending: Valid, NeedsCode, Unknown, Dead, and Unsupported (no share) last.
    QCOMPARE(shownNumbers(rows), (QList<int>{1, 4, 5, 2, 3}));
    rows.sort(ResultsModel::StateColumn, Qt::DescendingOrder);
    // Descending reverses the share states but keeps Unsupported last.
    QCOMPARE(shownNumbers(rows), (QList<int>{2, 5, 4, 1, 3}));
    // An answer that comes while sorted moves its row.
    model.setShareState(1, ShareState::Valid);
    // Rows 1 and 2 are now both Valid; equal keys keep page order, so 1 comes before 2 even when
    // descending.
    QCOMPARE(shownNumbers(rows), (QList<int>{5, 4, 1, 2, 3}));
}

void TestResultsFilter::sort_byEachColumnAndBackToThePagesOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QList<int>>("numbers");

    const auto up = Qt::AscendingOrder;
    const auto down = Qt::DescendingOrder;
    // Rows with equal keys keep the page's order; text that is no size or
    // date goes last both ways.
    QTest::newRow("size up") << int(ResultsModel::SizeColumn) << up
                             << QList<int>{7, 5, 2, 1, 4, 3, 6};
    // Descending reverses only the sizes that parse; rows 3 and 6 stay last.
    QTest::newRow("size down") << int(ResultsModel::SizeColumn) << down
                               << QList<int>{4, 1, 2, 5, 7, 3, 6};
    // Row 7's full-width date equals row 1's and row 5 is later the same day, so the order is 2023
    // (2), then 1 and 7 tied in page order, then 5, then 2025 (4); "昨天" and the impossible
    // 2024-02-30 go last.
    QTest::newRow("date up") << int(ResultsModel::DateColumn) << up
                             << QList<int>{2, 1, 7, 5, 4, 3, 6};
    // Descending keeps the tie between 1 and 7 in page order.
    QTest::newRow("date down") << int(ResultsModel::DateColumn) << down
                               << QList<int>{4, 5, 1, 7, 2, 3, 6};
    // Case is ignored, so "A" (2) and "a" (6) tie and keep page order; "part 2" sorts before "part
    // 10" because the digits compare as numbers.
    QTest::newRow("title up, case aside, numbers as numbers")
        << int(ResultsModel::TitleColumn) << up << QList<int>{2, 6, 1, 7, 5, 4, 3};
    QTest::newRow("number down") << int(ResultsModel::NumberColumn) << down
                                 << QList<int>{7, 6, 5, 4, 3, 2, 1};
}

void TestResultsFilter::sort_byEachColumnAndBackToThePagesOrder()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QList<int>, numbers);

    ResultsModel model;
    model.setResults({
        {u"b"_s, u"magnet:?1"_s, {}, u"1.4 GB"_s, u"2024-03-01"_s},
        {u"A"_s, u"magnet:?2"_s, {}, u"700 MB"_s, u"2023/11/20"_s},
        {u"part 10"_s, u"magnet:?3"_s, {}, QString(), u"昨天"_s},
        {u"part 2"_s, u"magnet:?4"_s, {}, u"12.8 GiB"_s, u"2025年7月14日"_s},
        {u"C"_s, u"magnet:?5"_s, {}, u"1,024 KB"_s, u"2024-03-01 08:30"_s},
        {u"a"_s, u"magnet:?6"_s, {}, u"未知"_s, u"2024-02-30"_s},
        {u"B"_s, u"magnet:?7"_s, {}, u"512 B"_s, u"２０２４．３．１"_s},
    });
    ResultsFilter rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setResultsModel(&model);

    rows.sort(column, order);
    // After any sort, turning on a filter and then sorting by number must still give page order.
    QCOMPARE(shownNumbers(rows), numbers);
    // The number column gives the page's order back, a filter and all.
    rows.setFilterWords(u"part"_s);
    rows.sort(ResultsModel::NumberColumn, Qt::AscendingOrder);
    // "part" leaves rows 3 and 4, in page order.
    QCOMPARE(shownNumbers(rows), (QList<int>{3, 4}));
    rows.setFilterWords(QString());
    // Clearing the filter keeps the number order it was given.
    QCOMPARE(shownNumbers(rows), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

void TestResultsFilter::sizeInBytes_data()
{
    QTest::addColumn<QString>("text");
    // -1 in this column means no value is expected.
    QTest::addColumn<double>("bytes"); // -1: not a size

    // Units are binary: GB counts 1024^3 bytes, the same as GiB.
    QTest::newRow("GB") << u"1.4 GB"_s << 1.4 * 1024 * 1024 * 1024;
    QTest::newRow("MB without space") << u"700MB"_s << 700.0 * 1024 * 1024;
    QTest::newRow("GiB") << u"12.8 GiB"_s << 12.8 * 1024 * 1024 * 1024;
    // A comma groups thousands, and units ignore case.
    QTest::newRow("grouped KB, lower case") << u"1,024 kb"_s << 1024.0 * 1024;
    // A single letter is enough for the unit.
    QTest::newRow("a letter alone") << u"2G"_s << 2.0 * 1024 * 1024 * 1024;
    QTest::newRow("bytes") << u"512 B"_s << 512.0;
    // A bare number counts as bytes; surrounding spaces are ignored.
    QTest::newRow("a bare number") << u" 1234 "_s << 1234.0;
    // Full-width digits and letters are read like ASCII ones.
    QTest::newRow("full-width") << u"３ＭＢ"_s << 3.0 * 1024 * 1024;
    QTest::newRow("empty") << QString() << -1.0;
    QTest::newRow("words") << u"未知"_s << -1.0;
    QTest::newRow("no number") << u"GB"_s << -1.0;
    QTest::newRow("unknown unit") << u"1.4 XB"_s << -1.0;
    // A negative size is refused rather than sorted before zero.
    QTest::newRow("negative") << u"-1 MB"_s << -1.0;
    // A number with two points is refused whole, not read as a prefix.
    QTest::newRow("two points") << u"1.2.3 MB"_s << -1.0;
}

void TestResultsFilter::sizeInBytes()
{
    QFETCH(QString, text);
    QFETCH(double, bytes);
    const std::optional<double> size = SizeInBytes(text);
    // The optional is set exactly when the table gives a size.
    QCOMPARE(size.has_value(), bytes >= 0);
    if (size)
        QCOMPARE(*size, bytes);
}

void TestResultsFilter::dateInSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds"); // -1: not a date

    // Dates are read as UTC, so the expected seconds need no time zone.
    const qint64 march1 = 1709251200; // 2024-03-01 00:00 UTC
    QTest::newRow("dashes") << u"2024-03-01"_s << march1;
    // One-digit month and day are accepted with slashes.
    QTest::newRow("slashes, one digit") << u"2024/3/1"_s << march1;
    QTest::newRow("points") << u"2024.03.01"_s << march1;
    // The date markers used in Chinese dates separate the parts too.
    QTest::newRow("chinese") << u"2024年3月1日"_s << march1;
    QTest::newRow("with minutes") << u"2024-03-01 08:30"_s << march1 + 8 * 3600 + 30 * 60;
    QTest::newRow("with seconds, T")
        << u"2024-03-01T08:30:15"_s << march1 + 8 * 3600 + 30 * 60 + 15;
    // 2024 is a leap year, so 29 February is the day before march1.
    QTest::newRow("leap day") << u"2024-02-29"_s << march1 - 86400;
    // 2023 is not a leap year, so its 29 February is refused, not rolled into March.
    QTest::newRow("no such day") << u"2023-02-29"_s << qint64(-1);
    QTest::newRow("no such month") << u"2024-13-01"_s << qint64(-1);
    // Out-of-range times are refused as well as out-of-range dates.
    QTest::newRow("no such hour") << u"2024-03-01 25:00"_s << qint64(-1);
    // A two-digit year is refused rather than guessed.
    QTest::newRow("two-digit year") << u"24-03-01"_s << qint64(-1);
    // Relative text such as "3 天前" gives no date, so those rows sort last.
    QTest::newRow("words") << u"3 天前"_s << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
}

void TestResultsFilter::dateInSeconds()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    const std::optional<qint64> date = DateInSeconds(text);
    // The optional is set exactly when the table gives seconds.
    QCOMPARE(date.has_value(), seconds >= 0);
    if (date)
        QCOMPARE(*date, seconds);
}

QTEST_GUILESS_MAIN(TestResultsFilter)

#include "tst_resultsfilter.moc"
