// Drives the real window like a user. Pages come from a server on 127.0.0.1
// that the page loader reaches as its HTTP proxy; links that would open are
// recorded instead of being handed to the desktop.
#define QTEST_QPA_MOUSE_HANDLING

#include "MainWindow.h"
#include "ModalHook.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "engines/Engine.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"
#include "sources/SourcesFile.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ModalHook;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

namespace {

// The settings key that picks the open mode, kept in the Main section of the settings file. In the
// tests, "0" selects single-click mode, while "1" or no key at all selects double-click mode.
const QString kDoubleClickKey = u"isDoubleClickOpen"_s;

QString resultLink(int k)
{
    return u"http://www.baidu.com/link?url=r%1"_s.arg(k);
}

// A web search result page as the engine marks up its results: one
// data-tools attribute per title and one result link per result.
QByteArray sitePage(int results)
{
    QString html = u"<html><head><title>results</title></head><body>\n"_s;
    // Counting from 1 keeps result k on row k, with "Result k" as its title and resultLink(k) as
    // its link.
    for (int k = 1; k <= results; ++k) {
        // The first arg() fills %1 with k and the second fills both %2 places with the link. For k
        // = 3 this gives title "Result 3" in the JSON and the anchor, and href ".../link?url=r3".
        html += u"<div class=\"result\" data-tools='{\"title\":\"Result %1\",\"url\":\"%2\"}'>"
                u"<a href=\"%2\">Result %1</a></div>\n"_s.arg(k)
                    .arg(resultLink(k));
    }
    // Baidu's own words for a search that found nothing.
    if (results == 0)
        html += u"<div class=\"content_none\"><div class=\"nors\"><p>抱歉没有找到与相关的网页。"
                u"</p></div></div>\n"_s;
    html += u"</body></html>\n"_s;
    // Encoded as UTF-8 to match the charset that init() sends with the page, so the Chinese
    // empty-result text arrives intact.
    return html.toUtf8();
}

QString configPath()
{
    // Path of the settings file the window reads at start and that storeSetting() writes.
    return ConfigFilePath();
}

// Types text as a user does: ASCII key by key, anything else committed by
// the input method, the way Chinese text arrives.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // Code points below 0x80 go through simulated key presses. Each other character is sent as
        // a separate input method commit. For example, "C# 入门" gives three key clicks and two
        // commits.
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(ch));
        } else {
            // The commit event goes straight to the widget with sendEvent, so the text is in the
            // box before the next character is handled.
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

// Where a press lands in the result list.
enum class Spot { Row, Header, BelowLastRow };

// How the press is made.
enum class Press { Click, ShiftClick, DoubleClick };

} // namespace

// Registering the two enums lets QTest::addColumn<Spot>/<Press> and QFETCH carry them in the data
// tables.
Q_DECLARE_METATYPE(Spot)
Q_DECLARE_METATYPE(Press)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() before each test function, once per data row, and runs cleanup() after
    // it. Every test therefore starts with a new folder, a new server and no window.
    void init();
    void cleanup();

    void firstStart_withoutConfig_showsEmptyWindowAndSearchesNothing();
    void menus_holdTheirItemsInOrderWithPlainCaptions();
    void sourceGroup_listsCaptionsFourToAColumn();
    void tabOrder_runsButtonKeywordSourceList();
    void ctrlTab_leavesTheResultList_data();
    void ctrlTab_leavesTheResultList();
    void searchTriggers_data();
    void searchTriggers();
    void page_fillsListAndStatus();
    void failedLoad_showsReasonInThirdPanel();
    void resize_stretchesControlsAndGivesListTheRoom();
    void rightClick_opensGoToMenu_data();
    void rightClick_opensGoToMenu();
    void openMode_followsStoredValue_data();
    void openMode_followsStoredValue();
    void openModeClick_switchesModeAndStoresIt_data();
    void openModeClick_switchesModeAndStoresIt();
    void press_opensOnlyTheRowChosenInTheMode_data();
    void press_opensOnlyTheRowChosenInTheMode();
    void rowWithoutLink_opensNothing();
    void goToFirstAndLast_moveToEnds();
    void goToCommands_withNoResultRows();
    void goToRow_data();
    void goToRow();
    void goToRow_promptShowsRangeAndDefault();
    void closing_writesNothing_data();
    void closing_writesNothing();

private:
    // The fixture owns the window, and child() looks up its descendants by object name.
    MainWindow* window() const { return m_fixture.window(); }
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    // Converts a point in the given widget into coordinates of the top-level window. The mouse
    // events below are sent to the window handle with these coordinates.
    QPoint inWindow(const QWidget* widget, QPoint at) const
    {
        return m_fixture.inWindow(widget, at);
    }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }
    Search* searchOf() const { return child<Search>(u"search"_s); }
    // The current result's number: 1 for the first row, 0 for none.
    int currentNumber() const { return view()->currentRow() + 1; }
    // Text of result k, counted from 1, in the given model column. An index past the rows yields
    // an invalid value and so an empty string.
    QString cell(int k, int column) const;
    // k is read only for Spot::Row. The header and below-last-row spots ignore it.
    QPoint pointOf(Spot spot, int k = 1) const;
    void search(const QString& keyword, int results);
    // Writes a value into the Main section before the window is created, so the window reads it at
    // start.
    void storeSetting(const QString& key, const QString& value);
    // Reads the open mode from the two menu items, not from the settings file.
    bool singleClickMode() const;

    // Holds the window under test and the list of links the window tried to open.
    WindowFixture m_fixture;
    // Recreated in every init(), so each test sees its own request list.
    std::unique_ptr<TestHttpServer> m_server;
    // Number of results in the next page the server serves. The handler reads it when each request
    // arrives, so setting it just before a search decides that search's rows.
    int m_pageResults = 0;
};

void TestMainWindow::init()
{
    m_fixture.enterFreshFolder();
    // Three results by default, for tests that search without going through search().
    m_pageResults = 3;
    // The handler captures this rather than a copy of the count, so later changes to m_pageResults
    // reach requests that are still to come.
    m_server = std::make_unique<TestHttpServer>([this](const HttpRequest&, HttpResponse& response) {
        response = HttpResponse::html(sitePage(m_pageResults), "text/html; charset=utf-8");
    });
    // Every page load goes to this server as its HTTP proxy. The request target then carries the
    // full URL asked for, which searchTriggers compares.
    qputenv("http_proxy", m_server->url().toEncoded());
    // Both spellings of the proxy exemption list are cleared, so no host skips the proxy.
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    // Leaves a settings file behind, which is the file that firstStart and closing_writesNothing
    // remove first.
    WindowFixture::askBaiduOverHttp();
}

