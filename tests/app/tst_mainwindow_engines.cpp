// The window with more than one engine, driven like a user: Baidu's pages
// come from a server on 127.0.0.1 that the loader reaches as its HTTP proxy,
// Bing's from a second one that Config.ini names as Bing's address. Links
// that would open are recorded instead of being handed to the desktop.
#define QTEST_QPA_MOUSE_HANDLING

#include "BingPage.h"
#include "MainWindow.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsModel.h"
#include "search/EngineRest.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QClipboard>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::BingPage;
using sarnivo::test::BingRow;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ReadTestData;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

namespace {

const QString kEngines = u"Engines"_s;

// What an engine's server answers; Changed: a page of neither results nor
// the engine's own page of none, as after a change of its markup.
enum class Answer { Rows, CheckPage, ServerError, Changed };

// Bing's check for a human.
QByteArray bingCheckPage()
{
    return "<html><body><form id=\"b_captcha\" action=\"/challenge/verify\">"
           "<input name=\"answer\"></form></body></html>";
}

const QList<BingRow> kBingRows = {
    {u"Windows 7 ISO"_s, u"https://pan.example.org/s/win7"_s, QString()},
    {u"Win7 direct"_s, QString(), u"https://direct.example.net/win7"_s},
    {u"Win7 guide"_s, u"https://guide.example.com/win7?lang=zh"_s, QString()},
};

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestMainWindowEngines : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nextEngine_takesOverWhenTheFirstGivesNoPage_data();
    void nextEngine_takesOverWhenTheFirstGivesNoPage();
    void engineMenu_listsTheOrderAndChoosingMovesToFront();
    void rows_showOpenAndCopyTheirDestination();
    void engineMenu_showsTheRest_andAChosenEngineIsAskedAtOnce();
    void sourcesFile_mendsBingsRules();

private:
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }
    QLabel* statePanel() const { return child<QLabel>(u"stateLabel"_s); }
    void writeEngines(const QString& order);
    void searchFor(const QString& keyword);
    QStringList engineMenuItems() const;
    QPoint titleCenter(int row) const;

    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_baidu; // reached as the proxy
    std::unique_ptr<TestHttpServer> m_bing;
    Answer m_baiduAnswer = Answer::CheckPage;
    Answer m_bingAnswer = Answer::Rows;
};

void TestMainWindowEngines::init()
{
    m_fixture.enterFreshFolder();
    m_baiduAnswer = Answer::CheckPage;
    m_bingAnswer = Answer::Rows;
    const auto answer = [](Answer kind, const QByteArray& checkPage, const QByteArray& rows) {
        switch (kind) {
        case Answer::Rows:
            return HttpResponse::html(rows, "text/html; charset=utf-8");
        case Answer::CheckPage:
            return HttpResponse::html(checkPage, "text/html; charset=utf-8");
        case Answer::ServerError: {
            HttpResponse error = HttpResponse::html("<html><body>busy</body></html>");
            error.status = 503;
            return error;
        }
        case Answer::Changed:
            return HttpResponse::html("<html><body><div id=\"content\"><div class=\"card\">"
                                      "</div></div></body></html>");
        }
        return HttpResponse();
    };
    m_baidu =
        std::make_unique<TestHttpServer>([this, answer](const HttpRequest&, HttpResponse& out) {
            out = answer(m_baiduAnswer, ReadTestData("baidu-security-verify-2020-06.html"),
                         ReadTestData("baidu-serp-2022-12-wd-worldcup.html"));
        });
    m_bing =
        std::make_unique<TestHttpServer>([this, answer](const HttpRequest&, HttpResponse& out) {
            out = answer(m_bingAnswer, bingCheckPage(), BingPage(kBingRows));
        });
    // Baidu through the proxy; the loopback servers directly.
    qputenv("http_proxy", m_baidu->url().toEncoded());
    qputenv("no_proxy", "127.0.0.1");
    qunsetenv("NO_PROXY");
}

