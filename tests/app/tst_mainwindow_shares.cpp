// The window checking the rows' cloud-disk shares, driven like a user. The
// rows come from a Bing-like server on 127.0.0.1, their destinations being
// shares; a second server imitates the share service that Config.ini names.
#define QTEST_QPA_MOUSE_HANDLING

#include "BingPage.h"
#include "FakeShareService.h"
#include "MainWindow.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsFilter.h"
#include "results/ResultsModel.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"
#include "shares/ShareChecker.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::FakeShareService;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadTestData;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

namespace {

QString share(const QString& id)
{
    return u"https://pan.baidu.com/s/1"_s + id;
}

// Bing's page with these destinations, each behind Bing's redirect.
QByteArray bingPage(const QStringList& targets)
{
    QList<test::BingRow> rows;
    for (int k = 0; k < targets.size(); ++k)
        rows.append({u"Share %1"_s.arg(k + 1), targets[k], QString()});
    return test::BingPage(rows);
}

// What the share service says of each short id, as its pages say it.
void answerShare(const HttpRequest& request, HttpResponse& out)
{
    const QString path = QUrl(QString::fromLatin1(request.target)).path();
    const QString id = path.startsWith(u"/s/1") ? path.mid(4) : QString();
    const auto page = [&](const char* file) {
        out = HttpResponse::html(ReadTestData(file), "text/html; charset=utf-8");
    };
    if (id.startsWith(u"live"))
        page("baidu-share-page-alive-2026-01.html");
    else if (id.startsWith(u"deleted"))
        page("baidu-share-page-deleted-errno145-2026-01.html");
    else if (id.startsWith(u"cancelled"))
        page("baidu-share-page-cancelled-errno-7-2026-01.html");
    else if (id.startsWith(u"code"))
        out = HttpResponse::redirect(302, "/share/init?surl=" + id.toLatin1());
    else
        out = HttpResponse::html("<html><body>?</body></html>", "text/html");
}

} // namespace

class TestMainWindowShares : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shares_areCheckedShownCountedAndDeadOnesHidden();
    void optionOff_noColumnAndNoRequests();
    void newSearch_dropsTheOldRowsChecks();
    void rowsOnScreen_areCheckedFirst();
    void everyDisk_hasItsColumnAndStateAndNarrowsTheRows();
    void sortedOrNarrowed_rowsOnScreenAreCheckedFirst();

private:
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }
    QString panel() const { return child<QLabel>(u"stateLabel"_s)->text(); }
    // The rows found, hidden ones included, by their model row.
    const QAbstractItemModel* rows() const { return view()->rowFilter()->sourceModel(); }
    QString cell(int row, int column) const { return rows()->index(row, column).data().toString(); }
    QStringList stateColumn() const;
    // Model rows' numbers as the list shows them, top down.
    QList<int> shownNumbers() const;
    void createWindow(int paceMs);
    void searchFor(const QString& keyword, const QStringList& targets);
    QStringList askedIds() const;

    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_bing;
    std::unique_ptr<TestHttpServer> m_service;
    QStringList m_targets;
};

void TestMainWindowShares::init()
{
    m_fixture.enterFreshFolder();
    m_bing = std::make_unique<TestHttpServer>([this](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(bingPage(m_targets), "text/html; charset=utf-8");
    });
    m_service = std::make_unique<TestHttpServer>(answerShare);
    qunsetenv("http_proxy");
    qputenv("no_proxy", "127.0.0.1");
    WindowFixture::askBingFirstAt(m_bing->url());
    WindowFixture::checkBaiduSharesAt(m_service->url());
}

void TestMainWindowShares::cleanup()
{
    m_fixture.leave();
    m_bing.reset();
    m_service.reset();
}

void TestMainWindowShares::createWindow(int paceMs)
{
    m_fixture.createWindow();
    m_fixture.window()->shareChecker()->setPacing(paceMs, 0);
}

void TestMainWindowShares::searchFor(const QString& keyword, const QStringList& targets)
{
    m_targets = targets;
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    keywordBox->clear();
    QTest::keyClicks(keywordBox, keyword);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
    QCOMPARE(rows()->rowCount(), targets.size());
}

QStringList TestMainWindowShares::stateColumn() const
{
    QStringList states;
    for (int row = 0; row < rows()->rowCount(); ++row)
        states << cell(row, ResultsModel::StateColumn);
    return states;
}