void TestMainWindow::cleanup()
{
    // The window goes before the server, so the server still exists while the window is being torn
    // down.
    m_fixture.leave();
    m_server.reset();
}

QString TestMainWindow::cell(int k, int column) const
{
    // Row k − 1 because results are numbered from 1. For example, cell(1, 1) is the title of the
    // first row.
    return view()->model()->index(k - 1, column).data().toString();
}

// A point in the top-level window: the middle of result k's title, the
// header row, or two rows below the last row.
QPoint TestMainWindow::pointOf(Spot spot, int k) const
{
    switch (spot) {
    case Spot::Row: {
        // Column 1 holds the title. visualRect gives its place in viewport coordinates, which
        // inWindow then maps.
        const QRect title = view()->visualRect(view()->model()->index(k - 1, 1));
        return inWindow(view()->viewport(), title.center());
    }
    case Spot::Header:
        // The point is taken in the horizontal header's own coordinates, so it lands on the header
        // row whatever the scroll position.
        return inWindow(view()->horizontalHeader(), QPoint(100, 10));
    case Spot::BelowLastRow: {
        // Index of the last row: 4 for a five-row list.
        const int last = view()->model()->rowCount() - 1;
        const QRect title = view()->visualRect(view()->model()->index(last, 1));
        return inWindow(view()->viewport(), title.center() + QPoint(0, 48));
    }
    }
    // Only reached if the switch matches no enumerator. It satisfies the compiler's need for a
    // return on every path.
    return {};
}

// Types the keyword, presses Enter and waits for the page's rows.
void TestMainWindow::search(const QString& keyword, int results)
{
    // Set before Enter is pressed, so the request this search makes is answered with exactly this
    // many results.
    m_pageResults = results;
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    // Clearing first keeps text left from an earlier search from joining the new keyword.
    keywordBox->clear();
    typeText(keywordBox, keyword);
    // The count before the search, so the check below demands exactly one new request.
    const qsizetype before = m_server->requests().size();
    // The spy is attached before the key press so a quickly emitted resultsReady is not missed.
    QSignalSpy ready(searchOf(), &Search::resultsReady);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_COMPARE(m_server->requests().size(), before + 1);
    QTRY_COMPARE(ready.size(), 1);
    // The row count equals the page's results. For zero results this gives zero rows, unlike the
    // single empty row shown at first start.
    QCOMPARE(view()->model()->rowCount(), results);
    QVERIFY(child<QLabel>(u"elapsedLabel"_s)->text().startsWith(u"用时 "_s));
}

void TestMainWindow::storeSetting(const QString& key, const QString& value)
{
    // The write has to succeed, or the test that relies on the stored value would run with the
    // wrong mode.
    QVERIFY(IniFile(ConfigFilePath()).setValue(u"Main"_s, key, value));
}

bool TestMainWindow::singleClickMode() const
{
    // The mode is read from the single-click item. The other item only serves the consistency
    // warning below, which logs but does not fail the test.
    const bool single = child<QAction>(u"singleClickAction"_s)->isChecked();
    // Exactly one of the two is checked.
    if (single == child<QAction>(u"doubleClickAction"_s)->isChecked())
        qWarning("open mode items both %s", single ? "checked" : "clear");
    return single;
}

void TestMainWindow::firstStart_withoutConfig_showsEmptyWindowAndSearchesNothing()
{
    // Without this removal the window would start with the settings that init() prepared, not as
    // on a first start.
    QVERIFY(QFile::remove(configPath())); // what init() wrote for the searches of other tests
    m_fixture.createWindow();

    QCOMPARE(window()->windowTitle(), u"Sarnivo V2.0"_s);
    // A client area of 624 × 442 at start. The resize test starts from the same size.
    QCOMPARE(window()->centralWidget()->size(), QSize(624, 442));
    // Centred on the desktop, each half truncated on its own.
    const QRect desktop = window()->screen()->virtualGeometry();
    const QRect frame = window()->frameGeometry();
    // Both halves are integer-divided on their own. With a desktop 1921 wide at x 0 and a frame
    // 641 wide, the left edge is 960 − 320 = 640.
    QCOMPARE(frame.left(), desktop.left() + desktop.width() / 2 - frame.width() / 2);
    // The top edge is clamped to the desktop's top, so a frame taller than the desktop does not
    // start above it.
    QCOMPARE(frame.top(),
             std::max(desktop.top(), desktop.top() + desktop.height() / 2 - frame.height() / 2));

    // QTRY_COMPARE is used because focus only reaches the keyword box after the window has been
    // shown.
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(u"keywordEdit"_s));
    QVERIFY(child<QLineEdit>(u"keywordEdit"_s)->text().isEmpty());
    QVERIFY(child<QRadioButton>(u"sourceButton0"_s)->isChecked());
    QCOMPARE(child<QRadioButton>(u"sourceButton0"_s)->text(), u"百度网盘"_s);
    QVERIFY(child<QPushButton>(u"searchButton"_s)->isDefault());

    // Without a settings file: double-click mode.
    QVERIFY(!singleClickMode());

    // One empty row, current, under the header row.
    const QAbstractItemModel* model = view()->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"序号"_s);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"资源名称"_s);
    // Before any search the list already holds one empty row, and that row is current.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(cell(1, 1), QString());
    QCOMPARE(currentNumber(), 1);
    QCOMPARE(view()->columnWidth(0), 50);
    // The link and state columns exist in the model but are not shown.
    QVERIFY(view()->isColumnHidden(ResultsModel::LinkColumn));
    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
    for (const QString& panel : {u"foundLabel"_s, u"elapsedLabel"_s, u"stateLabel"_s})
        QCOMPARE(child<QLabel>(panel)->text(), QString());

    QVERIFY(!searchOf()->isRunning());
    // Startup alone sends no request and writes no settings file.
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(!QFile::exists(configPath()));
}

