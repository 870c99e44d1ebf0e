// The keyword box's search history, driven like a user: searches go to a
// server on 127.0.0.1 that the page loader reaches as its HTTP proxy; the
// history lives in the data folder the fixture gives each test.
#define QTEST_QPA_MOUSE_HANDLING

#include "MainWindow.h"
#include "ModalHook.h"
#include "NoFileGrowth.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"
#include "settings/SearchHistory.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ModalHook;
using sarnivo::test::ReadFileBytes;
using sarnivo::test::TestHttpServer;
using sarnivo::test::TypeText;
using sarnivo::test::WindowFixture;

namespace {

// Sources by their place in the group, and the site each searches.
constexpr int kBaiduPan = 0;
constexpr int kMagnet = 2;
constexpr int kOnlinedown = 10;
const QString kBaiduPanCaption = u"百度网盘"_s;
const QString kMagnetCaption = u"电影磁力下载"_s;
const QString kOnlinedownCaption = u"华军软件"_s;

QByteArray sitePage()
{
    return "<html><body><div class=\"result\" data-tools='{\"title\":\"Result\","
           "\"url\":\"http://www.baidu.com/link?url=r1\"}'>"
           "<a href=\"http://www.baidu.com/link?url=r1\">Result</a></div></body></html>";
}

// The history's folder made read-only, and, since the tests may run as
// root, whom no file mode stops, every file write cut to nothing.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString& folder)
        : m_folder(folder), m_permissions(QFile::permissions(folder))
    {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }

    ~UnwritableFolder() { QFile::setPermissions(m_folder, m_permissions); }

private:
    QString m_folder;
    QFile::Permissions m_permissions;
    sarnivo::test::NoFileGrowth m_noGrowth;
};

} // namespace

class TestMainWindowHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searches_areKeptNewestFirstWithoutRepeats();
    void history_keepsFiftyAtMost();
    void choosingAnEntry_selectsItsSourceAndSearches_data();
    void choosingAnEntry_selectsItsSourceAndSearches();
    void keepHistoryOff_writesNothing();
    void readOnlyFolder_saysNothing();
    void clearing_emptiesIt();
    void arrow_showsWheneverThereIsHistory();

private:
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    QLineEdit* keywordBox() const { return child<QLineEdit>(u"keywordEdit"_s); }
    QAbstractItemView* list() const
    {
        return m_fixture.window()->findChild<QCompleter*>(u"historyCompleter"_s)->popup();
    }
    QAction* dropDown() const { return child<QAction>(u"historyAction"_s); }
    // Types the keyword and sends it to source `source`: a click on it, or
    // Enter when it is already selected.
    void search(const QString& keyword, int source);
    // The entries the list shows when Down is pressed in the empty box,
    // which then closes it again with Esc.
    QStringList listed();
    QString historyPath() const { return SearchHistory::defaultPath(); }

    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_server;
};

void TestMainWindowHistory::init()
{
    m_fixture.enterFreshFolder();
    m_fixture.askBaiduOverHttp();
    m_server = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(sitePage(), "text/html; charset=utf-8");
    });
    qputenv("http_proxy", m_server->url().toEncoded());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
}

void TestMainWindowHistory::cleanup()
{
    m_fixture.leave();
    m_server.reset();
}

void TestMainWindowHistory::search(const QString& keyword, int source)
{
    keywordBox()->clear();
    TypeText(keywordBox(), keyword);
    auto* item = child<QRadioButton>(u"sourceButton%1"_s.arg(source));
    if (item->isChecked())
        QTest::keyClick(keywordBox(), Qt::Key_Return);
    else
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
}

QStringList TestMainWindowHistory::listed()
{
    keywordBox()->clear();
    keywordBox()->setFocus();
    QTest::keyClick(keywordBox(), Qt::Key_Down);
    QStringList entries;
    if (!list()->isVisible())
        return entries;
    for (int row = 0; row < list()->model()->rowCount(); ++row)
        entries << list()->model()->index(row, 0).data().toString();
    QTest::keyClick(list(), Qt::Key_Escape);
    if (list()->isVisible())
        qWarning("Esc left the history list open");
    return entries;
}