void TestMainWindowEngines::cleanup()
{
    m_fixture.leave();
    m_baidu.reset();
    m_bing.reset();
}

void TestMainWindowEngines::writeEngines(const QString& order)
{
    QVERIFY(IniFile(ConfigFilePath()).setValue(kEngines, u"Order"_s, order));
    WindowFixture::askBaiduOverHttp();
    const QString bing = m_bing->url().toString(QUrl::RemovePath);
    QVERIFY(IniFile(ConfigFilePath()).setValue(kEngines, u"bing"_s, bing));
}

// Types the keyword, presses Enter and waits until the search has reported.
void TestMainWindowEngines::searchFor(const QString& keyword)
{
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    keywordBox->clear();
    QTest::keyClicks(keywordBox, keyword);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
}

// The engine menu's items, "*" before the checked one.
QStringList TestMainWindowEngines::engineMenuItems() const
{
    QStringList items;
    for (const QAction* item : child<QMenu>(u"engineMenu"_s)->actions())
        items << (item->isChecked() ? u"*"_s : QString()) + item->text();
    return items;
}

QPoint TestMainWindowEngines::titleCenter(int row) const
{
    return view()->visualRect(view()->model()->index(row, ResultsModel::TitleColumn)).center();
}

void TestMainWindowEngines::nextEngine_takesOverWhenTheFirstGivesNoPage_data()
{
    QTest::addColumn<Answer>("baidu");
    QTest::addColumn<Answer>("bing");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("panel"); // null: the reason the search failed with

    QTest::newRow("Baidu checks for a human, Bing answers")
        << Answer::CheckPage << Answer::Rows << 3 << u"来自 必应"_s;
    QTest::newRow("Baidu's server fails, Bing answers")
        << Answer::ServerError << Answer::Rows << 3 << u"来自 必应"_s;
    QTest::newRow("Baidu answers: Bing is not asked")
        << Answer::Rows << Answer::Rows << 9 << u"来自 百度"_s;
    QTest::newRow("both check for a human")
        << Answer::CheckPage << Answer::CheckPage << 0 << SearchBlockedMessage(u"百度"_s);
    QTest::newRow("Bing checks, Baidu's server fails")
        << Answer::ServerError << Answer::CheckPage << 0 << SearchBlockedMessage(u"必应"_s);
    // Said beside the answer: a markup change shows the day it comes.
    QTest::newRow("Baidu's page not understood, Bing answers")
        << Answer::Changed << Answer::Rows << 3 << u"来自 必应  百度：页面无法识别"_s;
    QTest::newRow("neither page understood")
        << Answer::Changed << Answer::Changed << 0 << u"百度、必应：页面无法识别"_s;
    QTest::newRow("both servers fail")
        << Answer::ServerError << Answer::ServerError << 0 << QString();
}

void TestMainWindowEngines::nextEngine_takesOverWhenTheFirstGivesNoPage()
{
    QFETCH(Answer, baidu);
    QFETCH(Answer, bing);
    QFETCH(int, rows);
    QFETCH(QString, panel);
    m_baiduAnswer = baidu;
    m_bingAnswer = bing;
    writeEngines(u"baidu,bing"_s);
    m_fixture.createWindow();
    QSignalSpy failed(child<Search>(u"search"_s), &Search::searchFailed);

    searchFor(u"win7"_s);
    QCOMPARE(m_baidu->requests().size(), 1);
    QCOMPARE(m_bing->requests().size(), baidu == Answer::Rows ? 0 : 1);
    QCOMPARE(view()->model()->rowCount(), rows);
    QCOMPARE(child<QLabel>(u"foundLabel"_s)->text(), FoundCountText(rows));
    if (panel.isNull()) {
        // The first engine's reason; the second's would name its own server.
        QCOMPARE(failed.size(), 1);
        panel = failed.first().at(1).toString();
        QVERIFY(!panel.isEmpty());
    }
    QCOMPARE(statePanel()->text(), panel);
    QCOMPARE(statePanel()->toolTip(), panel);

    // Only a stopped search opens from the panel, and at the check of the
    // first one that stopped it, which the message names.
    QTest::mouseDClick(statePanel(), Qt::LeftButton);
    const bool blocked = panel.contains(u"安全验证：搜索被拦截"_s);
    QCOMPARE(m_fixture.opened.size(), blocked ? 1 : 0);
    if (blocked && baidu == Answer::CheckPage)
        QCOMPARE(m_fixture.opened.first().host(), u"www.baidu.com"_s);
    if (blocked && baidu != Answer::CheckPage)
        QCOMPARE(m_fixture.opened.first().port(), m_bing->url().port());
}