void TestMainWindow::menus_holdTheirItemsInOrderWithPlainCaptions()
{
    m_fixture.createWindow();
    // "-" stands for a separator.
    const auto itemsOf = [](const QMenu* menu) {
        QStringList items;
        for (const QAction* action : menu->actions())
            items << (action->isSeparator() ? u"-"_s
                                            : action->objectName() + u'=' + action->text());
        return items;
    };

    QStringList bar;
    // Each menu bar entry is expected to carry a submenu, whose object name is paired with the
    // entry's caption.
    for (const QAction* entry : window()->menuBar()->actions())
        bar << entry->menu()->objectName() + u'=' + entry->text();
    QCOMPARE(bar, (QStringList{u"settingsMenu=软件设置"_s, u"styleMenu=界面风格"_s,
                               u"engineMenu=搜索引擎"_s}));
    QCOMPARE(itemsOf(child<QMenu>(u"settingsMenu"_s)),
             (QStringList{u"stayOnTopAction=置顶显示"_s, u"-"_s,
                          u"singleClickAction=单击打开链接"_s, u"doubleClickAction=双击打开链接"_s,
                          u"-"_s, u"checkShareLinksAction=检查网盘链接"_s, u"-"_s,
                          u"clearHistoryAction=清除搜索历史"_s, u"-"_s,
                          u"reloadSourcesAction=重新载入搜索源"_s,
                          u"checkSourcesAction=检查搜索源…"_s}));
    // Without settings every engine, in the order they are tried.
    QCOMPARE(itemsOf(child<QMenu>(u"engineMenu"_s)),
             (QStringList{u"baiduEngineAction=百度"_s, u"bingEngineAction=必应"_s,
                          u"sogouEngineAction=搜狗"_s, u"so360EngineAction=360搜索"_s,
                          u"duckduckgoEngineAction=DuckDuckGo"_s}));
    QCOMPARE(itemsOf(child<QMenu>(u"styleMenu"_s)),
             (QStringList{u"skinTheFrogAction=01.清新绿意"_s, u"skinGarnetAction=02.石榴红"_s,
                          u"skinWoodAction=03.典雅木板"_s, u"skinVistaAction=04.Vista"_s,
                          u"skinWindows8Action=05.Windows8"_s}));
    QCOMPARE(itemsOf(child<QMenu>(u"goToMenu"_s)),
             (QStringList{u"goToRowAction=前往：第 n 条记录"_s,
                          u"goToFirstAction=前往：第一条记录"_s,
                          u"goToLastAction=前往：最后一条记录"_s,
                          u"-"_s,
                          u"placeLeftTopAction=移动窗口：左上"_s,
                          u"placeLeftCenterAction=移动窗口：左中"_s,
                          u"placeLeftBottomAction=移动窗口：左下"_s,
                          u"-"_s,
                          u"placeCenterTopAction=移动窗口：中上"_s,
                          u"placeCenterCenterAction=移动窗口：中中"_s,
                          u"placeCenterBottomAction=移动窗口：中下"_s,
                          u"-"_s,
                          u"placeRightTopAction=移动窗口：右上"_s,
                          u"placeRightCenterAction=移动窗口：右中"_s,
                          u"placeRightBottomAction=移动窗口：右下"_s,
                          u"-"_s,
                          u"copyLinkAction=复制链接"_s,
                          u"copyAllLinksAction=复制全部链接"_s,
                          u"exportResultsAction=导出结果…"_s,
                          u"hideDeadLinksAction=隐藏失效链接"_s}));

    // No accelerators and no shortcut keys; check items and radio items.
    for (const QAction* action : window()->findChildren<QAction*>()) {
        // An '&' in a caption would mark a keyboard accelerator in Qt, so none may appear.
        QVERIFY2(!action->text().contains(u'&'), qPrintable(action->text()));
        QVERIFY(action->shortcut().isEmpty());
    }
    // These items keep a check mark, and checkability is tested by name, one item at a time.
    for (const QString& name :
         {u"stayOnTopAction"_s, u"singleClickAction"_s, u"doubleClickAction"_s,
          u"skinTheFrogAction"_s, u"skinWindows8Action"_s, u"checkShareLinksAction"_s,
          u"hideDeadLinksAction"_s, u"baiduEngineAction"_s})
        QVERIFY2(child<QAction>(name)->isCheckable(), qPrintable(name));
    // Stay-on-top toggles by itself, while the open-mode pair and the skins each share one action
    // group.
    QVERIFY(!child<QAction>(u"stayOnTopAction"_s)->actionGroup());
    QCOMPARE(child<QAction>(u"singleClickAction"_s)->actionGroup(),
             child<QAction>(u"doubleClickAction"_s)->actionGroup());
    QCOMPARE(child<QAction>(u"skinTheFrogAction"_s)->actionGroup(),
             child<QAction>(u"skinWindows8Action"_s)->actionGroup());
}

void TestMainWindow::sourceGroup_listsCaptionsFourToAColumn()
{
    m_fixture.createWindow();
    // The radio buttons are built from this catalogue, with button i showing caption i.
    const QList<SearchSource> catalogue = BuiltInSources();
    QCOMPARE(catalogue.size(), 20);
    // Centres are compared in window coordinates, so buttons in different columns can be placed
    // side by side.
    const auto center = [this](int i) {
        const auto* item = child<QRadioButton>(u"sourceButton%1"_s.arg(i));
        return item->mapTo(window(), item->rect().center());
    };
    for (int i = 0; i < catalogue.size(); ++i) {
        QCOMPARE(child<QRadioButton>(u"sourceButton%1"_s.arg(i))->text(), catalogue.at(i).caption);
        // Column by column: the next item is below, or at the top of the next column.
        if (i % 4 != 0) {
            QCOMPARE(center(i).x(), center(i - 1).x());
            QVERIFY(center(i).y() > center(i - 1).y());
        } else if (i > 0) {
            QVERIFY(center(i).x() > center(i - 1).x());
            QCOMPARE(center(i).y(), center(0).y());
        }
    }
}

void TestMainWindow::tabOrder_runsButtonKeywordSourceList()
{
    m_fixture.createWindow();
    // The source group is one stop, at its selected item; Tab in the list
    // moves within the list.
    child<QRadioButton>(u"sourceButton6"_s)->setChecked(true);
    auto* button = child<QWidget>(u"searchButton"_s);
    button->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // The focus is recorded before each of the four Tabs. The last Tab is pressed inside the
    // result list.
    for (int i = 0; i < 4; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{u"searchButton"_s, u"keywordEdit"_s, u"sourceButton6"_s,
                                   u"resultsView"_s}));
    // Tab pressed in the list keeps focus there, as the comment above says.
    QCOMPARE(QApplication::focusWidget()->objectName(), u"resultsView"_s);
}

