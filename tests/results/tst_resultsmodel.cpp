/*
 * Checks ResultsModel, the table behind the results list, and the two status texts FoundCountText
 * and ElapsedText. Rows arrive through setResults, which resets the model and drops every share
 * state, or through appendResults, which inserts rows at the end and keeps the rows above. Share
 * states come separately through setShareState and setShareStates, and are read back through
 * data() with ShareStateRole and through the state column. The cells helper turns every display
 * cell into text, so a whole table can be compared at once. The locale tests change the default
 * locale, and cleanup sets it back after each test function.
 */
#include "results/ResultsModel.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

// The model's cells, row by row, in the order of its columns.
QList<QStringList> cells(const ResultsModel& model)
{
    // Uses the display role of every cell; a cell with no value becomes an empty string.
    QList<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cellsOfRow;
        for (int column = 0; column < model.columnCount(); ++column)
            cellsOfRow.append(model.data(model.index(row, column)).toString());
        rows.append(cellsOfRow);
    }
    return rows;
}

} // namespace

class TestResultsModel : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after every test function.
    void cleanup();

    void rows_numberOnlyTheLinkedOnes_data();
    void rows_numberOnlyTheLinkedOnes();
    void headers_nameNumberAndTitleOnly();
    void cells_areReadOnlyAndOutsideGiveNothing();
    void setResults_replacesEveryRowAtOnce();
    void appendResults_addsRowsNumberedOnAndKeepsTheRowsAbove();
    void openAddress_isTheTargetElseTheLink_data();
    void openAddress_isTheTargetElseTheLink();
    void shareState_showsInItsColumnAndIsDroppedWithTheRows();
    void foundCount_data();
    void foundCount();
    void elapsed_data();
    void elapsed();
};

void TestResultsModel::cleanup()
{
    // Resetting to C keeps the German or Arabic separators set by the locale tests from leaking
    // into later tests.
    QLocale::setDefault(QLocale::c());
}

void TestResultsModel::rows_numberOnlyTheLinkedOnes_data()
{
    QTest::addColumn<SearchResults>("results");
    // number, title, share state, size, date, link
    QTest::addColumn<QList<QStringList>>("expected");

    // Empty text stands for a cell that shows nothing.
    const QString none;
    QTest::newRow("none") << SearchResults() << QList<QStringList>();
    QTest::newRow("all linked") << SearchResults{{u"a"_s, u"http://x/1"_s},
                                                 {u"b"_s, u"http://x/2"_s}}

                                << QList<QStringList>{
                                       {u"1"_s, u"a"_s, none, none, none, u"http://x/1"_s},
                                       {u"2"_s, u"b"_s, none, none, none, u"http://x/2"_s}};
    // The number is the row's place in the list, shown only where opening
    // the row leads somewhere.
    QTest::newRow("a title without a link between")
        << SearchResults{{u"a"_s, u"http://x/1"_s}, {u"b"_s, QString()}, {u"c"_s, u"http://x/3"_s}}

        << QList<QStringList>{{u"1"_s, u"a"_s, none, none, none, u"http://x/1"_s},
                              {none, u"b"_s, none, none, none, none},
                              {u"3"_s, u"c"_s, none, none, none, u"http://x/3"_s}};
    // An empty title does not stop numbering; the link alone decides.
    QTest::newRow("empty title, with a link")
        << SearchResults{{QString(), u"magnet:?xt=urn:btih:1"_s}}
        << QList<QStringList>{{u"1"_s, none, none, none, none, u"magnet:?xt=urn:btih:1"_s}};
    // A list page's size and date stand in their own columns; a row the page
    // gave none keeps them empty.
    QTest::newRow("a list source's sizes and dates")
        << SearchResults{{u"a"_s, u"magnet:?xt=urn:btih:1"_s, none, u"1.2 GB"_s, u"2024-05-01"_s},
                         {u"b"_s, u"magnet:?xt=urn:btih:2"_s}}
        << QList<QStringList>{
               {u"1"_s, u"a"_s, none, u"1.2 GB"_s, u"2024-05-01"_s, u"magnet:?xt=urn:btih:1"_s},
               {u"2"_s, u"b"_s, none, none, none, u"magnet:?xt=urn:btih:2"_s}};
}