void TestMainWindowEngines::engineMenu_listsTheOrderAndChoosingMovesToFront()
{
    m_baiduAnswer = Answer::Rows;
    writeEngines(u"sogou,baidu,bing"_s);
    m_fixture.createWindow();
    QCOMPARE(engineMenuItems(), (QStringList{u"*搜狗"_s, u"百度"_s, u"必应"_s}));
    const QByteArray before = test::ReadFileBytes(ConfigFilePath());

    // The one already first changes nothing, not even the file.
    child<QAction>(u"sogouEngineAction"_s)->trigger();
    QCOMPARE(engineMenuItems(), (QStringList{u"*搜狗"_s, u"百度"_s, u"必应"_s}));
    QCOMPARE(test::ReadFileBytes(ConfigFilePath()), before);

    child<QAction>(u"bingEngineAction"_s)->trigger();
    QCOMPARE(engineMenuItems(), (QStringList{u"*必应"_s, u"搜狗"_s, u"百度"_s}));
    QCOMPARE(IniFile(ConfigFilePath()).value(kEngines, u"Order"_s, QString()),
             u"bing,sogou,baidu"_s);
    // Bing's own address stays as the file had it.
    QCOMPARE(IniFile(ConfigFilePath()).value(kEngines, u"bing"_s, QString()),
             m_bing->url().toString(QUrl::RemovePath));
    QCOMPARE(statePanel()->text(), QString());

    // The next search asks Bing first, which answers: nobody else is asked.
    searchFor(u"win7"_s);
    QCOMPARE(m_bing->requests().size(), 1);
    QCOMPARE(m_baidu->requests().size(), 0);
    QCOMPARE(statePanel()->text(), u"来自 必应"_s);

    // And the next start reads the new order.
    m_fixture.restartWindow();
    QCOMPARE(engineMenuItems(), (QStringList{u"*必应"_s, u"搜狗"_s, u"百度"_s}));
    child<QAction>(u"baiduEngineAction"_s)->trigger();
    QCOMPARE(engineMenuItems(), (QStringList{u"*百度"_s, u"必应"_s, u"搜狗"_s}));
    searchFor(u"win8"_s);
    QCOMPARE(m_baidu->requests().size(), 1);
    QCOMPARE(m_bing->requests().size(), 1);
    QCOMPARE(statePanel()->text(), u"来自 百度"_s);
}