void TestMainWindow::ctrlTab_leavesTheResultList_data()
{
    // The key is stored as an int and cast back to Qt::Key when fetched.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("focusAfter");
    // Each row expects current row 2, so no key here may move the current row.
    QTest::addColumn<int>("currentAfter"); // row 2 is current before the key

    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Tab moves within the list")
        << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << u"resultsView"_s << 2;
    QTest::newRow("Ctrl+Tab goes to the next control")
        << int(Qt::Key_Tab) << ctrl << u"searchButton"_s << 2;
    // Shift+Tab arrives as Backtab from the keyboard.
    QTest::newRow("Ctrl+Shift+Tab goes to the previous control")
        << int(Qt::Key_Backtab) << (ctrl | Qt::ShiftModifier) << u"sourceButton5"_s << 2;
}

void TestMainWindow::ctrlTab_leavesTheResultList()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, focusAfter);
    QFETCH(int, currentAfter);

    m_fixture.createWindow();
    search(u"win7"_s, 4);
    // Checking source 5 makes the source group's tab stop sourceButton5, which is where
    // Ctrl+Shift+Tab is expected to land. The page count is still 4, so the rows stay the same.
    child<QRadioButton>(u"sourceButton5"_s)->setChecked(true); // searches again: same rows
    QTRY_VERIFY(!searchOf()->isRunning());
    QTRY_COMPARE(view()->model()->rowCount(), 4);
    // Row index 1 is result number 2, the current row that every case expects afterwards.
    view()->setCurrentRow(1);
    view()->setFocus(Qt::TabFocusReason);
    QVERIFY(view()->hasFocus());

    // The key goes straight to the list, so the list decides whether focus leaves it.
    QTest::keyClick(view(), Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    QCOMPARE(currentNumber(), currentAfter);
}

void TestMainWindow::searchTriggers_data()
{
    QTest::addColumn<QString>("keyword");
    // "enter" presses Return in the keyword box, "button" clicks the search button and "source"
    // clicks the radio item given in the next column.
    QTest::addColumn<QString>("trigger"); // "enter", "button" or "source"
    QTest::addColumn<int>("source");      // selected, or clicked with "source"
    QTest::addColumn<bool>("searches");

    QTest::newRow("enter in the keyword box") << u"win7"_s << u"enter"_s << 0 << true;
    QTest::newRow("search button") << u"C# 入门"_s << u"button"_s << 0 << true;
    QTest::newRow("click on another source") << u"win7"_s << u"source"_s << 3 << true;
    QTest::newRow("click on the magnet source") << u"电影"_s << u"source"_s << 2 << true;
    // Clicking the item that is already selected starts no search.
    QTest::newRow("click on the selected source") << u"win7"_s << u"source"_s << 0 << false;
    QTest::newRow("blank keyword, enter") << u" \t "_s << u"enter"_s << 0 << false;
    QTest::newRow("blank keyword, button") << u"  "_s << u"button"_s << 0 << false;
    // A null keyword types nothing at all, and the source click must still change the selection
    // without searching.
    QTest::newRow("blank keyword, source click") << QString() << u"source"_s << 5 << false;
}

void TestMainWindow::searchTriggers()
{
    QFETCH(QString, keyword);
    QFETCH(QString, trigger);
    QFETCH(int, source);
    QFETCH(bool, searches);

    m_fixture.createWindow();
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    // The keyword goes through typeText, so Chinese characters arrive as input method commits.
    typeText(keywordBox, keyword);
    QWindow* handle = window()->windowHandle();
    if (trigger == u"enter"_s) {
        QTest::keyClick(keywordBox, Qt::Key_Return);
    } else if (trigger == u"button"_s) {
        auto* button = child<QPushButton>(u"searchButton"_s);
        // The click goes to the window handle at the mapped point, so Qt routes it as it would
        // route a real press.
        QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(button, button->rect().center()));
    } else {
        auto* item = child<QRadioButton>(u"sourceButton%1"_s.arg(source));
        // The press lands six pixels in from the left edge at mid-height, near the item's
        // indicator.
        QTest::mouseClick(handle, Qt::LeftButton, {},
                          inWindow(item, QPoint(6, item->height() / 2)));
        QVERIFY(item->isChecked());
    }

    // The search runs from the moment it asks for a page.
    QCOMPARE(searchOf()->isRunning(), searches);
    if (!searches) {
        // With no search, the first-start state stays: one empty row and an empty state panel.
        QCOMPARE(view()->model()->rowCount(), 1);
        QCOMPARE(child<QLabel>(u"stateLabel"_s)->text(), QString());
        return;
    }
    QCOMPARE(child<QLabel>(u"stateLabel"_s)->text(), u"正在搜索…"_s);
    QTRY_COMPARE(m_server->requests().size(), 1);
    // Rebuilds the request the window should send: the clicked or selected source with the keyword
    // as typed.
    const SearchRequest request{BuiltInSources().at(source), keyword};
    // List-search sources build their URL through an engine made from the source's own list. Every
    // other source uses the first built-in engine with Baidu at plain http.
    const PageRequest asked =
        request.source.kind == SourceKind::ListSearch
            ? Engine(request.source.list).request(request)
            : BuiltInEngines().first().request(request, QUrl(u"http://www.baidu.com"_s));
    // Going through the proxy, the request target is the full encoded URL, so the two must match
    // byte for byte.
    QCOMPARE(m_server->requests().constFirst().target, asked.url.toEncoded());
    // The test waits for the search to finish so it does not end while a page is still loading.
    QTRY_VERIFY(!searchOf()->isRunning());
}