void TestMainWindowHistory::searches_areKeptNewestFirstWithoutRepeats()
{
    m_fixture.createWindow();
    QVERIFY(!dropDown()->isVisible()); // nothing to drop down yet
    QCOMPARE(listed(), QStringList());

    search(u"win7"_s, kBaiduPan);
    search(u"电影"_s, kMagnet);
    search(u"win7"_s, kOnlinedown);
    search(u"  "_s, kBaiduPan); // starts no search, so none is kept
    search(u"win7"_s, kBaiduPan);

    // The same keyword sent to two sources is two entries; sent again to
    // the same source it moves to the top.
    const QStringList expected = {u"win7  —  百度网盘"_s, u"win7  —  华军软件"_s,
                                  u"电影  —  电影磁力下载"_s};
    QVERIFY(dropDown()->isVisible());
    QCOMPARE(listed(), expected);
    QCOMPARE(SearchHistory(historyPath()).entries(),
             (HistoryEntries{{u"win7"_s, kBaiduPanCaption},
                             {u"win7"_s, kOnlinedownCaption},
                             {u"电影"_s, kMagnetCaption}}));
    QCOMPARE(QFileInfo(historyPath()).absolutePath(),
             QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(u"sarnivo"_s));

    // The next start finds them.
    m_fixture.restartWindow();
    QVERIFY(dropDown()->isVisible());
    QCOMPARE(listed(), expected);
}

void TestMainWindowHistory::history_keepsFiftyAtMost()
{
    SearchHistory earlier(historyPath());
    for (int k = 0; k < SearchHistory::kMaxEntries; ++k)
        QVERIFY(earlier.add(u"k%1"_s.arg(k), kBaiduPanCaption));
    m_fixture.createWindow();
    search(u"new"_s, kBaiduPan);

    const QStringList entries = listed();
    QCOMPARE(entries.size(), 50);
    QCOMPARE(entries.first(), u"new  —  百度网盘"_s);
    QCOMPARE(entries.at(1), u"k49  —  百度网盘"_s);
    QCOMPARE(entries.last(), u"k1  —  百度网盘"_s); // the oldest went
}

void TestMainWindowHistory::choosingAnEntry_selectsItsSourceAndSearches_data()
{
    QTest::addColumn<QString>("opener"); // "down", "up" or "arrow"
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("clickedRow"); // -1: Enter chooses
    QTest::addColumn<int>("source");     // the source searched, -1 for none
    QTest::addColumn<QString>("keyword");

    // The list holds, newest first: win7 to 华军软件, 电影 to the magnet
    // source, office to 百度网盘.
    QTest::newRow("Down opens at the newest, Enter chooses it")
        << u"down"_s << QList<int>{} << -1 << kOnlinedown << u"win7"_s;
    QTest::newRow("Down again moves down")
        << u"down"_s << QList<int>{Qt::Key_Down} << -1 << kMagnet << u"电影"_s;
    QTest::newRow("Up opens it too and stays at the top")
        << u"up"_s << QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down} << -1 << kBaiduPan
        << u"office"_s;
    QTest::newRow("the arrow at the box's end, then a click")
        << u"arrow"_s << QList<int>{} << 1 << kMagnet << u"电影"_s;
    QTest::newRow("Esc closes it, nothing searched")
        << u"down"_s << QList<int>{Qt::Key_Down, Qt::Key_Escape} << -1 << -1 << QString();
}