void TestResultsModel::rows_numberOnlyTheLinkedOnes()
{
    QFETCH(SearchResults, results);
    QFETCH(QList<QStringList>, expected);

    ResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setResults(results);

    QCOMPARE(model.columnCount(), int(ResultsModel::ColumnCount));
    QCOMPARE(cells(model), expected);
    // results() gives back exactly the list that was set, and link(row) gives each row's raw link.
    QCOMPARE(model.results(), results);
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.link(row), results.at(row).link);
}

void TestResultsModel::headers_nameNumberAndTitleOnly()
{
    ResultsModel model;
    QCOMPARE(model.headerData(ResultsModel::NumberColumn, Qt::Horizontal).toString(), u"序号"_s);
    QCOMPARE(model.headerData(ResultsModel::TitleColumn, Qt::Horizontal).toString(), u"资源名称"_s);
    QCOMPARE(model.headerData(ResultsModel::StateColumn, Qt::Horizontal).toString(), u"状态"_s);
    QCOMPARE(model.headerData(ResultsModel::SizeColumn, Qt::Horizontal).toString(), u"大小"_s);
    QCOMPARE(model.headerData(ResultsModel::DateColumn, Qt::Horizontal).toString(), u"日期"_s);
    // The link column has no caption.
    QCOMPARE(model.headerData(ResultsModel::LinkColumn, Qt::Horizontal).toString(), QString());
    // Headers are text only, with no icon.
    QVERIFY(
        !model.headerData(ResultsModel::TitleColumn, Qt::Horizontal, Qt::DecorationRole).isValid());
}

void TestResultsModel::cells_areReadOnlyAndOutsideGiveNothing()
{
    ResultsModel model;
    model.setResults({{u"a"_s, u"http://x/1"_s}});
    const QModelIndex title = model.index(0, ResultsModel::TitleColumn);

    // The flags leave out ItemIsEditable, and setData below is refused, leaving the cell
    // unchanged.
    QCOMPARE(model.flags(title),
             Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    QVERIFY(!model.setData(title, u"edited"_s));
    QCOMPARE(model.data(title).toString(), u"a"_s);
    // Row 1 does not exist, so its index is invalid and link() gives an empty string, as it does
    // for a negative row.
    QVERIFY(!model.index(1, 0).isValid());
    QCOMPARE(model.link(1), QString());
    QCOMPARE(model.link(-1), QString());
    // A table: nothing hangs below a row.
    QCOMPARE(model.rowCount(title), 0);
    QCOMPARE(model.columnCount(title), 0);
}

void TestResultsModel::setResults_replacesEveryRowAtOnce()
{
    ResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setResults({{u"a"_s, u"l1"_s, QString(), u"1 KB"_s, u"2020-01-01"_s},
                      {u"b"_s, u"l2"_s},
                      {u"c"_s, QString()}});
    // The second call leaves nothing of the first: a single row with no link and no number.
    model.setResults({{u"d"_s, QString()}});
    QCOMPARE(cells(model),
             (QList<QStringList>{{QString(), u"d"_s, QString(), QString(), QString(), QString()}}));
    model.setResults({});

    QCOMPARE(model.rowCount(), 0);
    // Each setResults is one reset, the empty one included: three calls, three resets.
    QCOMPARE(reset.count(), 3);
}

void TestResultsModel::appendResults_addsRowsNumberedOnAndKeepsTheRowsAbove()
{
    ResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setResults({{u"a"_s, u"https://pan.baidu.com/s/1a"_s}, {u"b"_s, QString()}});
    // Row 0 is marked Dead before appending, to show that appending keeps earlier states.
    model.setShareState(0, ShareState::Dead);
    QSignalSpy inserting(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // What a view hears of the new rows, it can read at once.
    QList<ShareState> statesWhenInserted;
    // Reads the first new row's state inside rowsInserted, which shows the new rows' states are
    // already set when the signal is sent.
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first) {
        statesWhenInserted.append(
            model.index(first, 0).data(ResultsModel::ShareStateRole).value<ShareState>());
    });

    model.appendResults({{u"c"_s, u"http://x/3"_s}, {u"d"_s, u"http://x/4"_s}});
    // Appending nothing sends no signal, so each spy counts only the first append.
    model.appendResults({});

    // Numbered on from the last row, a row without a link counted too.
    const QString none;
    // Rows 3 and 4 continue the numbering after the unlinked row 2, which still takes up a place.
    QCOMPARE(cells(model),
             (QList<QStringList>{
                 {u"1"_s, u"a"_s, u"已失效"_s, none, none, u"https://pan.baidu.com/s/1a"_s},
                 {none, u"b"_s, none, none, none, none},
                 {u"3"_s, u"c"_s, none, none, none, u"http://x/3"_s},
                 {u"4"_s, u"d"_s, none, none, none, u"http://x/4"_s}}));
    // Row 0 stays Dead; the other rows, linked or not, read Unsupported because no state was ever
    // set for them.
    QCOMPARE(model.shareStates(),
             (QList<ShareState>{ShareState::Dead, ShareState::Unsupported, ShareState::Unsupported,
                                ShareState::Unsupported}));
    QCOMPARE(statesWhenInserted, QList<ShareState>{ShareState::Unsupported});
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserting.count(), 1);
    QCOMPARE(inserted.count(), 1);
    // One batch: first row 2 and last row 3, with no reset.
    QCOMPARE(inserted.first().at(1).toInt(), 2);
    QCOMPARE(inserted.first().at(2).toInt(), 3);
    // Row 4 has no target, so the address it opens is its link.
    QCOMPARE(model.openAddress(3), u"http://x/4"_s);

    // Rows appended to an empty list are numbered from one.
    model.setResults({});
    model.appendResults({{u"e"_s, u"http://x/5"_s}});
    // After an empty setResults, numbering starts again at 1.
    QCOMPARE(model.index(0, ResultsModel::NumberColumn).data().toString(), u"1"_s);
}