QList<int> TestMainWindowShares::shownNumbers() const
{
    QList<int> numbers;
    for (int row = 0; row < view()->model()->rowCount(); ++row)
        numbers << view()->model()->index(row, ResultsModel::NumberColumn).data().toInt();
    return numbers;
}

// The short ids the service was asked about, in order.
QStringList TestMainWindowShares::askedIds() const
{
    QStringList ids;
    for (const HttpRequest& request : m_service->requests())
        ids << QUrl(QString::fromLatin1(request.target)).path().mid(4);
    return ids;
}

void TestMainWindowShares::shares_areCheckedShownCountedAndDeadOnesHidden()
{
    createWindow(0);
    searchFor(u"win7"_s, {share(u"live"_s), share(u"deleted"_s), u"https://example.org/win7"_s,
                          share(u"code"_s), share(u"cancelled"_s), share(u"live"_s)});

    // Every share is asked once, from the top; the other row is not asked.
    QVERIFY(!view()->isColumnHidden(ResultsModel::StateColumn));
    QCOMPARE(view()->model()->headerData(ResultsModel::StateColumn, Qt::Horizontal).toString(),
             u"状态"_s);
    QTRY_VERIFY(!m_fixture.window()->shareChecker()->busy());
    QCOMPARE(askedIds(), (QStringList{u"live"_s, u"deleted"_s, u"code"_s, u"cancelled"_s}));
    QCOMPARE(stateColumn(), (QStringList{u"有效"_s, u"已失效"_s, QString(), u"需提取码"_s,
                                         u"已失效"_s, u"有效"_s}));
    const QString counts = u"网盘链接：有效 2，需提取码 1，失效 2，未知 0"_s;
    QCOMPARE(panel(), u"来自 必应  "_s + counts);
    QCOMPARE(child<QLabel>(u"stateLabel"_s)->toolTip(), panel());

    // Hiding the dead rows leaves the others where they were, numbers and all.
    auto* hideDead = child<QAction>(u"hideDeadLinksAction"_s);
    hideDead->trigger();
    QVERIFY(hideDead->isChecked());
    QList<bool> hidden;
    for (int row = 0; row < 6; ++row)
        hidden << view()->isResultHidden(row);
    QCOMPARE(hidden, (QList<bool>{false, true, false, false, true, false}));
    const int shown = view()->rowFilter()->shownRow(3);
    QCOMPARE(view()->model()->index(shown, ResultsModel::NumberColumn).data().toString(), u"4"_s);
    QCOMPARE(panel(), u"来自 必应  "_s + counts); // still counted
    hideDead->trigger();
    QVERIFY(!hideDead->isChecked());
    for (int row = 0; row < 6; ++row)
        QVERIFY(!view()->isResultHidden(row));

    // Rows of a search with no share show no column and count nothing; the
    // answers kept from before fill the same shares in at once.
    searchFor(u"win8"_s, {u"https://example.org/win8"_s});
    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
    QCOMPARE(panel(), u"来自 必应"_s);
    hideDead->trigger();
    searchFor(u"win7"_s, {share(u"deleted"_s), share(u"live"_s)});
    QTRY_COMPARE(stateColumn(), (QStringList{u"已失效"_s, u"有效"_s}));
    QVERIFY(view()->isResultHidden(0));
    QVERIFY(!view()->isResultHidden(1));
    QCOMPARE(m_service->requests().size(), 4);
}

void TestMainWindowShares::optionOff_noColumnAndNoRequests()
{
    QVERIFY(IniFile(ConfigFilePath()).setValue(u"Main"_s, u"CheckShareLinks"_s, u"0"_s));
    createWindow(0);
    auto* option = child<QAction>(u"checkShareLinksAction"_s);
    QVERIFY(!option->isChecked());
    searchFor(u"win7"_s, {share(u"live"_s), share(u"deleted"_s)});

    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
    QCOMPARE(stateColumn(), (QStringList{QString(), QString()}));
    QCOMPARE(panel(), u"来自 必应"_s);
    QTest::qWait(200);
    QCOMPARE(m_service->requests().size(), 0);

    // Switched on, the rows shown are checked, and the choice is kept.
    option->trigger();
    QVERIFY(option->isChecked());
    QCOMPARE(IniFile(ConfigFilePath()).value(u"Main"_s, u"CheckShareLinks"_s, QString()), u"1"_s);
    QTRY_COMPARE(stateColumn(), (QStringList{u"有效"_s, u"已失效"_s}));
    QVERIFY(!view()->isColumnHidden(ResultsModel::StateColumn));

    // Off again: the column and the counts go.
    option->trigger();
    QCOMPARE(IniFile(ConfigFilePath()).value(u"Main"_s, u"CheckShareLinks"_s, QString()), u"0"_s);
    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
    QCOMPARE(panel(), u"来自 必应"_s);
}