void TestMainWindowHistory::choosingAnEntry_selectsItsSourceAndSearches()
{
    QFETCH(QString, opener);
    QFETCH(QList<int>, keys);
    QFETCH(int, clickedRow);
    QFETCH(int, source);
    QFETCH(QString, keyword);

    SearchHistory earlier(historyPath());
    QVERIFY(earlier.add(u"office"_s, kBaiduPanCaption));
    QVERIFY(earlier.add(u"电影"_s, kMagnetCaption));
    QVERIFY(earlier.add(u"win7"_s, kOnlinedownCaption));
    m_fixture.createWindow();
    child<QRadioButton>(u"sourceButton5"_s)->setChecked(true); // somewhere else

    keywordBox()->setFocus();
    if (opener == u"arrow"_s) {
        QWidget* arrow = nullptr;
        for (QObject* shown : dropDown()->associatedObjects()) {
            if (auto* widget = qobject_cast<QWidget*>(shown); widget && widget != keywordBox())
                arrow = widget;
        }
        QVERIFY(arrow && arrow->isVisible());
        QTest::mouseClick(arrow, Qt::LeftButton);
    } else {
        QTest::keyClick(keywordBox(), opener == u"up"_s ? Qt::Key_Up : Qt::Key_Down);
    }
    QTRY_VERIFY(list()->isVisible());
    QCOMPARE(list()->currentIndex().row(), 0);
    for (const int key : keys)
        QTest::keyClick(list(), Qt::Key(key));
    if (clickedRow >= 0) {
        const QRect row = list()->visualRect(list()->model()->index(clickedRow, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    } else if (list()->isVisible()) {
        QTest::keyClick(list(), Qt::Key_Return);
    }
    QVERIFY(!list()->isVisible());

    if (source < 0) {
        QVERIFY(!child<Search>(u"search"_s)->isRunning());
        QCOMPARE(m_server->requests().size(), 0);
        QVERIFY(child<QRadioButton>(u"sourceButton5"_s)->isChecked());
        QCOMPARE(keywordBox()->text(), QString());
        return;
    }
    // The entry's source is selected, its keyword in the box, and it is searched.
    QVERIFY(child<QRadioButton>(u"sourceButton%1"_s.arg(source))->isChecked());
    QCOMPARE(keywordBox()->text(), keyword);
    QTRY_COMPARE(m_server->requests().size(), 1);
    const QString asked = QUrl::fromPercentEncoding(m_server->requests().first().target);
    if (source == kMagnet) {
        QVERIFY2(!asked.contains(u"site:"_s) && asked.contains(keyword), qPrintable(asked));
    } else {
        const QString domain = source == kBaiduPan ? u"pan.baidu.com"_s : u"onlinedown.net"_s;
        QVERIFY2(asked.contains(keyword + u" site:"_s + domain)
                     || asked.contains(keyword + u"+site:"_s + domain),
                 qPrintable(asked));
    }
    QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
    // Searched again, the entry is the newest.
    QCOMPARE(SearchHistory(historyPath()).entries().first().keyword, keyword);
}

void TestMainWindowHistory::keepHistoryOff_writesNothing()
{
    QVERIFY(IniFile(ConfigFilePath()).setValue(u"Main"_s, u"KeepHistory"_s, u"0"_s));
    m_fixture.createWindow();
    search(u"win7"_s, kBaiduPan);
    search(u"电影"_s, kMagnet);

    QVERIFY(m_server->requests().size() >= 2);
    QVERIFY(!QFileInfo::exists(QFileInfo(historyPath()).absolutePath()));
    QVERIFY(!dropDown()->isVisible());
    QCOMPARE(listed(), QStringList());
}

void TestMainWindowHistory::readOnlyFolder_saysNothing()
{
    SearchHistory earlier(historyPath());
    QVERIFY(earlier.add(u"office"_s, kBaiduPanCaption));
    const QByteArray before = ReadFileBytes(historyPath());
    m_fixture.createWindow();

    {
        UnwritableFolder readOnly(QFileInfo(historyPath()).absolutePath());
        ModalHook hook(ModalHook::Kind::Dialog, [](QWidget* widget) { widget->close(); });
        keywordBox()->setFocus();
        TypeText(keywordBox(), u"win7"_s);
        QTest::keyClick(keywordBox(), Qt::Key_Return);
        QCOMPARE(child<QLabel>(u"stateLabel"_s)->text(), u"正在搜索…"_s);
        QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
        QVERIFY(!hook.answered());
    }

    // The search went its way; the history is as the file still holds it.
    QCOMPARE(child<QLabel>(u"stateLabel"_s)->text(), u"来自 百度"_s);
    QCOMPARE(ReadFileBytes(historyPath()), before);
    QCOMPARE(listed(), QStringList{u"office  —  百度网盘"_s});
}

void TestMainWindowHistory::clearing_emptiesIt()
{
    m_fixture.createWindow();
    search(u"win7"_s, kBaiduPan);
    search(u"电影"_s, kMagnet);
    QCOMPARE(listed().size(), 2);

    child<QAction>(u"clearHistoryAction"_s)->trigger();
    QVERIFY(!QFileInfo::exists(historyPath()));
    QVERIFY(!dropDown()->isVisible());
    QCOMPARE(listed(), QStringList());
    m_fixture.restartWindow();
    QCOMPARE(listed(), QStringList());

    // Searches after it are kept again.
    search(u"office"_s, kBaiduPan);
    QCOMPARE(listed(), QStringList{u"office  —  百度网盘"_s});
}

void TestMainWindowHistory::arrow_showsWheneverThereIsHistory()
{
    // Visible, with a picture that is not blank.
    const auto arrowShown = [this] {
        if (!dropDown()->isVisible() || dropDown()->icon().isNull())
            return false;
        const QImage picture = dropDown()->icon().pixmap(16).toImage();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixelColor(x, y).alpha() > 0)
                    return true;
            }
        }
        return false;
    };
    // Brought by the first search of a start without history.
    m_fixture.createWindow();
    QVERIFY(!dropDown()->isVisible());
    search(u"win7"_s, kBaiduPan);
    QVERIFY(arrowShown());
    // There from the start with history; back after a clearing and a search.
    m_fixture.restartWindow();
    QVERIFY(arrowShown());
    child<QAction>(u"clearHistoryAction"_s)->trigger();
    QVERIFY(!dropDown()->isVisible());
    search(u"office"_s, kBaiduPan);
    QVERIFY(arrowShown());
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestMainWindowHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_history.moc"
