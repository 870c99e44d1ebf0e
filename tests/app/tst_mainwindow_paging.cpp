// The next pages of a search, driven like a user: 更多结果 under the list,
// and scrolling to the list's end. Config.ini moves Bing to a server on
// 127.0.0.1 that answers each page of the search from the test's table, and
// the share service to another.
#define QTEST_QPA_MOUSE_HANDLING

#include "BingPage.h"
#include "FakeShareService.h"
#include "MainWindow.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsFilter.h"
#include "results/ResultsModel.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"
#include "shares/ShareChecker.h"

#include <QAction>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using namespace sarnivo;
using sarnivo::test::FakeShareService;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

namespace {

QString share(const QString& id)
{
    return u"https://pan.baidu.com/s/1"_s + id;
}

// Rows first to last, numbered as the server names them.
QList<int> rowsFrom(int first, int last)
{
    QList<int> rows;
    for (int k = first; k <= last; ++k)
        rows << k;
    return rows;
}

// Bing's own page of none.
const QByteArray kNoResultsPage =
    "<html><body><ol id=\"b_results\"><li class=\"b_no\"><h1>There are no results</h1></li>"
    "</ol></body></html>";

} // namespace

class TestMainWindowPaging : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void moreButton_appendsNewRowsUntilAPageBringsNone();
    void newerSearch_endsThePagingOfTheOlder();
    void filterAndSort_takeInTheAppendedRows();
    void scrollingToTheEnd_asksForTheNextPageOnce_data();
    void scrollingToTheEnd_asksForTheNextPageOnce();
    void listAtItsEndWithoutScrolling_asksNothing();
    void furtherPageFailedOrBlocked_keepsTheRows_data();
    void furtherPageFailedOrBlocked_keepsTheRows();
    void appendedShares_showTheirStateAndDisk();
    void appendedShares_onScreenAreCheckedFirst();

private:
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    MainWindow* window() const { return m_fixture.window(); }
    Search* search() const { return child<Search>(u"search"_s); }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }
    QPushButton* moreButton() const { return child<QPushButton>(u"moreButton"_s); }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    const ResultsModel* rows() const { return view()->rowFilter()->resultsModel(); }
    QString foundPanel() const { return child<QLabel>(u"foundLabel"_s)->text(); }
    QString statePanel() const { return child<QLabel>(u"stateLabel"_s)->text(); }

    void answer(const HttpRequest& request, HttpResponse& out);
    void createWindow(int sharePaceMs = 0);
    void searchFor(const QString& keyword, int rowsFound);
    void clickMore();
    void waitForTheSearch();
    void wheelDown();
    // The titles and numbers of the rows shown, top down: "3 win7 3".
    QStringList shownRows() const;
    QStringList column(int column) const;

    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_bing;
    std::unique_ptr<FakeShareService> m_shares;
    // Each page of the search, its rows by number: row k is titled
    // "<keyword> k" and leads to m_targets[k], else to example.org/k. A
    // page past the last is Bing's page of none.
    QList<QList<int>> m_pages;
    QHash<int, QString> m_targets;
    // Answered once in place of the page of that number.
    QHash<int, HttpResponse> m_once;
    QList<int> m_asked; // the pages asked for, in order
};

void TestMainWindowPaging::init()
{
    m_fixture.enterFreshFolder();
    m_pages.clear();
    m_targets.clear();
    m_once.clear();
    m_asked.clear();
    m_bing = std::make_unique<TestHttpServer>(
        [this](const HttpRequest& request, HttpResponse& out) { answer(request, out); });
    m_shares = std::make_unique<FakeShareService>();
    qunsetenv("http_proxy");
    qputenv("no_proxy", "127.0.0.1");
    WindowFixture::askBingFirstAt(m_bing->url());
    WindowFixture::checkBaiduSharesAt(m_shares->url());
}

void TestMainWindowPaging::cleanup()
{
    m_fixture.leave();
    m_bing.reset();
    m_shares.reset();
}

