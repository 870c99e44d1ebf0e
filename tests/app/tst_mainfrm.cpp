// Drives the real window like a user. Pages come from a server on 127.0.0.1
// that the page loader reaches as its HTTP proxy; links that would open are
// recorded instead of being handed to the desktop.
#define QTEST_QPA_MOUSE_HANDLING

#include "MainFrm.h"
#include "ModalHook.h"
#include "SarnivoApplication.h"
#include "TestHttpServer.h"
#include "search/PageLoader.h"
#include "search/SourceCatalogue.h"
#include "settings/IniHelper.h"

#include <QAbstractButton>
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
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ModalHook;
using sarnivo::test::TestHttpServer;

namespace {

// The key under [Main] that the open mode is kept in. Going by the openMode rows, only a missing
// key or the exact text "1" means double-click mode.
const QString kDoubleClickKey = u"isDoubleClickOpen"_s;

// The link that the fake page gives result k, e.g. k = 2 gives "...link?url=r2". Opened URLs and
// GetResultLink are compared against it, so it must match what sitePage writes.
QString resultLink(int k)
{
    return u"http://www.baidu.com/link?url=r%1"_s.arg(k);
}

// A web search result page as the engine marks up its results: one
// data-tools attribute per title and one result link per result.
QByteArray sitePage(int results)
{
    QString html = u"<html><head><title>results</title></head><body>\n"_s;
    for (int k = 1; k <= results; ++k) {
        // The first arg fills both %1 places and the second fills both %2 places, so each title
        // and its link appear once in data-tools and once in the anchor.
        html += u"<div class=\"result\" data-tools='{\"title\":\"Result %1\",\"url\":\"%2\"}'>"
                u"<a href=\"%2\">Result %1</a></div>\n"_s.arg(k)
                    .arg(resultLink(k));
    }
    html += u"</body></html>\n"_s;
    return html.toUtf8();
}

// Relative to the current directory, which init sets to a fresh temporary one.
QString configPath()
{
    return ConfigFilePath();
}

// Types text as a user does: ASCII key by key, anything else committed by
// the input method, the way Chinese text arrives.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // Characters past ASCII go in as input-method commits, one per UTF-16 unit, and the line
        // edit inserts each one at the cursor.
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(ch));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

} // namespace

// Each test gets a fresh directory and server from init, and a window only when it calls
// createWindow. A setting stored beforehand is the one the window starts with.
class TestMainFrm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStart_withoutConfig_showsEmptyWindowAndSearchesNothing();
    void menus_holdTheirItemsInOrderWithPlainCaptions();
    void sourceGroup_listsCaptionsFourToAColumn();
    void tabOrder_runsButtonKeywordSourceGrid();
    void searchTriggers_data();
    void searchTriggers();
    void page_fillsGridAndStatus();
    void failedLoad_showsReasonInThirdPanel();
    void resize_stretchesControlsAndGivesGridTheRoom();
    void rightClick_opensPopGoTo_data();
    void rightClick_opensPopGoTo();
    void openMode_followsStoredValue_data();
    void openMode_followsStoredValue();
    void openModeClick_switchesModeAndStoresIt_data();
    void openModeClick_switchesModeAndStoresIt();
    void singleClickMode_opensCurrentLinkOnEveryPress();
    void doubleClickMode_opensOnDoubleClickOnly();
    void goToFirstAndLast_moveToEnds();
    void goToCommands_withNoResultRows();
    void goToN_data();
    void goToN();
    void goToN_promptShowsRangeAndDefault();
    void closing_writesNothing_data();
    void closing_writesNothing();

private:
    void createWindow();
    template <typename T> T* child(const QString& name) const;
    QPoint inWindow(const QWidget* widget, QPoint at) const;
    QPoint rowPoint(int k) const;
    void search(const QString& keyword, int results);
    void storeSetting(const QString& key, const QString& value);
    bool singleClickMode() const;

    // The current directory for one test; Config.ini, when a test writes one, lands here.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    // Made by createWindow and destroyed first in cleanup.
    std::unique_ptr<TFrmMain> m_frm;
    // The URLs the window asked to open, in order, recorded in place of the desktop.
    QList<QUrl> m_opened;
    // The number of results the default handler serves. It is read on each request, so search()
    // can change it between searches.
    int m_pageResults = 0;
};

void TestMainFrm::init()
{
    // A fresh current directory per test: no Config.ini unless a test puts one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));

    m_pageResults = 3;
    // The handler reads m_pageResults on every request, not once when the server is made.
    m_server = std::make_unique<TestHttpServer>([this](const HttpRequest&, HttpResponse& response) {
        response = HttpResponse::html(sitePage(m_pageResults), "text/html; charset=utf-8");
    });
    // Every page request goes to the local server as the proxy. Clearing no_proxy keeps any host
    // from bypassing it.
    qputenv("http_proxy", m_server->url().toEncoded());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    m_opened.clear();
}

