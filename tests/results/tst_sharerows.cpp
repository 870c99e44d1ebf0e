// Which rows hold which share: the states the rows show, what is asked and
// in what order, and the panel's counts, without a window.
#include "results/ResultsModel.h"
#include "results/ShareRows.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;

namespace {

QString share(const QString& id)
{
    return u"https://pan.baidu.com/s/1"_s + id;
}

QList<ShareState> states(const ResultsModel& model)
{
    return model.shareStates();
}

// A share twice, a page that is no share, a share behind the engine's
// redirect, a magnet link.
SearchResults pageRows()
{
    return {
        {u"a"_s, share(u"A"_s)},
        {u"page"_s, u"https://example.org/a"_s},
        {u"b"_s, share(u"B"_s)},
        {u"a again"_s, share(u"A"_s)},
        {u"c"_s, u"http://www.baidu.com/link?url=x"_s, share(u"C"_s)},
        {u"film"_s, u"magnet:?xt=urn:btih:1111111111111111111111111111111111111111"_s},
    };
}

} // namespace

class TestShareRows : public QObject
{
    Q_OBJECT

private slots:
    void start_marksTheSharesAndAsksEachOnceTopDown();
    void start_withoutChecking_marksNothing();
    void answer_reachesEveryRowOfItsShareAndOnlyThose();
    void waitingAmong_givesTheUnansweredSharesOfThoseRows();
    void append_marksTheNewRowsAndAsksOnlyTheSharesNewToTheList_data();
    void append_marksTheNewRowsAndAsksOnlyTheSharesNewToTheList();
};

void TestShareRows::start_marksTheSharesAndAsksEachOnceTopDown()
{
    ResultsModel model;
    model.setResults(pageRows());
    ShareRows shares(model);
    QCOMPARE(shares.start(true), (QStringList{share(u"A"_s), share(u"B"_s), share(u"C"_s)}));
    const auto checking = ShareState::Checking;
    const auto none = ShareState::Unsupported;
    QCOMPARE(states(model),
             (QList<ShareState>{checking, none, checking, checking, checking, none}));
    QCOMPARE(shares.rowsOf(share(u"A"_s)), (QList<int>{0, 3}));
    QVERIFY(!shares.isEmpty());
    QCOMPARE(shares.countsText(), u"网盘链接：有效 0，需提取码 0，失效 0，未知 0"_s);
}

void TestShareRows::start_withoutChecking_marksNothing()
{
    ResultsModel model;
    model.setResults(pageRows());
    ShareRows shares(model);
    shares.start(true);
    QVERIFY(shares.answer(share(u"B"_s), ShareState::Valid));

    // Switched off: the states and the counts go, and answers find no row.
    QCOMPARE(shares.start(false), QStringList());
    QCOMPARE(states(model), QList<ShareState>(6, ShareState::Unsupported));
    QVERIFY(shares.isEmpty());
    QCOMPARE(shares.countsText(), QString());
    QVERIFY(!shares.answer(share(u"A"_s), ShareState::Dead));
    QCOMPARE(states(model), QList<ShareState>(6, ShareState::Unsupported));
}

void TestShareRows::answer_reachesEveryRowOfItsShareAndOnlyThose()
{
    ResultsModel model;
    model.setResults(pageRows());
    ShareRows shares(model);
    shares.start(true);

    QVERIFY(shares.answer(share(u"A"_s), ShareState::Valid));
    QVERIFY(shares.answer(share(u"C"_s), ShareState::Dead));
    QVERIFY(!shares.answer(u"http://www.baidu.com/link?url=x"_s, ShareState::Dead));
    QVERIFY(!shares.answer(share(u"Z"_s), ShareState::Dead));
    QCOMPARE(states(model),
             (QList<ShareState>{ShareState::Valid, ShareState::Unsupported, ShareState::Checking,
                                ShareState::Valid, ShareState::Dead, ShareState::Unsupported}));
    QCOMPARE(shares.countsText(), u"网盘链接：有效 2，需提取码 0，失效 1，未知 0"_s);

    // A new list: the old list's shares find no row.
    model.setResults({{u"b"_s, share(u"B"_s)}});
    QCOMPARE(shares.start(true), QStringList{share(u"B"_s)});
    QVERIFY(!shares.answer(share(u"A"_s), ShareState::Dead));
    QVERIFY(shares.answer(share(u"B"_s), ShareState::NeedsCode));
    QCOMPARE(states(model), QList<ShareState>{ShareState::NeedsCode});
}

void TestShareRows::waitingAmong_givesTheUnansweredSharesOfThoseRows()
{
    ResultsModel model;
    model.setResults(pageRows());
    ShareRows shares(model);
    shares.start(true);
    shares.answer(share(u"B"_s), ShareState::Unknown);

    // Bottom up, as given; answered rows and rows without a share left out,
    // a share held by two rows once.
    QCOMPARE(shares.waitingAmong({5, 4, 3, 2, 1, 0}), (QStringList{share(u"C"_s), share(u"A"_s)}));
    QCOMPARE(shares.waitingAmong({2, 1}), QStringList());
    QCOMPARE(shares.waitingAmong({}), QStringList());
}

void TestShareRows::append_marksTheNewRowsAndAsksOnlyTheSharesNewToTheList_data()
{
    QTest::addColumn<bool>("checking");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QList<ShareState>>("appendedStates");

    const auto none = ShareState::Unsupported;
    // A's rows above were answered; B's still wait; D is new.
    QTest::newRow("checking") << true << QStringList{share(u"D"_s)}
                              << QList<ShareState>{ShareState::Valid, none, ShareState::Checking,
                                                   ShareState::Checking};
    QTest::newRow("not checking") << false << QStringList() << QList<ShareState>(4, none);
}

void TestShareRows::append_marksTheNewRowsAndAsksOnlyTheSharesNewToTheList()
{
    QFETCH(bool, checking);
    QFETCH(QStringList, asked);
    QFETCH(QList<ShareState>, appendedStates);

    ResultsModel model;
    model.setResults(pageRows());
    ShareRows shares(model);
    shares.start(checking);
    shares.answer(share(u"A"_s), ShareState::Valid);
    const QList<ShareState> above = states(model);

    model.appendResults({{u"a, third"_s, share(u"A"_s)},
                         {u"page"_s, u"https://example.org/b"_s},
                         {u"d"_s, share(u"D"_s)},
                         {u"b again"_s, share(u"B"_s)}});
    QCOMPARE(shares.append(6), asked);

    // The rows above keep what they showed.
    QCOMPARE(states(model), above + appendedStates);
    if (!checking) {
        QVERIFY(shares.isEmpty());
        return;
    }
    // Answers reach the new rows as they reach the old ones.
    QCOMPARE(shares.rowsOf(share(u"A"_s)), (QList<int>{0, 3, 6}));
    QVERIFY(shares.answer(share(u"B"_s), ShareState::Dead));
    QVERIFY(shares.answer(share(u"D"_s), ShareState::NeedsCode));
    QCOMPARE(model.shareState(9), ShareState::Dead);
    QCOMPARE(model.shareState(8), ShareState::NeedsCode);
    QCOMPARE(shares.countsText(), u"网盘链接：有效 3，需提取码 1，失效 2，未知 0"_s);
    QCOMPARE(shares.waitingAmong({9, 8, 7, 6, 5, 4}), QStringList{share(u"C"_s)});
}

QTEST_GUILESS_MAIN(TestShareRows)

#include "tst_sharerows.moc"