void TestMainWindowPaging::answer(const HttpRequest& request, HttpResponse& out)
{
    // Bing counts its rows from 1, ten to a page.
    const QUrlQuery query(QUrl::fromEncoded(request.target));
    const int first = query.queryItemValue(u"first"_s).toInt();
    const int page = first > 1 ? (first - 1) / 10 + 1 : 1;
    m_asked << page;
    if (m_once.contains(page)) {
        out = m_once.take(page);
        return;
    }
    if (page > m_pages.size()) {
        out = HttpResponse::html(kNoResultsPage, "text/html; charset=utf-8");
        return;
    }
    QString keyword = query.queryItemValue(u"q"_s, QUrl::FullyDecoded);
    keyword = keyword.replace(u'+', u' ').section(u' ', 0, 0);
    QList<test::BingRow> rows;
    for (const int k : m_pages.at(page - 1)) {
        rows.append({u"%1 %2"_s.arg(keyword).arg(k),
                     m_targets.value(k, u"https://example.org/%1"_s.arg(k)), QString()});
    }
    out = HttpResponse::html(test::BingPage(rows), "text/html; charset=utf-8");
}

void TestMainWindowPaging::createWindow(int sharePaceMs)
{
    m_fixture.createWindow();
    window()->shareChecker()->setPacing(sharePaceMs, 0);
    // Pages follow one another at once here; their pace is the search's own test.
    search()->setPageInterval(0ms);
}

void TestMainWindowPaging::searchFor(const QString& keyword, int rowsFound)
{
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    keywordBox->clear();
    QTest::keyClicks(keywordBox, keyword);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    waitForTheSearch();
    QCOMPARE(rows()->rowCount(), rowsFound);
}

void TestMainWindowPaging::clickMore()
{
    QVERIFY(moreButton()->isVisible());
    QTest::mouseClick(moreButton(), Qt::LeftButton);
}

void TestMainWindowPaging::waitForTheSearch()
{
    QTRY_VERIFY(!search()->isRunning());
}

void TestMainWindowPaging::wheelDown()
{
    // One notch of the wheel over the list, as the desktop hands it over.
    QWidget* rowsArea = view()->viewport();
    const QPointF at = rowsArea->rect().center();
    QWheelEvent wheel(at, rowsArea->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rowsArea, &wheel);
}

QStringList TestMainWindowPaging::shownRows() const
{
    QStringList shown;
    const QAbstractItemModel* list = view()->model();
    for (int row = 0; row < list->rowCount(); ++row) {
        shown << list->index(row, ResultsModel::NumberColumn).data().toString() + u' '
                     + list->index(row, ResultsModel::TitleColumn).data().toString();
    }
    return shown;
}

QStringList TestMainWindowPaging::column(int column) const
{
    QStringList cells;
    const QAbstractItemModel* list = view()->model();
    for (int row = 0; row < list->rowCount(); ++row)
        cells << list->index(row, column).data().toString();
    return cells;
}

void TestMainWindowPaging::moreButton_appendsNewRowsUntilAPageBringsNone()
{
    // Page 2 repeats row 2; page 3 holds only rows listed already.
    m_pages = {{1, 2, 3}, {4, 2, 5}, {1, 5}};
    createWindow();
    // The window starts as it always has: the button comes with rows.
    QVERIFY(!moreButton()->isVisible());
    searchFor(u"win7"_s, 3);
    QCOMPARE(moreButton()->text(), u"更多结果"_s);
    QVERIFY(moreButton()->isEnabled());
    QCOMPARE(foundPanel(), u"找到 3 条结果"_s);

    clickMore();
    waitForTheSearch();
    // Numbered on from the last row; the repeated row is not listed twice.
    QCOMPARE(shownRows(), (QStringList{u"1 win7 1"_s, u"2 win7 2"_s, u"3 win7 3"_s, u"4 win7 4"_s,
                                       u"5 win7 5"_s}));
    QCOMPARE(foundPanel(), u"找到 5 条结果"_s);
    QCOMPARE(statePanel(), u"来自 必应"_s);
    QCOMPARE(moreButton()->text(), u"更多结果"_s);
    QVERIFY(moreButton()->isEnabled());

    // A page with no new row ends the paging.
    clickMore();
    waitForTheSearch();
    QCOMPARE(rows()->rowCount(), 5);
    QCOMPARE(moreButton()->text(), u"没有更多结果"_s);
    QVERIFY(!moreButton()->isEnabled());
    QTest::mouseClick(moreButton(), Qt::LeftButton);
    QCOMPARE(m_asked, (QList<int>{1, 2, 3}));
    QVERIFY(!search()->isRunning());
}