void TestMainFrm::cleanup()
{
    // The window goes before the server, since its loader talks to that server. The current
    // directory is moved out of the temporary one before deleting it, because a directory in use
    // as the current one may not be removable on Windows.
    m_frm.reset();
    m_server.reset();
    QDir::setCurrent(QDir::tempPath());
    m_dir.reset();
}

void TestMainFrm::createWindow()
{
    m_frm = std::make_unique<TFrmMain>();
    // Links are recorded instead of opened, so the tests can compare m_opened.
    m_frm->SetLinkOpener([this](const QUrl& url) { m_opened.append(url); });
    m_frm->show();
    m_frm->activateWindow();
    // Key and mouse events only reach the window reliably once it is the active one.
    QVERIFY(QTest::qWaitForWindowActive(m_frm.get()));
}

template <typename T> T* TestMainFrm::child(const QString& name) const
{
    // Searches all descendants by object name. A miss returns null with a warning naming the type
    // and the name.
    T* found = m_frm->findChild<T*>(name);
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// QTest's window-level mouse functions take points in the top-level window.
QPoint TestMainFrm::inWindow(const QWidget* widget, QPoint at) const
{
    return widget->mapTo(m_frm.get(), at);
}

// k counts result rows from 1, the way CurrentRow does, while the model counts from 0; hence k -
// 1. Column 1 is the title column.
QPoint TestMainFrm::rowPoint(int k) const
{
    auto* grid = child<QTableView>(u"sg"_s);
    const QRect cell = grid->visualRect(m_frm->Table().index(k - 1, 1));
    return inWindow(grid->viewport(), cell.center());
}

// Types the keyword, presses Enter and waits for the page's rows.
void TestMainFrm::search(const QString& keyword, int results)
{
    m_pageResults = results;
    auto* keywordBox = child<QLineEdit>(u"edKeyword"_s);
    keywordBox->clear();
    typeText(keywordBox, keyword);
    // Counting from the requests made so far makes the wait below hold for exactly one new
    // request.
    const qsizetype before = m_server->requests().size();
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_COMPARE(m_server->requests().size(), before + 1);
    QTRY_VERIFY(!m_frm->Loader().Busy());
    // The table counts one header row ahead of the results, so 5 results give 6 rows.
    QTRY_COMPARE(m_frm->Table().RowCount(), results + 1);
    // Waiting for the timing text makes sure the status bar has also been written, not only the
    // rows.
    QTRY_VERIFY(m_frm->Table().PanelText(1).startsWith(u"用时 "_s));
}

void TestMainFrm::storeSetting(const QString& key, const QString& value)
{
    // This writes Config.ini in the temporary directory, and must come before createWindow to take
    // effect.
    QVERIFY(WriteIniStr(u"Main"_s, key, value));
}

bool TestMainFrm::singleClickMode() const
{
    const bool single = child<QAction>(u"mOnClickOpen"_s)->isChecked();
    // Exactly one of the two is checked.
    if (single == child<QAction>(u"mDoubleClickOpen"_s)->isChecked())
        qWarning("open mode items both %s", single ? "checked" : "clear");
    return single;
}

void TestMainFrm::firstStart_withoutConfig_showsEmptyWindowAndSearchesNothing()
{
    createWindow();

    QCOMPARE(m_frm->windowTitle(), u"Sarnivo V2.0"_s);
    // Before any resize, the client area is 624 by 442.
    QCOMPARE(m_frm->centralWidget()->size(), QSize(624, 442));
    // Centred on the desktop, each half truncated on its own.
    const QRect desktop = m_frm->screen()->virtualGeometry();
    const QRect frame = m_frm->frameGeometry();
    // The left edge uses the two halves separately: a 1920-wide desktop and a 641-wide frame give
    // 960 - 320 = 640, where (1920 - 641) / 2 would give 639. The top is also clamped, so a frame
    // taller than the desktop starts at its top edge.
    QCOMPARE(frame.left(), desktop.left() + desktop.width() / 2 - frame.width() / 2);
    QCOMPARE(frame.top(),
             std::max(desktop.top(), desktop.top() + desktop.height() / 2 - frame.height() / 2));

    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(u"edKeyword"_s));
    QVERIFY(child<QLineEdit>(u"edKeyword"_s)->text().isEmpty());
    QVERIFY(child<QRadioButton>(u"rgPanItem0"_s)->isChecked());
    QCOMPARE(child<QRadioButton>(u"rgPanItem0"_s)->text(), u"百度网盘"_s);
    QVERIFY(child<QPushButton>(u"btnSearch"_s)->isDefault());

    // Without a settings file: double-click mode.
    QVERIFY(!singleClickMode());

    const ResultsTable& table = m_frm->Table();
    QCOMPARE(table.headerData(0, Qt::Horizontal).toString(), u"序号"_s);
    QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), u"资源名称"_s);
    // Before any search the table holds the header row and one blank row, and row 1 is current.
    QCOMPARE(table.RowCount(), 2);
    QCOMPARE(table.CurrentRow(), 1);
    auto* grid = child<QTableView>(u"sg"_s);
    QCOMPARE(grid->columnWidth(0), 50);
    QVERIFY(grid->isColumnHidden(2));
    for (int panel = 0; panel < 3; ++panel)
        QCOMPARE(child<QLabel>(u"stabarPanel%1"_s.arg(panel))->text(), QString());

    // Starting up alone neither requests a page nor creates a settings file.
    QVERIFY(!m_frm->Loader().Busy());
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(!QFile::exists(configPath()));
}