void TestMainWindow::page_fillsListAndStatus()
{
    // The first request never gets an answer: the search is under way until
    // the second one takes its place.
    bool holdFirst = true;
    m_server->setHandler([&](const HttpRequest&, HttpResponse& response) {
        // std::exchange returns true only for the first request and sets the flag to false, so
        // every later request gets the page.
        if (std::exchange(holdFirst, false)) {
            // The first request stays open, which keeps the first search running.
            response.neverAnswer = true;
            return;
        }
        response = HttpResponse::html(sitePage(3), "text/html; charset=utf-8");
    });
    m_fixture.createWindow();
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    // Plain ASCII, so simple key clicks are enough here.
    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    auto* searchState = child<QLabel>(u"stateLabel"_s);
    // The state panel changes as soon as Enter is pressed, before any answer arrives.
    QCOMPARE(searchState->text(), u"正在搜索…"_s);
    QTRY_COMPARE(m_server->requests().size(), 1);

    // A second Enter while the first search hangs starts a new search. Only this one is answered.
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_COMPARE(view()->model()->rowCount(), 3);
    QTRY_VERIFY(!searchOf()->isRunning());
    // The engine that answered, and nothing else: the rows hold no share.
    QTRY_COMPARE(searchState->text(), u"来自 百度"_s);

    for (int k = 1; k <= 3; ++k) {
        // The number column holds the row's number as text, counted from 1.
        QCOMPARE(cell(k, ResultsModel::NumberColumn), QString::number(k));
        QCOMPARE(cell(k, ResultsModel::TitleColumn), u"Result %1"_s.arg(k));
        QCOMPARE(cell(k, ResultsModel::LinkColumn), resultLink(k));
    }
    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
    // After a load no row is current and nothing is selected, unlike the current empty row at
    // first start.
    QCOMPARE(currentNumber(), 0);
    QVERIFY(view()->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(child<QLabel>(u"foundLabel"_s)->text(), u"找到 3 条结果"_s);
    QVERIFY(child<QLabel>(u"elapsedLabel"_s)->text().startsWith(u"用时 "_s));
    // Both status panels keep a width of 130 pixels.
    QCOMPARE(child<QLabel>(u"foundLabel"_s)->width(), 130);
    QCOMPARE(child<QLabel>(u"elapsedLabel"_s)->width(), 130);
}

void TestMainWindow::failedLoad_showsReasonInThirdPanel()
{
    m_server->setHandler([](const HttpRequest&, HttpResponse& response) {
        response = HttpResponse::html("<html><body><p>no such page</p></body></html>");
        // Any non-success status would do here. 404 makes the page load fail while still sending a
        // body.
        response.status = 404;
    });
    m_fixture.createWindow();
    QSignalSpy failed(searchOf(), &Search::searchFailed);
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_COMPARE(failed.size(), 1);

    // The second signal argument carries the reason, and the state panel must show exactly that
    // text.
    const QString reason = failed.constFirst().at(1).toString();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(child<QLabel>(u"stateLabel"_s)->text(), reason);
    // No rows, counted and timed as an empty page.
    QCOMPARE(view()->model()->rowCount(), 0);
    QCOMPARE(child<QLabel>(u"foundLabel"_s)->text(), u"找到 0 条结果"_s);
    // The elapsed panel shows the text for zero seconds, not the time the failed load took.
    QCOMPARE(child<QLabel>(u"elapsedLabel"_s)->text(), ElapsedText(0.0));
}

void TestMainWindow::resize_stretchesControlsAndGivesListTheRoom()
{
    m_fixture.createWindow();
    QWidget* client = window()->centralWidget();
    const auto geometryOf = [this](const QString& name) {
        return child<QWidget>(name)->geometry();
    };
    QCOMPARE(geometryOf(u"keywordEdit"_s), QRect(3, 7, 534, 24));
    QCOMPARE(geometryOf(u"searchButton"_s), QRect(545, 6, 75, 25));
    QCOMPARE(geometryOf(u"sourceGroup"_s), QRect(3, 29, 618, 96));
    // The list runs from y 128 down to the status bar, whose top is at 442 − 19 = 423, so it is
    // 295 pixels tall.
    QCOMPARE(geometryOf(u"resultsView"_s), QRect(0, 128, 624, 442 - 19 - 128));
    QCOMPARE(geometryOf(u"statusBar"_s), QRect(0, 442 - 19, 624, 19));
    // At start the title column is 520, not the 624 − 50 − 30 = 544 that the rule applied after a
    // resize would give.
    QCOMPARE(view()->columnWidth(1), 520); // until the window's size changes

    // Growing the window by 100 × 60 should grow the client area by the same amount, to 724 × 502.
    window()->resize(window()->width() + 100, window()->height() + 60);
    // QTRY_COMPARE is used because the new size takes effect through the window system, not at
    // once.
    QTRY_COMPARE(client->size(), QSize(724, 502));

    // The keyword box widens by the full 100 pixels, while the button keeps its size and moves
    // right by 100.
    QCOMPARE(geometryOf(u"keywordEdit"_s), QRect(3, 7, 634, 24));
    QCOMPARE(geometryOf(u"searchButton"_s), QRect(645, 6, 75, 25));
    QCOMPARE(geometryOf(u"sourceGroup"_s), QRect(3, 29, 718, 96));
    QCOMPARE(geometryOf(u"resultsView"_s), QRect(0, 128, 724, 502 - 19 - 128));
    QCOMPARE(geometryOf(u"statusBar"_s), QRect(0, 502 - 19, 724, 19));
    // The title column takes the list's width less the number column and 30.
    QCOMPARE(view()->columnWidth(0), 50);
    // 724 − 50 − 30 = 644.
    QCOMPARE(view()->columnWidth(1), 724 - 50 - 30);
    QVERIFY(view()->isColumnHidden(ResultsModel::LinkColumn));
    QVERIFY(view()->isColumnHidden(ResultsModel::StateColumn));
}

void TestMainWindow::rightClick_opensGoToMenu_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("menu");
    QTest::newRow("list row") << u"row"_s << u"goToMenu"_s;
    QTest::newRow("list header") << u"header"_s << u"goToMenu"_s;
    QTest::newRow("status bar") << u"statusBar"_s << u"goToMenu"_s;
    QTest::newRow("source group") << u"sourceGroup"_s << u"goToMenu"_s;
    // The keyword box has a context menu of its own, so the test checks only that the popup is not
    // the go-to menu.
    QTest::newRow("keyword box has its own") << u"keywordEdit"_s << QString();
}