void TestMainWindowPaging::newerSearch_endsThePagingOfTheOlder()
{
    m_pages = {rowsFrom(1, 30), rowsFrom(31, 60)};
    // The second page of the first search never comes.
    HttpResponse silence;
    silence.neverAnswer = true;
    m_once.insert(2, silence);
    createWindow();
    searchFor(u"win7"_s, 30);
    clickMore();
    QTRY_COMPARE(m_asked, (QList<int>{1, 2}));

    // While it loads the button says so, and nothing asks again.
    QCOMPARE(moreButton()->text(), u"正在加载…"_s);
    QVERIFY(!moreButton()->isEnabled());
    QTest::mouseClick(moreButton(), Qt::LeftButton);
    view()->setFocus(Qt::MouseFocusReason);
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar()->value(), bar()->maximum());
    wheelDown();
    QCOMPARE(m_asked, (QList<int>{1, 2}));

    // A newer search ends it: its own rows only, and its own paging.
    searchFor(u"win8"_s, 30);
    QCOMPARE(shownRows().first(), u"1 win8 1"_s);
    QCOMPARE(shownRows().last(), u"30 win8 30"_s);
    QCOMPARE(moreButton()->text(), u"更多结果"_s);
    QVERIFY(moreButton()->isEnabled());
    clickMore();
    waitForTheSearch();
    QCOMPARE(rows()->rowCount(), 60);
    QCOMPARE(shownRows().at(30), u"31 win8 31"_s);
    QCOMPARE(shownRows().last(), u"60 win8 60"_s);

    // After a paging that ended, the next search pages again.
    clickMore();
    waitForTheSearch();
    QCOMPARE(moreButton()->text(), u"没有更多结果"_s);
    searchFor(u"win9"_s, 30);
    QCOMPARE(moreButton()->text(), u"更多结果"_s);
    QVERIFY(moreButton()->isEnabled());
    QCOMPARE(m_asked, (QList<int>{1, 2, 1, 2, 3, 1}));
}

void TestMainWindowPaging::filterAndSort_takeInTheAppendedRows()
{
    m_pages = {{1, 2, 3, 13}, {12, 4, 105}};
    createWindow();
    searchFor(u"win7"_s, 4);
    // Sorted by title the other way round, narrowed to the addresses
    // example.org/1….
    auto* header = view()->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(ResultsModel::TitleColumn) + 20, 10);
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                          m_fixture.inWindow(header->viewport(), title));
    }
    auto* words = child<QLineEdit>(u"filterEdit"_s);
    words->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(words, u"org/1"_s);
    QCOMPARE(shownRows(), (QStringList{u"4 win7 13"_s, u"1 win7 1"_s}));
    QCOMPARE(foundPanel(), u"显示 2 / 找到 4 条结果"_s);

    clickMore();
    waitForTheSearch();
    // The new rows keep their numbers and stand where the order puts them.
    QCOMPARE(shownRows(),
             (QStringList{u"7 win7 105"_s, u"4 win7 13"_s, u"5 win7 12"_s, u"1 win7 1"_s}));
    QCOMPARE(foundPanel(), u"显示 4 / 找到 7 条结果"_s);
    QTest::keyClick(words, Qt::Key_Escape);
    QCOMPARE(foundPanel(), u"找到 7 条结果"_s);
    QCOMPARE(view()->model()->rowCount(), 7);
}

void TestMainWindowPaging::scrollingToTheEnd_asksForTheNextPageOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse wheel") << u"wheel"_s;
    QTest::newRow("Page Down in the list") << u"pagedown"_s;
    QTest::newRow("Ctrl+End in the list") << u"end"_s;
}