void TestMainFrm::menus_holdTheirItemsInOrderWithPlainCaptions()
{
    createWindow();
    // "-" stands for a separator.
    const auto itemsOf = [](const QMenu* menu) {
        QStringList items;
        for (const QAction* action : menu->actions())
            items << (action->isSeparator() ? u"-"_s
                                            : action->objectName() + u'=' + action->text());
        return items;
    };

    QStringList bar;
    for (const QAction* entry : m_frm->menuBar()->actions())
        bar << entry->menu()->objectName() + u'=' + entry->text();
    QCOMPARE(bar, (QStringList{u"N2=软件设置"_s, u"N1=界面风格"_s}));
    QCOMPARE(itemsOf(child<QMenu>(u"N2"_s)),
             (QStringList{u"mOnTop=置顶显示"_s, u"-"_s, u"mOnClickOpen=单击打开链接"_s,
                          u"mDoubleClickOpen=双击打开链接"_s}));
    QCOMPARE(itemsOf(child<QMenu>(u"N1"_s)),
             (QStringList{u"SkinTheFrog=01.清新绿意"_s, u"SkinGarnet=02.石榴红"_s,
                          u"SkinWood=03.典雅木板"_s, u"SkinVista=04.Vista"_s,
                          u"SkinWindows8=05.Windows8"_s}));
    QCOMPARE(itemsOf(child<QMenu>(u"popGoTo"_s)),
             (QStringList{u"GoToN=前往：第 n 条记录"_s, u"GoToFirst=前往：第一条记录"_s,
                          u"GoToLast=前往：最后一条记录"_s, u"-"_s, u"mLeftTop=移动窗口：左上"_s,
                          u"mLeftCenter=移动窗口：左中"_s, u"mLeftBotton=移动窗口：左下"_s, u"-"_s,
                          u"mCenterTop=移动窗口：中上"_s, u"mCenterCenter=移动窗口：中中"_s,
                          u"mCenterBottom=移动窗口：中下"_s, u"-"_s, u"mRightTop=移动窗口：右上"_s,
                          u"mRightCenter=移动窗口：右中"_s, u"mRightBottom=移动窗口：右下"_s}));

    // No accelerators and no shortcut keys; check items and radio items.
    for (const QAction* action : m_frm->findChildren<QAction*>()) {
        // An ampersand in an action's text would make Qt underline the next letter as a mnemonic.
        QVERIFY2(!action->text().contains(u'&'), qPrintable(action->text()));
        QVERIFY(action->shortcut().isEmpty());
    }
    for (const QString& name : {u"mOnTop"_s, u"mOnClickOpen"_s, u"mDoubleClickOpen"_s,
                                u"SkinTheFrog"_s, u"SkinWindows8"_s})
        QVERIFY2(child<QAction>(name)->isCheckable(), qPrintable(name));
    QVERIFY(!child<QAction>(u"mOnTop"_s)->actionGroup());
    // Sharing one action group is what makes the two open-mode items act as radio items. mOnTop is
    // a lone check item.
    QCOMPARE(child<QAction>(u"mOnClickOpen"_s)->actionGroup(),
             child<QAction>(u"mDoubleClickOpen"_s)->actionGroup());
    QCOMPARE(child<QAction>(u"SkinTheFrog"_s)->actionGroup(),
             child<QAction>(u"SkinWindows8"_s)->actionGroup());
}