void TestMainWindow::rightClick_opensGoToMenu()
{
    QFETCH(QString, target);
    QFETCH(QString, menu);
    m_fixture.createWindow();
    QPoint at;
    if (target == u"row"_s) {
        at = pointOf(Spot::Row, 1);
    } else if (target == u"header"_s) {
        at = pointOf(Spot::Header);
    } else {
        auto* widget = child<QWidget>(target);
        // The press lands five pixels inside the right edge at mid-height, on the widget itself
        // and not on a child near its left side.
        at = inWindow(widget, QPoint(widget->width() - 5, widget->height() / 2));
    }

    QString shown;
    // The hook records which popup opened and closes it, so the right click returns and the test
    // can go on.
    ModalHook hook(ModalHook::Kind::Popup, [&](QWidget* popup) {
        shown = popup->objectName();
        popup->close();
    });
    QTest::mouseClick(window()->windowHandle(), Qt::RightButton, {}, at);
    // QTRY_VERIFY because the popup may open after the click event has been handled.
    QTRY_VERIFY(hook.answered());
    if (menu.isEmpty())
        QVERIFY(shown != u"goToMenu"_s);
    else
        QCOMPARE(shown, menu);
}

void TestMainWindow::openMode_followsStoredValue_data()
{
    // A null string writes no key. An empty string writes the key with an empty value.
    QTest::addColumn<QString>("stored"); // null: no key at all
    QTest::addColumn<bool>("single");
    QTest::newRow("no key") << QString() << false;
    // Only "1" and a missing key give double-click mode. Every other stored text gives
    // single-click mode, including "01", "true" and an empty value.
    QTest::newRow("1") << u"1"_s << false;
    QTest::newRow("0") << u"0"_s << true;
    QTest::newRow("2") << u"2"_s << true;
    QTest::newRow("true") << u"true"_s << true;
    QTest::newRow("yes") << u"yes"_s << true;
    QTest::newRow("01") << u"01"_s << true;
    QTest::newRow("empty") << u""_s << true;
}

void TestMainWindow::openMode_followsStoredValue()
{
    QFETCH(QString, stored);
    QFETCH(bool, single);
    // A null value leaves the settings file as init() prepared it.
    if (!stored.isNull())
        storeSetting(kDoubleClickKey, stored);
    m_fixture.createWindow();
    QCOMPARE(singleClickMode(), single);
}

void TestMainWindow::openModeClick_switchesModeAndStoresIt_data()
{
    QTest::addColumn<bool>("singleBefore");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("singleAfter");
    QTest::addColumn<QString>("stored");

    // Either item switches the mode, the one already checked included.
    QTest::newRow("double mode, click single") << false << u"singleClickAction"_s << true << u"0"_s;
    QTest::newRow("double mode, click double") << false << u"doubleClickAction"_s << true << u"0"_s;
    QTest::newRow("single mode, click single") << true << u"singleClickAction"_s << false << u"1"_s;
    QTest::newRow("single mode, click double") << true << u"doubleClickAction"_s << false << u"1"_s;
}

void TestMainWindow::openModeClick_switchesModeAndStoresIt()
{
    QFETCH(bool, singleBefore);
    QFETCH(QString, item);
    QFETCH(bool, singleAfter);
    QFETCH(QString, stored);

    // Stored "0" starts the window in single-click mode.
    if (singleBefore)
        storeSetting(kDoubleClickKey, u"0"_s);
    m_fixture.createWindow();
    QCOMPARE(singleClickMode(), singleBefore);

    child<QAction>(item)->trigger();
    QCOMPARE(singleClickMode(), singleAfter);
    // The default "none" appears only if the key is missing, so a write that never happened fails
    // the comparison.
    QCOMPARE(IniFile(ConfigFilePath()).value(u"Main"_s, kDoubleClickKey, u"none"_s), stored);

    // And back again.
    child<QAction>(item)->trigger();
    QCOMPARE(singleClickMode(), singleBefore);
}

void TestMainWindow::press_opensOnlyTheRowChosenInTheMode_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Press>("press");
    QTest::addColumn<Spot>("spot");
    // Result numbers of the links the window tried to open, in the order it tried them.
    QTest::addColumn<QList<int>>("opened"); // result numbers, in order
    QTest::addColumn<int>("currentAfter");

    // Five rows, row 1 current; presses go to row 3 or elsewhere in the list.
    const auto left = Qt::LeftButton;
    QTest::newRow("single: left press on a row opens it")
        << true << left << Press::Click << Spot::Row << QList<int>{3} << 3;
    // In single-click mode both presses of a double-click open the row, so its link is recorded
    // twice.
    QTest::newRow("single: double-click opens for each press")
        << true << left << Press::DoubleClick << Spot::Row << QList<int>{3, 3} << 3;
    QTest::newRow("single: right press on a row opens nothing")
        << true << Qt::RightButton << Press::Click << Spot::Row << QList<int>() << 1;
    QTest::newRow("single: middle press on a row opens nothing")
        << true << Qt::MiddleButton << Press::Click << Spot::Row << QList<int>() << 1;
    // Shift extends the selection from row 1, so the current row stays 1 and nothing opens.
    QTest::newRow("single: shift press extends the range, opens nothing")
        << true << left << Press::ShiftClick << Spot::Row << QList<int>() << 1;
    QTest::newRow("single: left press on the header opens nothing")
        << true << left << Press::Click << Spot::Header << QList<int>() << 1;
    QTest::newRow("single: left press below the last row opens nothing")
        << true << left << Press::Click << Spot::BelowLastRow << QList<int>() << 1;
    // In double-click mode a single press only makes row 3 current.
    QTest::newRow("double: a press selects, opens nothing")
        << false << left << Press::Click << Spot::Row << QList<int>() << 3;
    QTest::newRow("double: double-click on a row opens it")
        << false << left << Press::DoubleClick << Spot::Row << QList<int>{3} << 3;
    QTest::newRow("double: double-click on the header opens nothing")
        << false << left << Press::DoubleClick << Spot::Header << QList<int>() << 1;
    QTest::newRow("double: double-click below the last row opens nothing")
        << false << left << Press::DoubleClick << Spot::BelowLastRow << QList<int>() << 1;
}