void TestResultsModel::openAddress_isTheTargetElseTheLink_data()
{
    QTest::addColumn<SearchResult>("result");
    // The target wins over the link; with neither, the address is empty.
    QTest::addColumn<QString>("address"); // opened, and the title's tooltip

    QTest::newRow("target") << SearchResult{u"a"_s, u"http://e/link?u=1"_s, u"https://site/a"_s}
                            << u"https://site/a"_s;
    QTest::newRow("no target") << SearchResult{u"a"_s, u"http://e/link?u=1"_s, QString()}
                               << u"http://e/link?u=1"_s;
    QTest::newRow("neither") << SearchResult{u"a"_s, QString(), QString()} << QString();
}

void TestResultsModel::openAddress_isTheTargetElseTheLink()
{
    QFETCH(SearchResult, result);
    QFETCH(QString, address);

    ResultsModel model;
    model.setResults({result});
    QCOMPARE(model.openAddress(0), address);
    const QVariant tip = model.data(model.index(0, ResultsModel::TitleColumn), Qt::ToolTipRole);
    // With no address the tooltip is an invalid QVariant, so no empty tooltip shows.
    QCOMPARE(tip.isValid(), !address.isEmpty());
    QCOMPARE(tip.toString(), address);
    // The link column keeps the link itself.
    QCOMPARE(model.data(model.index(0, ResultsModel::LinkColumn)).toString(), result.link);
    // A row past the end opens nothing.
    QCOMPARE(model.openAddress(1), QString());
}