void TestMainFrm::sourceGroup_listsCaptionsFourToAColumn()
{
    createWindow();
    const auto& catalogue = SourceCatalogue();
    // With 20 sources, four to a column, the group holds five columns.
    QCOMPARE(catalogue.size(), 20);
    const auto center = [this](int i) {
        const auto* item = child<QRadioButton>(u"rgPanItem%1"_s.arg(i));
        return item->mapTo(m_frm.get(), item->rect().center());
    };
    for (int i = 0; i < catalogue.size(); ++i) {
        QCOMPARE(child<QRadioButton>(u"rgPanItem%1"_s.arg(i))->text(), catalogue.at(i).caption);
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

void TestMainFrm::tabOrder_runsButtonKeywordSourceGrid()
{
    createWindow();
    // The source group is one stop, at its selected item; Tab in the grid
    // moves within the grid.
    child<QRadioButton>(u"rgPanItem6"_s)->setChecked(true);
    auto* button = child<QWidget>(u"btnSearch"_s);
    button->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // The focus is recorded before each of the four Tab presses, so the last press is the one that
    // tests Tab inside the grid.
    for (int i = 0; i < 4; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{u"btnSearch"_s, u"edKeyword"_s, u"rgPanItem6"_s, u"sg"_s}));
    QCOMPARE(QApplication::focusWidget()->objectName(), u"sg"_s);
}

void TestMainFrm::searchTriggers_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("trigger"); // "enter", "button" or "source"
    // The index into SourceCatalogue, which matches the rgPanItem number.
    QTest::addColumn<int>("source");      // selected, or clicked with "source"
    QTest::addColumn<bool>("searches");

    QTest::newRow("enter in the keyword box") << u"win7"_s << u"enter"_s << 0 << true;
    QTest::newRow("search button") << u"C# 入门"_s << u"button"_s << 0 << true;
    QTest::newRow("click on another source") << u"win7"_s << u"source"_s << 3 << true;
    QTest::newRow("click on the magnet source") << u"电影"_s << u"source"_s << 2 << true;
    // A click on the source that is already selected changes nothing, so it does not search.
    QTest::newRow("click on the selected source") << u"win7"_s << u"source"_s << 0 << false;
    // A keyword made only of blanks never searches, whatever the trigger.
    QTest::newRow("blank keyword, enter") << u" \t "_s << u"enter"_s << 0 << false;
    QTest::newRow("blank keyword, button") << u"  "_s << u"button"_s << 0 << false;
    QTest::newRow("blank keyword, source click") << QString() << u"source"_s << 5 << false;
}

void TestMainFrm::searchTriggers()
{
    QFETCH(QString, keyword);
    QFETCH(QString, trigger);
    QFETCH(int, source);
    QFETCH(bool, searches);

    createWindow();
    auto* keywordBox = child<QLineEdit>(u"edKeyword"_s);
    typeText(keywordBox, keyword);
    QWindow* window = m_frm->windowHandle();
    if (trigger == u"enter"_s) {
        QTest::keyClick(keywordBox, Qt::Key_Return);
    } else if (trigger == u"button"_s) {
        auto* button = child<QPushButton>(u"btnSearch"_s);
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(button, button->rect().center()));
    } else {
        auto* item = child<QRadioButton>(u"rgPanItem%1"_s.arg(source));
        // The click goes six pixels in from the left edge, halfway down, so it falls inside the
        // button however long its caption is.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          inWindow(item, QPoint(6, item->height() / 2)));
        QVERIFY(item->isChecked());
    }

    // The loader is busy from the moment a search asks for a page.
    QCOMPARE(m_frm->Loader().Busy(), searches);
    if (!searches) {
        QCOMPARE(m_frm->Table().RowCount(), 2);
        QCOMPARE(child<QLabel>(u"stabarPanel2"_s)->text(), QString());
        return;
    }
    QTRY_COMPARE(m_server->requests().size(), 1);
    const SearchSource& selected = SourceCatalogue().at(source);
    // The expected address is built with the same helpers the window uses. RequestUrl gives the
    // target that a proxy request carries.
    const QString address = selected.kind == SourceKind::MagnetSearch
                                ? MagnetSearchAddress(SearchKeyword(keyword))
                                : SiteSearchAddress(SearchKeyword(keyword), selected.domain);
    QCOMPARE(m_server->requests().constFirst().target, PageLoader::RequestUrl(address).toEncoded());
    QTRY_VERIFY(!m_frm->Loader().Busy());
}

void TestMainFrm::page_fillsGridAndStatus()
{
    // The first request never gets an answer: the search is under way until
    // the second one takes its place.
    bool holdFirst = true;
    m_server->setHandler([&](const HttpRequest&, HttpResponse& response) {
        // std::exchange returns true only the first time, so only the first request hangs.
        if (std::exchange(holdFirst, false)) {
            response.neverAnswer = true;
            return;
        }
        response = HttpResponse::html(sitePage(3), "text/html; charset=utf-8");
    });
    createWindow();
    auto* keywordBox = child<QLineEdit>(u"edKeyword"_s);
    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    auto* searchState = child<QLabel>(u"stabarPanel2"_s);
    // The searching text appears at once on Enter, before the server has even seen the request.
    QCOMPARE(searchState->text(), u"正在搜索…"_s);
    QTRY_COMPARE(m_server->requests().size(), 1);

    // A second Enter while the first search hangs replaces it; the rows that follow come from the
    // second request.
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_COMPARE(m_frm->Table().RowCount(), 4);
    QTRY_VERIFY(!m_frm->Loader().Busy());
    QTRY_COMPARE(searchState->text(), QString());

    const ResultsTable& table = m_frm->Table();
    for (int k = 1; k <= 3; ++k) {
        // CellText takes the column, then the row. Row k holds number k in column 0 and the title
        // in column 1.
        QCOMPARE(table.CellText(0, k), QString::number(k));
        QCOMPARE(table.CellText(1, k), u"Result %1"_s.arg(k));
        QCOMPARE(table.GetResultLink(k), resultLink(k));
    }
    // After a search no row is current (row 0). The grid's model holds only the three result rows,
    // without the header.
    QCOMPARE(table.CurrentRow(), 0);
    QCOMPARE(child<QTableView>(u"sg"_s)->model()->rowCount(), 3);
    QCOMPARE(child<QLabel>(u"stabarPanel0"_s)->text(), u"找到 3 条结果"_s);
    QCOMPARE(child<QLabel>(u"stabarPanel1"_s)->text(), table.PanelText(1));
    QVERIFY(table.PanelText(1).startsWith(u"用时 "_s));
    QCOMPARE(child<QLabel>(u"stabarPanel0"_s)->width(), 130);
    QCOMPARE(child<QLabel>(u"stabarPanel1"_s)->width(), 130);
}