void TestMainWindow::press_opensOnlyTheRowChosenInTheMode()
{
    QFETCH(bool, single);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Press, press);
    QFETCH(Spot, spot);
    QFETCH(QList<int>, opened);
    QFETCH(int, currentAfter);

    // Single-click mode comes from the stored "0". Double-click mode comes from leaving the key as
    // it is.
    if (single)
        storeSetting(kDoubleClickKey, u"0"_s);
    m_fixture.createWindow();
    search(u"win7"_s, 5);
    // Row index 0 makes result 1 current, the starting point for every case.
    view()->setCurrentRow(0);
    QCOMPARE(singleClickMode(), single);

    // A right press brings up the go-to menu, which the user closes.
    ModalHook closeMenu(ModalHook::Kind::Popup, [](QWidget* popup) { popup->close(); });
    QWindow* handle = window()->windowHandle();
    // Result 3 is the target of the row spot. The other spots ignore it.
    const QPoint at = pointOf(spot, 3);
    switch (press) {
    case Press::Click:
        QTest::mouseClick(handle, button, {}, at);
        break;
    case Press::ShiftClick:
        QTest::mouseClick(handle, button, Qt::ShiftModifier, at);
        break;
    case Press::DoubleClick:
        QTest::mouseDClick(handle, button, {}, at);
        break;
    }
    // Only a right press opens the menu, so only in that case does the test wait for the hook.
    if (button == Qt::RightButton)
        QTRY_VERIFY(closeMenu.answered());

    QList<QUrl> expected;
    for (int k : opened)
        expected << QUrl(resultLink(k));
    // The fixture records the links instead of handing them to the desktop, so the list shows both
    // which rows opened and how often.
    QCOMPARE(m_fixture.opened, expected);
    QCOMPARE(currentNumber(), currentAfter);
}

void TestMainWindow::rowWithoutLink_opensNothing()
{
    // Two titles, one result link: the second row has no link.
    m_server->setHandler([](const HttpRequest&, HttpResponse& response) {
        response = HttpResponse::html(
            "<html><body><div data-tools='{\"title\":\"A\",\"url\":\"x\"}'></div>"
            "<div data-tools='{\"title\":\"B\",\"url\":\"x\"}'></div>"
            "<a href=\"http://www.baidu.com/link?url=only1\">A</a></body></html>");
    });
    m_fixture.createWindow();
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_VERIFY(!searchOf()->isRunning());
    QTRY_COMPARE(view()->model()->rowCount(), 2);
    QCOMPARE(cell(1, ResultsModel::LinkColumn), u"http://www.baidu.com/link?url=only1"_s);

    // This double-click makes row 2 current but records no link, while the next one on row 1 does
    // open. This shows the window is in double-click mode.
    QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {}, pointOf(Spot::Row, 2));
    QCOMPARE(currentNumber(), 2);
    QCOMPARE(m_fixture.opened, QList<QUrl>());
    QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {}, pointOf(Spot::Row, 1));
    QCOMPARE(m_fixture.opened, QList<QUrl>{QUrl(u"http://www.baidu.com/link?url=only1"_s)});

    // Copying leaves the row without a link out, and copies nothing for it alone.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text placed first shows whether a copy command changed the clipboard.
    clipboard->setText(u"before"_s);
    child<QAction>(u"copyAllLinksAction"_s)->trigger();
    // With one link, the copy holds just that link and nothing around it.
    QCOMPARE(clipboard->text(), u"http://www.baidu.com/link?url=only1"_s);
    clipboard->setText(u"before"_s);
    view()->setCurrentRow(1);
    // The current row has no link, so the clipboard keeps the known text.
    child<QAction>(u"copyLinkAction"_s)->trigger();
    QCOMPARE(clipboard->text(), u"before"_s);
}

void TestMainWindow::goToFirstAndLast_moveToEnds()
{
    m_fixture.createWindow();
    // Thirty rows, more than the list shows at once, so the go-to commands have to scroll.
    search(u"win7"_s, 30);

    child<QAction>(u"goToLastAction"_s)->trigger();
    QCOMPARE(currentNumber(), 30);
    // The last row's title must lie fully inside the viewport after the jump.
    QVERIFY(view()->viewport()->rect().contains(view()->visualRect(view()->model()->index(29, 1))));

    child<QAction>(u"goToFirstAction"_s)->trigger();
    QCOMPARE(currentNumber(), 1);
    QCOMPARE(view()->verticalScrollBar()->value(), 0);

    // Row 1 already current but scrolled away: go to first leaves the view.
    view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
    const int scrolled = view()->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    child<QAction>(u"goToFirstAction"_s)->trigger();
    QCOMPARE(view()->verticalScrollBar()->value(), scrolled);
}

void TestMainWindow::goToCommands_withNoResultRows()
{
    m_fixture.createWindow();
    search(u"win7"_s, 0);
    QCOMPARE(currentNumber(), 0);

    // Go to first: the range error reaches the user in a stop box.
    QString text;
    // NoIcon as a starting value, so a box that never appeared cannot pass the icon check.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
        ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            text = box->text();
            icon = box->icon();
            // Clicking OK ends the message box's modal loop, so the trigger call returns.
            box->button(QMessageBox::Ok)->click();
        });
        child<QAction>(u"goToFirstAction"_s)->trigger();
        // The box runs inside trigger(), so the hook has already run when trigger() returns.
        QVERIFY(hook.answered());
    }
    QCOMPARE(text, u"Grid index out of range."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(currentNumber(), 0);

    // Go to last asks for no row, which is already current: nothing shows.
    {
        // The hook only closes anything that appears. The check below demands that nothing
        // appeared.
        ModalHook hook(ModalHook::Kind::Dialog, [](QWidget* widget) { widget->close(); });
        child<QAction>(u"goToLastAction"_s)->trigger();
        QVERIFY(!hook.answered());
    }
    QCOMPARE(currentNumber(), 0);

    // Go to n, cancelled: its default row 1 does not exist; it ends quietly.
    int prompts = 0;
    {
        ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
            ++prompts;
            QVERIFY(qobject_cast<QInputDialog*>(widget));
            // Escape cancels the prompt.
            QTest::keyClick(widget, Qt::Key_Escape);
        });
        child<QAction>(u"goToRowAction"_s)->trigger();
    }
    // Exactly one dialog, the prompt: no error box follows the cancel even though row 1 does not
    // exist.
    QCOMPARE(prompts, 1);
    QCOMPARE(currentNumber(), 0);
    // No modal window may be left open after the cancel.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::goToRow_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QString>("typed"); // null: cancel the prompt
    QTest::addColumn<int>("currentAfter");

    // Ten result rows; row 3 is current before the prompt.
    QTest::newRow("5") << true << u"5"_s << 5;
    QTest::newRow("last row") << true << u"10"_s << 10;
    // A plain "0" leaves row 3 current, while "00" and "+0" leave no row current.
    QTest::newRow("0 changes nothing") << true << u"0"_s << 3;
    QTest::newRow("00 is the header row") << true << u"00"_s << 0;
    QTest::newRow("+0 is the header row") << true << u"+0"_s << 0;
    QTest::newRow("leading blank") << true << u" 5"_s << 5;
    // The hex forms "$A" and "0x0A" both reach row 10.
    QTest::newRow("dollar hex") << true << u"$A"_s << 10;
    QTest::newRow("0x hex") << true << u"0x0A"_s << 10;
    // A leading blank is accepted, but a trailing blank, letters, an empty box, 11 or a negative
    // number all leave row 3 current.
    QTest::newRow("trailing blank") << true << u"5 "_s << 3;
    QTest::newRow("letters") << true << u"five"_s << 3;
    QTest::newRow("nothing at all") << true << u""_s << 3;
    QTest::newRow("past the last row") << true << u"11"_s << 3;
    QTest::newRow("minus one") << true << u"-1"_s << 3;
    QTest::newRow("lowest integer") << true << u"-2147483648"_s << 3;
    // Cancelling goes to the prompt's default, row 1.
    QTest::newRow("cancel goes to the default") << true << QString() << 1;
    QTest::newRow("not on top stays so") << false << u"7"_s << 7;
}