void TestMainWindowShares::newSearch_dropsTheOldRowsChecks()
{
    // A long pause between checks: after the first answer the rest wait.
    createWindow(60'000);
    searchFor(u"win7"_s, {share(u"live1"_s), share(u"live2"_s), share(u"live3"_s)});
    QTRY_COMPARE(m_service->requests().size(), 1);
    QTRY_COMPARE(cell(0, ResultsModel::StateColumn), u"有效"_s);
    QCOMPARE(cell(1, ResultsModel::StateColumn), u"检查中…"_s);

    searchFor(u"win8"_s, {share(u"deleted1"_s), share(u"deleted2"_s)});
    QCOMPARE(m_fixture.window()->shareChecker()->queued(),
             (QStringList{share(u"deleted1"_s), share(u"deleted2"_s)}));
    QCOMPARE(stateColumn(), (QStringList{u"检查中…"_s, u"检查中…"_s}));
}

void TestMainWindowShares::rowsOnScreen_areCheckedFirst()
{
    createWindow(60'000);
    QStringList targets;
    for (int k = 1; k <= 60; ++k)
        targets << share(u"live%1"_s.arg(k));
    searchFor(u"win7"_s, targets);
    QTRY_COMPARE(m_service->requests().size(), 1);
    QCOMPARE(askedIds(), QStringList{u"live1"_s});

    // Scrolled to the end: the rows now on screen are asked next, top down.
    view()->scrollToBottom();
    const QList<int> onScreen = view()->rowsOnScreen();
    QVERIFY(!onScreen.isEmpty());
    QCOMPARE(onScreen.last(), 59);
    const QStringList queued = m_fixture.window()->shareChecker()->queued();
    for (int i = 0; i < onScreen.size(); ++i)
        QCOMPARE(queued.at(i), targets.at(onScreen.at(i)));
}

void TestMainWindowShares::sortedOrNarrowed_rowsOnScreenAreCheckedFirst()
{
    createWindow(60'000);
    QStringList targets;
    for (int k = 1; k <= 60; ++k)
        targets << share(u"live%1"_s.arg(k));
    searchFor(u"win7"_s, targets);
    QTRY_COMPARE(m_service->requests().size(), 1);
    // The shares still waiting among these rows are the next asked, in order.
    const auto queuedFirst = [this](const QList<int>& rows) {
        QStringList links;
        for (const int row : rows) {
            if (cell(row, ResultsModel::StateColumn) == u"检查中…"_s)
                links << share(u"live%1"_s.arg(row + 1));
        }
        const QStringList queued = m_fixture.window()->shareChecker()->queued();
        return !links.isEmpty() && queued.mid(0, links.size()) == links;
    };

    // Sorted by title the other way round: "Share 60" and its neighbours
    // come on screen, and are asked next, top down.
    QHeaderView* header = view()->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(ResultsModel::TitleColumn) + 20, 10);
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(m_fixture.window()->windowHandle(), Qt::LeftButton, {},
                          m_fixture.inWindow(header->viewport(), title));
    }
    QList<int> onScreen = view()->rowsOnScreen();
    QCOMPARE(onScreen.first(), 59);
    QVERIFY(queuedFirst(onScreen));

    // Narrowed by a word of the address: the rows of live3 and live30 to
    // live39 are left on screen.
    auto* words = child<QLineEdit>(u"filterEdit"_s);
    words->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(words, u"live3"_s);
    const QList<int> narrowed = view()->rowsOnScreen();
    QCOMPARE(narrowed.mid(0, 3), (QList<int>{38, 37, 36}));
    QVERIFY(queuedFirst(narrowed));
}

void TestMainWindowShares::everyDisk_hasItsColumnAndStateAndNarrowsTheRows()
{
    // Every disk's checks go to one loopback copy of the services.
    FakeShareService services;
    const ShareServices moved = services.services();
    for (const ShareDisk disk : kShareDisks) {
        QVERIFY(IniFile(ConfigFilePath())
                    .setValue(u"Shares"_s, ShareDiskWord(disk), moved.movedTo(disk).toString()));
    }
    createWindow(0);
    const QStringList targets = {
        share(u"live"_s),
        u"https://pan.quark.cn/s/live"_s,
        u"https://www.alipan.com/s/live"_s,
        u"https://115.com/s/live?password=right"_s,
        u"https://www.123pan.com/s/live"_s,
        u"https://pan.quark.cn/s/deleted"_s,
        u"https://www.aliyundrive.com/s/gone"_s,
        u"https://115cdn.com/s/old?password=right"_s,
        u"https://www.123684.com/s/code"_s,
        u"https://example.org/win7"_s,
    };
    searchFor(u"win7"_s, targets);
    QTRY_VERIFY(!m_fixture.window()->shareChecker()->busy());

    // The disk beside each share's state, both shown together.
    QVERIFY(!view()->isColumnHidden(ResultsFilter::DiskColumn));
    QCOMPARE(view()->model()->headerData(ResultsFilter::DiskColumn, Qt::Horizontal).toString(),
             u"网盘"_s);
    QCOMPARE(view()->horizontalHeader()->visualIndex(ResultsFilter::DiskColumn) + 1,
             view()->horizontalHeader()->visualIndex(ResultsModel::StateColumn));
    QStringList disks;
    for (int row = 0; row < targets.size(); ++row)
        disks << view()->model()->index(row, ResultsFilter::DiskColumn).data().toString();
    QCOMPARE(disks, (QStringList{u"百度"_s, u"夸克"_s, u"阿里"_s, u"115"_s, u"123"_s, u"夸克"_s,
                                 u"阿里"_s, u"115"_s, u"123"_s, QString()}));
    QCOMPARE(stateColumn(),
             (QStringList{u"有效"_s, u"有效"_s, u"有效"_s, u"有效"_s, u"有效"_s, u"已失效"_s,
                          u"已失效"_s, u"已失效"_s, u"需提取码"_s, QString()}));
    // Dead rows are grey on every disk, their disk's cell too.
    for (int row = 5; row <= 7; ++row) {
        QCOMPARE(view()
                     ->model()
                     ->index(row, ResultsFilter::DiskColumn)
                     .data(ResultsModel::ShareStateRole)
                     .value<ShareState>(),
                 ShareState::Dead);
    }
    // The counts of every disk together, on the one line of the panel.
    auto* state = child<QLabel>(u"stateLabel"_s);
    QCOMPARE(panel(), u"来自 必应  网盘链接：有效 5，需提取码 1，失效 3，未知 0"_s);
    QVERIFY(!state->wordWrap());
    QCOMPARE(child<QStatusBar>(u"statusBar"_s)->height(), 19);

    // The filter's menu narrows to one disk, and to the shares still alive.
    auto* button = child<QWidget>(u"shareFilterButton"_s);
    QVERIFY(button->isVisible());
    auto* found = child<QLabel>(u"foundLabel"_s);
    child<QAction>(u"quarkDiskAction"_s)->trigger();
    QCOMPARE(shownNumbers(), (QList<int>{2, 6}));
    QCOMPARE(found->text(), u"显示 2 / 找到 10 条结果"_s);
    child<QAction>(u"liveSharesOnlyAction"_s)->trigger();
    QCOMPARE(shownNumbers(), QList<int>{2});
    child<QAction>(u"allDisksAction"_s)->trigger();
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 3, 4, 5, 9}));
    child<QAction>(u"liveSharesOnlyAction"_s)->trigger();
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(found->text(), u"找到 10 条结果"_s);

    // Without share states there is nothing to choose among: the choice goes.
    child<QAction>(u"115DiskAction"_s)->trigger();
    QCOMPARE(shownNumbers(), (QList<int>{4, 8}));
    child<QAction>(u"checkShareLinksAction"_s)->trigger();
    QVERIFY(!button->isVisible());
    QVERIFY(view()->isColumnHidden(ResultsFilter::DiskColumn));
    QCOMPARE(shownNumbers().size(), targets.size());
    QCOMPARE(found->text(), u"找到 10 条结果"_s);
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestMainWindowShares test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_shares.moc"