void TestMainFrm::failedLoad_showsReasonInThirdPanel()
{
    m_server->setHandler([](const HttpRequest&, HttpResponse& response) {
        response = HttpResponse::html("<html><body><p>no such page</p></body></html>");
        response.status = 404;
    });
    createWindow();
    auto* keywordBox = child<QLineEdit>(u"edKeyword"_s);
    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_VERIFY(!m_frm->Loader().Busy());

    // The loader keeps the reason after the load ends, and panel 2 shows that same text.
    const QString reason = m_frm->Loader().FailureReason();
    QVERIFY(!reason.isEmpty());
    QTRY_COMPARE(child<QLabel>(u"stabarPanel2"_s)->text(), reason);
    // The page was parsed all the same: no titles on it.
    QTRY_COMPARE(m_frm->Table().RowCount(), 1);
}

void TestMainFrm::resize_stretchesControlsAndGivesGridTheRoom()
{
    createWindow();
    QWidget* client = m_frm->centralWidget();
    const auto geometryOf = [this](const QString& name) {
        return child<QWidget>(name)->geometry();
    };
    const QRect keyword = geometryOf(u"edKeyword"_s);
    const QRect button = geometryOf(u"btnSearch"_s);
    const QRect sources = geometryOf(u"rgPan"_s);
    const QRect grid = geometryOf(u"sg"_s);

    m_frm->resize(m_frm->width() + 100, m_frm->height() + 60);
    // The client area grows by exactly as much as the window: 624 + 100 = 724 and 442 + 60 = 502.
    QTRY_COMPARE(client->size(), QSize(724, 502));

    QCOMPARE(geometryOf(u"edKeyword"_s), keyword.adjusted(0, 0, 100, 0));
    QCOMPARE(geometryOf(u"btnSearch"_s), button.translated(100, 0));
    QCOMPARE(geometryOf(u"rgPan"_s), sources.adjusted(0, 0, 100, 0));
    // Only the grid grows in both directions; the keyword box and the source group only widen, and
    // the button moves right by the whole difference.
    QCOMPARE(geometryOf(u"sg"_s), grid.adjusted(0, 0, 100, 60));
    QCOMPARE(geometryOf(u"sg"_s).top(), 128);
    // The status bar is 19 pixels high and spans the full width at the bottom: 502 - 19 = 483.
    QCOMPARE(geometryOf(u"stabar"_s), QRect(0, 502 - 19, 724, 19));
    QCOMPARE(geometryOf(u"sg"_s).bottom() + 1, geometryOf(u"stabar"_s).top());
    // The title column takes the grid's width less the number column and 30.
    QCOMPARE(m_frm->Table().ColumnWidth(1), 724 - 50 - 30);
    QCOMPARE(child<QTableView>(u"sg"_s)->columnWidth(1), 724 - 50 - 30);
}

void TestMainFrm::rightClick_opensPopGoTo_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("menu");
    QTest::newRow("grid row") << u"row"_s << u"popGoTo"_s;
    QTest::newRow("grid header") << u"header"_s << u"popGoTo"_s;
    QTest::newRow("status bar") << u"stabar"_s << u"popGoTo"_s;
    QTest::newRow("source group") << u"rgPan"_s << u"popGoTo"_s;
    // The line edit shows its own standard context menu, so whatever popup opens must not be
    // popGoTo.
    QTest::newRow("keyword box has its own") << u"edKeyword"_s << QString();
}

void TestMainFrm::rightClick_opensPopGoTo()
{
    QFETCH(QString, target);
    QFETCH(QString, menu);
    createWindow();
    QPoint at;
    if (target == u"row"_s) {
        at = rowPoint(1);
    } else if (target == u"header"_s) {
        auto* header = child<QTableView>(u"sg"_s)->horizontalHeader();
        at = inWindow(header, QPoint(100, 10));
    } else {
        auto* widget = child<QWidget>(target);
        at = inWindow(widget, QPoint(widget->width() - 5, widget->height() / 2));
    }

    QString shown;
    // The hook is set before the click, because a menu shown with exec() blocks the click until
    // the hook closes it. QTRY_VERIFY also covers a menu shown without blocking.
    ModalHook hook(ModalHook::Kind::Popup, [&](QWidget* popup) {
        shown = popup->objectName();
        popup->close();
    });
    QTest::mouseClick(m_frm->windowHandle(), Qt::RightButton, {}, at);
    QTRY_VERIFY(hook.answered());
    if (menu.isEmpty())
        QVERIFY(shown != u"popGoTo"_s);
    else
        QCOMPARE(shown, menu);
}