void TestMainWindow::goToRow()
{
    QFETCH(bool, onTop);
    QFETCH(QString, typed);
    QFETCH(int, currentAfter);

    m_fixture.createWindow();
    search(u"win7"_s, 10);
    // In double-click mode a single click makes row 3 current without opening it.
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, pointOf(Spot::Row, 3));
    QCOMPARE(currentNumber(), 3);
    window()->setStayOnTop(onTop);

    // Starts as true, so a hook that never runs fails the check after the trigger.
    bool onTopDuringPrompt = true;
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
        auto* prompt = qobject_cast<QInputDialog*>(widget);
        QVERIFY(prompt);
        // While the prompt is up, the window must be off top in both ways: its own flag and the
        // window system's hint.
        onTopDuringPrompt = window()->isStayOnTop()
                            || window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        if (typed.isNull()) {
            QTest::keyClick(prompt, Qt::Key_Escape);
            return;
        }
        auto* line = prompt->findChild<QLineEdit*>();
        // The default text starts selected: typing replaces it.
        QTest::keyClick(line, Qt::Key_Delete);
        // For the empty-string case, Delete has already emptied the box, and nothing further is
        // typed.
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
    });
    child<QAction>(u"goToRowAction"_s)->trigger();

    QVERIFY(hook.answered());
    QVERIFY(!onTopDuringPrompt);
    QCOMPARE(currentNumber(), currentAfter);
    // After the prompt closes, the stay-on-top state is back to what it was before, in both the
    // flag and the hint.
    QCOMPARE(window()->isStayOnTop(), onTop);
    QCOMPARE(window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    // Changing a Qt widget's window flags hides it, so the window must have been shown again.
    QVERIFY(window()->isVisible());
}

void TestMainWindow::goToRow_promptShowsRangeAndDefault()
{
    m_fixture.createWindow();
    search(u"win7"_s, 10);
    QString title, label, text, selected, name;
    int maxLength = 0;
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
        auto* prompt = qobject_cast<QInputDialog*>(widget);
        QVERIFY(prompt);
        auto* line = prompt->findChild<QLineEdit*>();
        name = prompt->objectName();
        title = prompt->windowTitle();
        label = prompt->labelText();
        text = line->text();
        selected = line->selectedText();
        maxLength = line->maxLength();
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    child<QAction>(u"goToRowAction"_s)->trigger();
    QCOMPARE(name, u"goToRowPrompt"_s);
    QCOMPARE(title, u"前往第 n 条记录"_s);
    // The range in the label follows the row count: 1-10 for ten rows.
    QCOMPARE(label, u"输入 1-10 范围的数字："_s);
    QCOMPARE(text, u"1"_s);
    // The whole default text is selected, so typed digits replace it.
    QCOMPARE(selected, u"1"_s);
    // The input box accepts at most 255 characters.
    QCOMPARE(maxLength, 255);
}

void TestMainWindow::closing_writesNothing_data()
{
    QTest::addColumn<QByteArray>("config"); // null: no file
    QTest::newRow("no settings file") << QByteArray();
    // CRLF line ends and a comment line, so any rewrite of the file on closing would show up as a
    // byte difference.
    QTest::newRow("settings file") << QByteArray("[Main]\r\nisDoubleClickOpen=0\r\n; note\r\n");
}

void TestMainWindow::closing_writesNothing()
{
    QFETCH(QByteArray, config);
    // Removes the file init() wrote, so each case starts from exactly its own settings.
    QVERIFY(QFile::remove(configPath()));
    if (!config.isNull()) {
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
        file.close();
        // The prepared file is passed through askBaiduOverHttp, and its bytes are read back so the
        // comparison uses the file as the window found it.
        WindowFixture::askBaiduOverHttp();
        QVERIFY(file.open(QIODevice::ReadOnly));
        config = file.readAll();
    }
    m_fixture.createWindow();
    if (config.isNull()) {
        // Without a settings file Baidu is asked over https, which no
        // server here answers: the magnet site, at plain http, is searched.
        child<QRadioButton>(u"sourceButton2"_s)->click();
        // A zero-result page, because the magnet site is the source being searched here.
        search(u"win7"_s, 0);
    } else {
        search(u"win7"_s, 2);
    }
    // close() returns true only if the window accepted the close.
    QVERIFY(window()->close());
    QTRY_VERIFY(!window()->isVisible());

    if (config.isNull()) {
        // Closing must not create a settings file where none was.
        QVERIFY(!QFile::exists(configPath()));
    } else {
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must be byte for byte what it was before the window started.
        QCOMPARE(file.readAll(), config);
    }
}

int main(int argc, char** argv)
{
    // The application object has to exist before any widget, so it is built before the test runs.
    // qExec then runs the private slots in declaration order and reads argc and argv for test
    // selection.
    SarnivoApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