void TestMainWindowPaging::scrollingToTheEnd_asksForTheNextPageOnce()
{
    QFETCH(QString, how);

    m_pages = {rowsFrom(1, 30), rowsFrom(31, 60)};
    createWindow();
    searchFor(u"win7"_s, 30);
    QVERIFY(bar()->maximum() > 0);
    view()->setFocus(Qt::MouseFocusReason);
    const auto scroll = [&] {
        if (how == u"wheel")
            wheelDown();
        else
            QTest::keyClick(view(), how == u"end" ? Qt::Key_End : Qt::Key_PageDown,
                            how == u"end" ? Qt::ControlModifier : Qt::NoModifier);
    };

    // On the way down nothing is asked; at the end the next page is, once,
    // however often the user goes on down meanwhile.
    for (int step = 0; step < 60 && bar()->value() < bar()->maximum(); ++step) {
        QCOMPARE(m_asked, QList<int>{1});
        scroll();
    }
    QCOMPARE(bar()->value(), bar()->maximum());
    for (int more = 0; more < 3; ++more)
        scroll();
    waitForTheSearch();
    QCOMPARE(m_asked, (QList<int>{1, 2}));
    QCOMPARE(rows()->rowCount(), 60);
    QCOMPARE(shownRows().last(), u"60 win7 60"_s);
    QVERIFY(bar()->value() < bar()->maximum());
}

void TestMainWindowPaging::listAtItsEndWithoutScrolling_asksNothing()
{
    m_pages = {rowsFrom(1, 30), rowsFrom(31, 60)};
    createWindow();
    searchFor(u"win7"_s, 30);

    // Gone to the last row by the menu, the list narrowed below where it
    // stood, the window resized: the list comes to its end, and nobody
    // scrolled.
    child<QAction>(u"goToLastAction"_s)->trigger();
    QCOMPARE(bar()->value(), bar()->maximum());
    auto* words = child<QLineEdit>(u"filterEdit"_s);
    words->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(words, u"org/2"_s); // rows 2 and 20 to 29
    QCOMPARE(view()->model()->rowCount(), 11);
    QVERIFY(bar()->maximum() > 0);
    QCOMPARE(bar()->value(), bar()->maximum());
    QTest::keyClick(words, Qt::Key_Escape);
    const QSize size = window()->size();
    window()->resize(size + QSize(0, 100));
    window()->resize(size);
    child<QAction>(u"goToFirstAction"_s)->trigger();
    child<QAction>(u"goToLastAction"_s)->trigger();
    QCOMPARE(bar()->value(), bar()->maximum());
    QCOMPARE(m_asked, QList<int>{1});
    QVERIFY(!search()->isRunning());

    // Going on down there asks.
    wheelDown();
    waitForTheSearch();
    QCOMPARE(m_asked, (QList<int>{1, 2}));
    QCOMPARE(rows()->rowCount(), 60);
}

void TestMainWindowPaging::furtherPageFailedOrBlocked_keepsTheRows_data()
{
    QTest::addColumn<HttpResponse>("firstAnswer"); // to the first request for page 2
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("asksAgain");

    HttpResponse serverError = HttpResponse::html("<html><body>busy</body></html>");
    serverError.status = 500;
    QTest::newRow("server error: the page may come when asked again")
        << serverError << u"第 2 页加载失败：HTTP 500"_s << true;
    // Bing's check for a human: Bing rests, and the paging ends.
    QTest::newRow("blocked: the engine rests")
        << HttpResponse::html("<html><body><form id=\"challenge\" action=\"/challenge\">"
                              "</form></body></html>")
        << SearchBlockedMessage(u"必应"_s) << false;
}