void TestMainFrm::openMode_followsStoredValue_data()
{
    QTest::addColumn<QString>("stored"); // null: no key at all
    QTest::addColumn<bool>("single");
    QTest::newRow("no key") << QString() << false;
    // A stored "1" reads the same as no key at all: double-click mode.
    QTest::newRow("1") << u"1"_s << false;
    QTest::newRow("0") << u"0"_s << true;
    QTest::newRow("2") << u"2"_s << true;
    QTest::newRow("true") << u"true"_s << true;
    QTest::newRow("yes") << u"yes"_s << true;
    // "01" means single-click, so the value is matched as text rather than read as a number equal
    // to 1.
    QTest::newRow("01") << u"01"_s << true;
    QTest::newRow("empty") << u""_s << true;
}

void TestMainFrm::openMode_followsStoredValue()
{
    QFETCH(QString, stored);
    QFETCH(bool, single);
    // A null row writes no key at all; an empty row writes the key with an empty value.
    if (!stored.isNull())
        storeSetting(kDoubleClickKey, stored);
    createWindow();
    QCOMPARE(singleClickMode(), single);
}

void TestMainFrm::openModeClick_switchesModeAndStoresIt_data()
{
    QTest::addColumn<bool>("singleBefore");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("singleAfter");
    QTest::addColumn<QString>("stored");

    // Either item switches the mode, the one already checked included.
    QTest::newRow("double mode, click single") << false << u"mOnClickOpen"_s << true << u"0"_s;
    QTest::newRow("double mode, click double") << false << u"mDoubleClickOpen"_s << true << u"0"_s;
    QTest::newRow("single mode, click single") << true << u"mOnClickOpen"_s << false << u"1"_s;
    QTest::newRow("single mode, click double") << true << u"mDoubleClickOpen"_s << false << u"1"_s;
}

void TestMainFrm::openModeClick_switchesModeAndStoresIt()
{
    QFETCH(bool, singleBefore);
    QFETCH(QString, item);
    QFETCH(bool, singleAfter);
    QFETCH(QString, stored);

    if (singleBefore)
        storeSetting(kDoubleClickKey, u"0"_s);
    createWindow();
    QCOMPARE(singleClickMode(), singleBefore);

    child<QAction>(item)->trigger();
    QCOMPARE(singleClickMode(), singleAfter);
    // The "none" default shows up only if the click wrote no key at all.
    QCOMPARE(ReadIniStr(u"Main"_s, kDoubleClickKey, u"none"_s), stored);

    // And back again.
    child<QAction>(item)->trigger();
    QCOMPARE(singleClickMode(), singleBefore);
}

void TestMainFrm::singleClickMode_opensCurrentLinkOnEveryPress()
{
    storeSetting(kDoubleClickKey, u"0"_s);
    createWindow();
    search(u"win7"_s, 5);
    QWindow* window = m_frm->windowHandle();
    auto* grid = child<QTableView>(u"sg"_s);
    const QPoint header = inWindow(grid->horizontalHeader(), QPoint(100, 10));

    // After a search no row is current: a press on the header opens nothing,
    // also once popGoTo has been shown and closed over the grid.
    {
        // In its own block, so this hook is gone before the one set up for the right click on row
        // 4.
        ModalHook closeMenu(ModalHook::Kind::Popup, [](QWidget* popup) { popup->close(); });
        QTest::mouseClick(window, Qt::RightButton, {}, header);
        QTRY_VERIFY(closeMenu.answered());
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, header);
    QCOMPARE(m_frm->Table().CurrentRow(), 0);
    QCOMPARE(m_opened, QList<QUrl>());

    QTest::mouseClick(window, Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(m_frm->Table().CurrentRow(), 2);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(resultLink(2))});

    // The header and the empty area below the rows open the current row again.
    QTest::mouseClick(window, Qt::LeftButton, {}, header);
    // 48 pixels below the centre of the last row, a point in the empty part of the viewport under
    // the rows.
    const QPoint below = rowPoint(5) + QPoint(0, 48);
    QTest::mouseClick(window, Qt::LeftButton, {}, below);
    QCOMPARE(m_opened.size(), 3);
    QCOMPARE(m_opened.last(), QUrl(resultLink(2)));

    // A double-click opens once for each press.
    m_opened.clear();
    QTest::mouseDClick(window, Qt::LeftButton, {}, rowPoint(3));
    // The two presses of a double-click each open the link, so it is opened twice.
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(resultLink(3)), QUrl(resultLink(3))}));

    // A right click opens the row that was current, then shows popGoTo.
    m_opened.clear();
    // Stays -1 unless the menu is seen.
    qsizetype openedWhenMenuShown = -1;
    ModalHook hook(ModalHook::Kind::Popup, [&](QWidget* popup) {
        QCOMPARE(popup->objectName(), u"popGoTo"_s);
        openedWhenMenuShown = m_opened.size();
        popup->close();
    });
    QTest::mouseClick(window, Qt::RightButton, {}, rowPoint(4));
    QTRY_VERIFY(hook.answered());
    // The link was already opened when the menu came up, so the open happens before the menu. The
    // right click does not move the current row to 4.
    QCOMPARE(openedWhenMenuShown, 1);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(resultLink(3))});
    QCOMPARE(m_frm->Table().CurrentRow(), 3);
}