void TestMainWindowEngines::rows_showOpenAndCopyTheirDestination()
{
    writeEngines(u"baidu,bing"_s);
    m_fixture.createWindow();
    searchFor(u"win7"_s);
    QCOMPARE(view()->model()->rowCount(), kBingRows.size());
    const QStringList addresses = {kBingRows[0].target, kBingRows[1].direct, kBingRows[2].target};

    // Hovering a title shows where the row leads.
    for (int row = 0; row < addresses.size(); ++row) {
        QCOMPARE(view()->model()->index(row, ResultsModel::TitleColumn).data().toString(),
                 kBingRows[row].title);
        const QPoint at = titleCenter(row);
        QHelpEvent hover(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), addresses[row]);
    }
    QToolTip::hideText();

    // Opening hands over the destination, not Bing's redirect.
    for (const int row : {0, 1}) {
        QTest::mouseDClick(m_fixture.window()->windowHandle(), Qt::LeftButton, {},
                           m_fixture.inWindow(view()->viewport(), titleCenter(row)));
    }
    QCOMPARE(m_fixture.opened, (QList<QUrl>{QUrl(addresses[0]), QUrl(addresses[1])}));

    // Copying: the current row's address, from the menu and with Ctrl+C,
    // and every row's, one to a line in the list's order.
    QClipboard* clipboard = QGuiApplication::clipboard();
    view()->setCurrentRow(2);
    child<QAction>(u"copyLinkAction"_s)->trigger();
    QCOMPARE(clipboard->text(), addresses[2]);
    view()->setFocus();
    view()->setCurrentRow(0);
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), addresses[0]);
    child<QAction>(u"copyAllLinksAction"_s)->trigger();
    QCOMPARE(clipboard->text(), addresses.join(u'\n'));

    // With no current row there is nothing to copy: the clipboard keeps its text.
    view()->setCurrentRow(-1);
    child<QAction>(u"copyLinkAction"_s)->trigger();
    QCOMPARE(clipboard->text(), addresses.join(u'\n'));
}

// An engine that blocked rests: the menu says until when, the next search
// passes it by, and choosing it in the menu asks it at once.
void TestMainWindowEngines::engineMenu_showsTheRest_andAChosenEngineIsAskedAtOnce()
{
    writeEngines(u"baidu,bing"_s);
    m_fixture.createWindow();
    searchFor(u"win7"_s);
    QCOMPARE(m_baidu->requests().size(), 1);
    QCOMPARE(statePanel()->text(), u"来自 必应"_s);

    // The window's rest, as the command line reads it too.
    const QDateTime until = EngineRest().restsUntil(u"baidu"_s);
    QVERIFY(until.isValid());
    emit child<QMenu>(u"engineMenu"_s)->aboutToShow();
    QCOMPARE(
        engineMenuItems(),
        (QStringList{u"*百度\t休息至 "_s + until.toLocalTime().toString(u"HH:mm"_s), u"必应"_s}));

    searchFor(u"win8"_s);
    QCOMPARE(m_baidu->requests().size(), 1);
    QCOMPARE(m_bing->requests().size(), 2);

    m_baiduAnswer = Answer::Rows;
    child<QAction>(u"baiduEngineAction"_s)->trigger();
    searchFor(u"win9"_s);
    QCOMPARE(m_baidu->requests().size(), 2);
    QCOMPARE(statePanel()->text(), u"来自 百度"_s);
    // Its answer ended the rest.
    emit child<QMenu>(u"engineMenu"_s)->aboutToShow();
    QCOMPARE(engineMenuItems(), (QStringList{u"*百度"_s, u"必应"_s}));
}

// An engine entry of sources.json with Bing's id replaces its result rule in
// the window as well: the rows are what the new rule reads.
void TestMainWindowEngines::sourcesFile_mendsBingsRules()
{
    writeEngines(u"bing"_s);
    QVERIFY(
        test::WriteFileBytes(QDir::current().filePath(u"sources.json"_s),
                             "[{\"kind\": \"engine\", \"id\": \"bing\", \"results\": {"
                             "\"group\": \"//ol[@id='b_results']/li[contains(@class, 'b_algo')]\", "
                             "\"name\": \"./p\", \"link\": \".//h2/a/@href\"}}]"));
    m_fixture.createWindow();
    searchFor(u"win7"_s);
    QCOMPARE(view()->model()->rowCount(), kBingRows.size());
    for (int row = 0; row < kBingRows.size(); ++row)
        QCOMPARE(view()->model()->index(row, ResultsModel::TitleColumn).data().toString(),
                 u"About "_s + kBingRows[row].title);
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestMainWindowEngines test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_engines.moc"