void TestResultsModel::shareState_showsInItsColumnAndIsDroppedWithTheRows()
{
    ResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setResults({{u"a"_s, u"https://pan.baidu.com/s/1a"_s}, {u"b"_s, u"http://x/2"_s}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto stateOf = [&](int row) {
        return model.data(model.index(row, ResultsModel::TitleColumn), ResultsModel::ShareStateRole)
            .value<ShareState>();
    };

    model.setShareState(0, ShareState::Checking);
    model.setShareState(0, ShareState::Dead);
    model.setShareState(0, ShareState::Dead);  // no change, no signal
    model.setShareState(5, ShareState::Valid); // no such row
    // Checking and then Dead send a signal each; the repeated Dead and the missing row send none,
    // so two in all.
    QCOMPARE(changed.size(), 2);
    // The whole row changes: every cell may be drawn differently.
    QCOMPARE(changed.last().at(0).toModelIndex(), model.index(0, 0));
    // The changed range covers the whole row, from column 0 to the last column.
    QCOMPARE(changed.last().at(1).toModelIndex(), model.index(0, ResultsModel::ColumnCount - 1));
    // Dead shows as "已失效" in the state column.
    QCOMPARE(model.data(model.index(0, ResultsModel::StateColumn)).toString(), u"已失效"_s);
    QCOMPARE(stateOf(0), ShareState::Dead);
    // Row 1's state was never set, so it reads Unsupported.
    QCOMPARE(stateOf(1), ShareState::Unsupported);
    QCOMPARE(model.shareStates(), (QList<ShareState>{ShareState::Dead, ShareState::Unsupported}));

    // All rows at once: one signal over the whole table; a list of another
    // length is no list of these rows.
    changed.clear();
    model.setShareStates({ShareState::Checking});
    // One state for two rows is ignored, and no signal is sent.
    QCOMPARE(changed.size(), 0);
    model.setShareStates({ShareState::Valid, ShareState::Checking});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
    // A list of the right length sends one dataChanged, from the first cell of the table to its
    // last.
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(1, ResultsModel::ColumnCount - 1));
    QCOMPARE(model.shareStates(), (QList<ShareState>{ShareState::Valid, ShareState::Checking}));

    // New rows know nothing of the old rows' shares.
    model.setResults({{u"a"_s, u"https://pan.baidu.com/s/1a"_s}});
    // A new row with the same link as before still starts as Unsupported, whose state cell is
    // empty.
    QCOMPARE(model.shareState(0), ShareState::Unsupported);
    QCOMPARE(model.data(model.index(0, ResultsModel::StateColumn)).toString(), QString());
}

void TestResultsModel::foundCount_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("twelve") << qsizetype(12) << u"找到 12 条结果"_s;
    QTest::newRow("zero") << qsizetype(0) << u"找到 0 条结果"_s;
    // German would group 12345 with a dot; the bare digits show the count is written without
    // grouping.
    QTest::newRow("no grouping") << qsizetype(12345) << u"找到 12345 条结果"_s;
}

void TestResultsModel::foundCount()
{
    QFETCH(qsizetype, count);
    QFETCH(QString, text);
    // The German locale is set for every row so that any grouping would show up.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FoundCountText(count), text);
}

void TestResultsModel::elapsed_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    const QLocale c(QLocale::C);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // Two decimals, rounded: 0.456 becomes 0.46.
    QTest::newRow("rounds up") << c << 0.456 << u"用时 0.46 秒"_s;
    QTest::newRow("keeps two decimals") << c << 1234.5 << u"用时 1234.50 秒"_s;
    QTest::newRow("zero") << c << 0.0 << u"用时 0.00 秒"_s;
    // 0.004 rounds down to 0.00.
    QTest::newRow("milliseconds") << c << 0.004 << u"用时 0.00 秒"_s;
    QTest::newRow("english has no grouping") << english << 1234.5 << u"用时 1234.50 秒"_s;
    // The decimal separator follows the default locale.
    QTest::newRow("decimal comma") << german << 0.456 << u"用时 0,46 秒"_s;
    QTest::newRow("decimal comma, no grouping") << german << 1234.5 << u"用时 1234,50 秒"_s;
    // Only the separator comes from the locale; the digits stay ASCII.
    QTest::newRow("native digits not used")
        << arabic << 1.25 << u"用时 1"_s + arabic.decimalPoint() + u"25 秒"_s;
}

void TestResultsModel::elapsed()
{
    QFETCH(QLocale, locale);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    // ElapsedText reads the default locale set just above; cleanup restores C afterwards.
    QCOMPARE(ElapsedText(seconds), text);
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestResultsModel)
#include "tst_resultsmodel.moc"