void TestMainFrm::doubleClickMode_opensOnDoubleClickOnly()
{
    createWindow();
    search(u"win7"_s, 4);
    QWindow* window = m_frm->windowHandle();

    QTest::mouseClick(window, Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(m_frm->Table().CurrentRow(), 2);
    QCOMPARE(m_opened, QList<QUrl>());

    QTest::mouseDClick(window, Qt::LeftButton, {}, rowPoint(4));
    QCOMPARE(m_frm->Table().CurrentRow(), 4);
    QCOMPARE(m_opened, QList<QUrl>{QUrl(resultLink(4))});

    // A row whose link the page did not give opens nothing.
    m_pageResults = 0;
    m_server->setHandler([](const HttpRequest&, HttpResponse& response) {
        // Two titles, one result link.
        response = HttpResponse::html(
            "<html><body><div data-tools='{\"title\":\"A\",\"url\":\"x\"}'></div>"
            "<div data-tools='{\"title\":\"B\",\"url\":\"x\"}'></div>"
            "<a href=\"http://www.baidu.com/link?url=only1\">A</a></body></html>");
    });
    auto* keywordBox = child<QLineEdit>(u"edKeyword"_s);
    // The keyword box still holds "win7" from the earlier search, so Enter searches again.
    QTest::keyClick(keywordBox, Qt::Key_Return);
    // Two titles give two result rows, plus the header row.
    QTRY_COMPARE(m_frm->Table().RowCount(), 3);
    QTRY_VERIFY(!m_frm->Loader().Busy());
    QTRY_COMPARE(m_frm->Table().GetResultLink(1), u"http://www.baidu.com/link?url=only1"_s);
    m_opened.clear();
    QTest::mouseDClick(window, Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(m_frm->Table().CurrentRow(), 2);
    QCOMPARE(m_opened, QList<QUrl>());
}

void TestMainFrm::goToFirstAndLast_moveToEnds()
{
    createWindow();
    search(u"win7"_s, 30);
    auto* grid = child<QTableView>(u"sg"_s);

    child<QAction>(u"GoToLast"_s)->trigger();
    QCOMPARE(m_frm->Table().CurrentRow(), 30);
    // The last row has been scrolled into view.
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(m_frm->Table().index(29, 1))));

    child<QAction>(u"GoToFirst"_s)->trigger();
    QCOMPARE(m_frm->Table().CurrentRow(), 1);
    const int top = grid->verticalScrollBar()->value();
    QCOMPARE(top, 0);

    // Row 1 already current but scrolled away: go to first leaves the view.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    const int scrolled = grid->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    child<QAction>(u"GoToFirst"_s)->trigger();
    QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
}

void TestMainFrm::goToCommands_withNoResultRows()
{
    createWindow();
    search(u"win7"_s, 0);
    QCOMPARE(m_frm->Table().CurrentRow(), 0);

    // Go to first: the table's range error reaches the user in a stop box.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    {
        ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        child<QAction>(u"GoToFirst"_s)->trigger();
        // The message box is modal and runs inside trigger(), so it has been answered by the time
        // trigger returns, without any wait.
        QVERIFY(hook.answered());
    }
    QCOMPARE(text, u"Grid index out of range."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(m_frm->Table().CurrentRow(), 0);

    // Go to last asks for row 0, which is already current: nothing shows.
    {
        ModalHook hook(ModalHook::Kind::Dialog, [](QWidget* widget) { widget->close(); });
        child<QAction>(u"GoToLast"_s)->trigger();
        // Zero result rows make the last row 0, which is already current, so no box opens.
        QVERIFY(!hook.answered());
    }
    QCOMPARE(m_frm->Table().CurrentRow(), 0);

    // Go to n, cancelled: its default row 1 does not exist; it ends quietly.
    int prompts = 0;
    {
        ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
            ++prompts;
            QVERIFY(qobject_cast<QInputDialog*>(widget));
            QTest::keyClick(widget, Qt::Key_Escape);
        });
        child<QAction>(u"GoToN"_s)->trigger();
    }
    QCOMPARE(prompts, 1);
    QCOMPARE(m_frm->Table().CurrentRow(), 0);
    // No dialog is left open after the cancel.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainFrm::goToN_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QString>("typed"); // null: cancel the prompt
    QTest::addColumn<int>("currentAfter");

    // Ten result rows; row 3 is current before the prompt.
    QTest::newRow("5") << true << u"5"_s << 5;
    QTest::newRow("last row") << true << u"10"_s << 10;
    // The text "0" leaves row 3 current, while "00" and "+0" go to row 0. The check looks at the
    // text itself, not only at its value.
    QTest::newRow("0 changes nothing") << true << u"0"_s << 3;
    QTest::newRow("00 is row 0") << true << u"00"_s << 0;
    QTest::newRow("+0 is row 0") << true << u"+0"_s << 0;
    QTest::newRow("leading blank") << true << u" 5"_s << 5;
    // Both hex forms give 10, the last row.
    QTest::newRow("dollar hex") << true << u"$A"_s << 10;
    QTest::newRow("0x hex") << true << u"0x0A"_s << 10;
    // A leading blank is accepted but a trailing one is not, as "5" and "5 " show.
    QTest::newRow("trailing blank") << true << u"5 "_s << 3;
    QTest::newRow("letters") << true << u"five"_s << 3;
    QTest::newRow("nothing at all") << true << u""_s << 3;
    QTest::newRow("past the last row") << true << u"11"_s << 3;
    QTest::newRow("minus one") << true << u"-1"_s << 3;
    // Cancelling takes the prompt's default, row 1, rather than leaving row 3.
    QTest::newRow("cancel goes to the default") << true << QString() << 1;
    QTest::newRow("not on top stays so") << false << u"7"_s << 7;
}