void TestMainWindowPaging::furtherPageFailedOrBlocked_keepsTheRows()
{
    QFETCH(HttpResponse, firstAnswer);
    QFETCH(QString, said);
    QFETCH(bool, asksAgain);

    m_pages = {{1, 2, 3}, {4, 5}};
    m_once.insert(2, firstAnswer);
    createWindow();
    searchFor(u"win7"_s, 3);
    clickMore();
    waitForTheSearch();

    // The rows stay, counted; the third panel says why no more came.
    QCOMPARE(shownRows(), (QStringList{u"1 win7 1"_s, u"2 win7 2"_s, u"3 win7 3"_s}));
    QCOMPARE(foundPanel(), u"找到 3 条结果"_s);
    QCOMPARE(statePanel(), said + u"  来自 必应"_s);
    QCOMPARE(moreButton()->text(), u"更多结果"_s);
    QCOMPARE(moreButton()->isEnabled(), asksAgain);
    if (!asksAgain) {
        QTest::mouseClick(moreButton(), Qt::LeftButton);
        QCOMPARE(m_asked, (QList<int>{1, 2}));
        return;
    }

    // Asked again, the same page comes.
    clickMore();
    waitForTheSearch();
    QCOMPARE(m_asked, (QList<int>{1, 2, 2}));
    QCOMPARE(shownRows(), (QStringList{u"1 win7 1"_s, u"2 win7 2"_s, u"3 win7 3"_s, u"4 win7 4"_s,
                                       u"5 win7 5"_s}));
    QCOMPARE(statePanel(), u"来自 必应"_s);
}

void TestMainWindowPaging::appendedShares_showTheirStateAndDisk()
{
    // No share on the first page; three on the second.
    m_pages = {{1, 2}, {3, 4, 5, 6}};
    m_targets = {{3, share(u"live"_s)}, {5, share(u"deleted"_s)}, {6, share(u"code"_s)}};
    createWindow();
    searchFor(u"win7"_s, 2);
    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
    QVERIFY(view()->isColumnHidden(ResultsFilter::DiskColumn));

    clickMore();
    waitForTheSearch();
    QVERIFY(!view()->isColumnHidden(ResultsModel::StateColumn));
    QVERIFY(!view()->isColumnHidden(ResultsFilter::DiskColumn));
    QTRY_VERIFY(!window()->shareChecker()->busy());
    QCOMPARE(column(ResultsModel::StateColumn),
             (QStringList{QString(), QString(), u"有效"_s, QString(), u"已失效"_s, u"需提取码"_s}));
    QCOMPARE(column(ResultsFilter::DiskColumn),
             (QStringList{QString(), QString(), u"百度"_s, QString(), u"百度"_s, u"百度"_s}));
    QCOMPARE(statePanel(), u"来自 必应  网盘链接：有效 1，需提取码 1，失效 1，未知 0"_s);
}

void TestMainWindowPaging::appendedShares_onScreenAreCheckedFirst()
{
    // A long pause between checks: after the first answer the rest wait.
    m_pages = {rowsFrom(1, 30), rowsFrom(31, 60)};
    for (int k = 1; k <= 60; ++k)
        m_targets.insert(k, share(u"live%1"_s.arg(k)));
    createWindow(60'000);
    searchFor(u"win7"_s, 30);
    QTRY_COMPARE(m_shares->requests().size(), 1);

    // Scrolled to the end: the second page's shares wait behind the first's.
    for (int step = 0; step < 60 && bar()->value() < bar()->maximum(); ++step)
        wheelDown();
    waitForTheSearch();
    QCOMPARE(rows()->rowCount(), 60);
    QStringList queued = window()->shareChecker()->queued();
    QCOMPARE(queued.size(), 59);
    for (int k = 31; k <= 60; ++k)
        QVERIFY(queued.contains(share(u"live%1"_s.arg(k))));

    // Scrolled on into them: those on screen are asked next, top down.
    wheelDown();
    wheelDown();
    const QList<int> onScreen = view()->rowsOnScreen();
    QVERIFY(onScreen.last() >= 30);
    queued = window()->shareChecker()->queued();
    for (int i = 0; i < onScreen.size(); ++i)
        QCOMPARE(queued.at(i), share(u"live%1"_s.arg(onScreen.at(i) + 1)));
    QCOMPARE(column(ResultsModel::StateColumn).mid(30), QStringList(30, u"检查中…"_s));
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestMainWindowPaging test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_paging.moc"