void TestMainFrm::goToN()
{
    QFETCH(bool, onTop);
    QFETCH(QString, typed);
    QFETCH(int, currentAfter);

    createWindow();
    search(u"win7"_s, 10);
    QTest::mouseClick(m_frm->windowHandle(), Qt::LeftButton, {}, rowPoint(3));
    QCOMPARE(m_frm->Table().CurrentRow(), 3);
    m_frm->SetStayOnTop(onTop);

    bool onTopDuringPrompt = true;
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
        auto* prompt = qobject_cast<QInputDialog*>(widget);
        QVERIFY(prompt);
        // Both the window's own state and the native window flag must be off while the prompt is
        // up.
        onTopDuringPrompt = m_frm->IsStayOnTop() ||
                            m_frm->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        if (typed.isNull()) {
            QTest::keyClick(prompt, Qt::Key_Escape);
            return;
        }
        auto* line = prompt->findChild<QLineEdit*>();
        // The default text starts selected: typing replaces it.
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
    });
    child<QAction>(u"GoToN"_s)->trigger();

    QVERIFY(hook.answered());
    QVERIFY(!onTopDuringPrompt);
    QCOMPARE(m_frm->Table().CurrentRow(), currentAfter);
    QCOMPARE(m_frm->IsStayOnTop(), onTop);
    // Whatever the state before, stay-on-top comes back afterwards, both as state and as the
    // native flag.
    QCOMPARE(m_frm->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    // Changing window flags hides a Qt window, so the window must have been shown again.
    QVERIFY(m_frm->isVisible());
}

void TestMainFrm::goToN_promptShowsRangeAndDefault()
{
    createWindow();
    search(u"win7"_s, 10);
    QString title, label, text, selected;
    int maxLength = 0;
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
        auto* prompt = qobject_cast<QInputDialog*>(widget);
        QVERIFY(prompt);
        auto* line = prompt->findChild<QLineEdit*>();
        title = prompt->windowTitle();
        label = prompt->labelText();
        text = line->text();
        selected = line->selectedText();
        maxLength = line->maxLength();
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    child<QAction>(u"GoToN"_s)->trigger();
    QCOMPARE(title, u"前往第 n 条记录"_s);
    // The range runs from 1 up to the number of result rows, 10 here.
    QCOMPARE(label, u"输入 1-10 范围的数字："_s);
    QCOMPARE(text, u"1"_s);
    QCOMPARE(selected, u"1"_s);
    QCOMPARE(maxLength, 255);
}

void TestMainFrm::closing_writesNothing_data()
{
    QTest::addColumn<QByteArray>("config"); // null: no file
    QTest::newRow("no settings file") << QByteArray();
    // CRLF line ends and a comment line are included, so any rewrite of the file would show up as
    // a byte difference.
    QTest::newRow("settings file") << QByteArray("[Main]\r\nisDoubleClickOpen=0\r\n; note\r\n");
}

void TestMainFrm::closing_writesNothing()
{
    QFETCH(QByteArray, config);
    if (!config.isNull()) {
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
    }
    createWindow();
    search(u"win7"_s, 2);
    // close() returning true means the window accepted the close.
    QVERIFY(m_frm->close());
    QTRY_VERIFY(!m_frm->isVisible());

    if (config.isNull()) {
        QVERIFY(!QFile::exists(configPath()));
    } else {
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes are compared exactly: the window writes nothing on close.
        QCOMPARE(file.readAll(), config);
    }
}

int main(int argc, char** argv)
{
    // The program's own application object is built in place of a plain QApplication, and the test
    // slots run under it.
    SarnivoApplication app(argc, argv);
    TestMainFrm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainfrm.moc"
