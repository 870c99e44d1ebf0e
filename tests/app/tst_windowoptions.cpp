// The window's options as a user meets them: always on top, the nine
// placement commands and the five skins, each stored in Config.ini and read
// back at the next start.
#include "MainWindow.h"
#include "ModalHook.h"
#include "NoFileGrowth.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "WindowFixture.h"
#include "WindowPlacement.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::ModalHook;
using sarnivo::test::WindowFixture;

// Registers Placement so that the placement rows can carry it in a QTest column and QFETCH can
// read it.
Q_DECLARE_METATYPE(sarnivo::Placement)

using sarnivo::test::ReadFileBytes;
using sarnivo::test::WriteFileBytes;

namespace {

// The INI group under which each window option in these tests is written and read.
const QString kMain = u"Main"_s;
// Object names of the skin items in skin-number order, so skin k is item k - 1.
const QStringList kSkinItems = {u"skinTheFrogAction"_s, u"skinGarnetAction"_s, u"skinWoodAction"_s,
                                u"skinVistaAction"_s, u"skinWindows8Action"_s};
// What skinName() reports for each skin, in the same order as kSkinItems, so one index picks the
// item and its name together.
const QStringList kSkinNames = {u"01TheFrog (internal)"_s, u"02Garnet (internal)"_s,
                                u"03Wood (internal)"_s, u"04Vista (internal)"_s,
                                u"05Windows8 (internal)"_s};

// Makes every write of Config.ini fail while it lives: the file and its
// folder lose their write permission, and since root writes all the same,
// a file size limit cuts any new file short as a full disk would.
class UnwritableSettings
{
public:
    // The old permissions are read in the initializer list, before the body removes write access,
    // so the destructor can put them back.
    UnwritableSettings()
        : m_file(ConfigFilePath()), m_folder(QFileInfo(m_file).absolutePath()),
          m_filePermissions(QFile::permissions(m_file)),
          m_folderPermissions(QFile::permissions(m_folder))
    {
        // Leaves only owner read on Config.ini, so it can no longer be written in place.
        QFile::setPermissions(m_file, QFile::ReadOwner);
        // The folder keeps read and execute, so the file stays reachable and readable, but without
        // write it takes no new or renamed entries.
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }

    // Runs when the test's inner block ends, so the later checks, the restart and the fixture's
    // cleanup see the permissions as they were.
    ~UnwritableSettings()
    {
        // Puts back the folder permissions first, then the file permissions.
        QFile::setPermissions(m_folder, m_folderPermissions);
        QFile::setPermissions(m_file, m_filePermissions);
    }

private:
    // The path ConfigFilePath() gave at construction; the destructor uses this same path even if
    // the current folder changes meanwhile.
    QString m_file;
    QString m_folder;
    // Both permission fields hold the values taken before the constructor changed anything.
    QFile::Permissions m_filePermissions;
    QFile::Permissions m_folderPermissions;
    // Declared last, so it is built after the permission fields and destroyed before the
    // destructor body runs.
    sarnivo::test::NoFileGrowth m_noGrowth;
};

} // namespace

class TestWindowOptions : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every row, so each row starts with no Config.ini.
    void init();
    void cleanup();

    // QTest runs each test slot once for every row its `_data` slot adds; the rows' names show up
    // in failure output.
    void optionAtStart_followsStoredText_data();
    void optionAtStart_followsStoredText();
    void onTopClick_switchesInPlaceAndLastsAcrossRestart();
    void goToNPrompt_takesWindowOutOfTheBandWhileOpen_data();
    void goToNPrompt_takesWindowOutOfTheBandWhileOpen();
    void placement_movesOuterWindowOnPrimaryScreen_data();
    void placement_movesOuterWindowOnPrimaryScreen();
    void skinAtStart_followsStoredNumber_data();
    void skinAtStart_followsStoredNumber();
    void skinClick_storesNumberThenShowsWhatIsStored_data();
    void skinClick_storesNumberThenShowsWhatIsStored();
    void optionClick_withUnwritableSettings_takesEffectAndSaysSo_data();
    void optionClick_withUnwritableSettings_takesEffectAndSaysSo();
    void skins_restyleEveryPartButTheGrid();
    void skins_nameOnlyObjectsTheWindowHas();
    void skinAtStart_framesTheSourcesAndLeavesTheListItsColours_data();
    void skinAtStart_framesTheSourcesAndLeavesTheListItsColours();

private:
    // These helpers sit under plain private rather than private slots, so QTest does not run them
    // as tests.
    void createWindow() { m_fixture.createWindow(); }
    // Used to check what the next start makes of whatever Config.ini holds by then.
    void restartWindow() { m_fixture.restartWindow(); }
    MainWindow* window() const { return m_fixture.window(); }
    // Finds a child by object name through the fixture, so each test looks up menu items and
    // controls the same way.
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    // Names of the skin items that are checked, in kSkinItems order; the list is empty when none
    // is checked.
    QStringList checkedSkinItems() const;
    bool windowOnTop() const;

    // Holds the window and the test folder from init, through the test, to cleanup.
    WindowFixture m_fixture;
};

void TestWindowOptions::init()
{
    m_fixture.enterFreshFolder();
}

void TestWindowOptions::cleanup()
{
    m_fixture.leave();
}

// The result is compared whole, so "exactly this one item checked" and "nothing checked" are both
// checked by a single QCOMPARE.
QStringList TestWindowOptions::checkedSkinItems() const
{
    QStringList checked;
    for (const QString& name : kSkinItems) {
        if (child<QAction>(name)->isChecked())
            checked << name;
    }
    return checked;
}

// On top by the window's own record and by what its native window was told;
// the two must agree.
bool TestWindowOptions::windowOnTop() const
{
    // Reads the flag from the platform window, which is what the window system was actually told.
    const bool native = window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    // A disagreement only warns. The result is then false, since both sides must say yes.
    if (native != window()->isStayOnTop())
        qWarning("the window and its native window disagree about staying on top");
    return native && window()->isStayOnTop();
}

// Covers both yes-or-no options over the same six stored texts, which gives twelve rows named like
// "OnTop, 1".
void TestWindowOptions::optionAtStart_followsStoredText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("stored"); // null: no settings file
    QTest::addColumn<bool>("checked");

    // Both yes-or-no options read "exactly 1" as yes.
    const QList<std::pair<QString, QString>> options = {
        {u"OnTop"_s, u"stayOnTopAction"_s}, {u"CheckShareLinks"_s, u"checkShareLinksAction"_s}};
    for (const auto& option : options) {
        const QString& key = option.first;
        const QString& item = option.second;
        // Names the row "key, case" and fills the first two columns; it returns the row so the
        // stored text and the expected state can be chained on.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(key), name) << key << item;
        };
        // With no file the start-up default applies, and both options then start checked.
        row("no settings file") << QString() << true;
        row("1") << u"1"_s << true;
        row("0") << u"0"_s << false;
        // Only the exact text "1" counts as yes: "true", an empty value and "01" all give no.
        row("true") << u"true"_s << false;
        row("empty") << u""_s << false;
        row("01") << u"01"_s << false;
    }
}

void TestWindowOptions::optionAtStart_followsStoredText()
{
    QFETCH(QString, key);
    QFETCH(QString, item);
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    // A null stored value writes nothing, so the window starts with no settings file at all.
    if (!stored.isNull())
        QVERIFY(IniFile(ConfigFilePath()).setValue(kMain, key, stored));
    // This snapshot is compared after start-up to prove the window only read the file.
    const QByteArray before = ReadFileBytes(ConfigFilePath());

    createWindow();
    // Only OnTop has a native-window side to cross-check; CheckShareLinks is judged by its item
    // alone.
    if (key == u"OnTop"_s)
        QCOMPARE(windowOnTop(), checked);
    QCOMPARE(child<QAction>(item)->isChecked(), checked);
    // Start-up only reads.
    QCOMPARE(QFile::exists(ConfigFilePath()), !stored.isNull());
    QCOMPARE(ReadFileBytes(ConfigFilePath()), before);
}

void TestWindowOptions::onTopClick_switchesInPlaceAndLastsAcrossRestart()
{
    // No file is written first, so the window starts on top by default.
    createWindow();
    QVERIFY(windowOnTop());
    auto* onTopItem = child<QAction>(u"stayOnTopAction"_s);
    QVERIFY(onTopItem->isChecked());
    // The native window, its id and its frame are recorded to prove that switching the option off
    // neither re-creates the window nor moves it.
    QWindow* native = window()->windowHandle();
    const WId id = window()->winId();
    const QRect frame = window()->frameGeometry();

    // Off: the same native window, where it was, still shown.
    onTopItem->trigger();
    QVERIFY(!windowOnTop());
    QVERIFY(!onTopItem->isChecked());
    // The default "none" makes a missing key fail here instead of passing as "0".
    QCOMPARE(IniFile(ConfigFilePath()).value(kMain, u"OnTop"_s, u"none"_s), u"0"_s);
    QCOMPARE(window()->windowHandle(), native);
    QCOMPARE(window()->winId(), id);
    QCOMPARE(window()->frameGeometry(), frame);
    QVERIFY(window()->isVisible());

    // A restart reads the stored "0".
    restartWindow();
    onTopItem = child<QAction>(u"stayOnTopAction"_s);
    QVERIFY(!windowOnTop());
    QVERIFY(!onTopItem->isChecked());

    // And on again: the check mark decides, not the window.
    onTopItem->trigger();
    QVERIFY(windowOnTop());
    QVERIFY(onTopItem->isChecked());
    QCOMPARE(IniFile(ConfigFilePath()).value(kMain, u"OnTop"_s, u"none"_s), u"1"_s);
    // This drops the native flag while the check mark stays on. The next click then turns the
    // option off, so it reads the mark and not the window, and stores "0".
    window()->setStayOnTop(false); // as the go-to prompt does for a while
    onTopItem->trigger();
    QVERIFY(!onTopItem->isChecked());
    QCOMPARE(IniFile(ConfigFilePath()).value(kMain, u"OnTop"_s, u"none"_s), u"0"_s);
    QVERIFY(!windowOnTop());
}

// Only a null stored value starts the window on top; "0" starts it as an ordinary window.
void TestWindowOptions::goToNPrompt_takesWindowOutOfTheBandWhileOpen_data()
{
    QTest::addColumn<QString>("stored"); // null: no settings file
    // Chooses whether the prompt is closed with Escape or answered with Return.
    QTest::addColumn<bool>("cancel");

    QTest::newRow("on top, prompt answered") << QString() << false;
    QTest::newRow("on top, prompt cancelled") << QString() << true;
    QTest::newRow("ordinary, prompt answered") << u"0"_s << false;
}

void TestWindowOptions::goToNPrompt_takesWindowOutOfTheBandWhileOpen()
{
    QFETCH(QString, stored);
    QFETCH(bool, cancel);
    if (!stored.isNull())
        QVERIFY(IniFile(ConfigFilePath()).setValue(kMain, u"OnTop"_s, stored));
    const QByteArray before = ReadFileBytes(ConfigFilePath());
    createWindow();
    // Follows the rows: only the no-file rows start on top.
    const bool onTop = stored.isNull();
    QCOMPARE(windowOnTop(), onTop);

    // Starts as true, so the check below fails unless the callback really ran while the prompt was
    // open and saw the window out of the band.
    bool onTopWhileOpen = true;
    bool checkedWhileOpen = false;
    // The callback reads both states while the prompt is up, and then closes the prompt with the
    // row's key.
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
        onTopWhileOpen = windowOnTop();
        checkedWhileOpen = child<QAction>(u"stayOnTopAction"_s)->isChecked();
        QTest::keyClick(widget, cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
    child<QAction>(u"goToRowAction"_s)->trigger();

    QVERIFY(hook.answered());
    QVERIFY(!onTopWhileOpen);
    // While the prompt is open only the window's band changes; the check mark keeps the user's
    // choice.
    QCOMPARE(checkedWhileOpen, onTop);
    QCOMPARE(windowOnTop(), onTop);
    QCOMPARE(child<QAction>(u"stayOnTopAction"_s)->isChecked(), onTop);
    // Neither answering nor cancelling the prompt writes or creates the settings file.
    QCOMPARE(QFile::exists(ConfigFilePath()), !stored.isNull());
    QCOMPARE(ReadFileBytes(ConfigFilePath()), before);
}

// Two rows for each of the nine commands, which makes 18: one at the window's design size and one
// whose outer frame is 3 pixels wider and taller than the screen.
void TestWindowOptions::placement_movesOuterWindowOnPrimaryScreen_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Placement>("place");
    QTest::addColumn<int>("oversize"); // pixels wider and taller than the screen; 0: design size

    // Pairs each item's object name with the Placement that the expected position is worked out
    // from.
    const struct
    {
        const char16_t* item;
        Placement place;
    } items[] = {
        {u"placeLeftTopAction", Placement::LeftTop},
        {u"placeLeftCenterAction", Placement::LeftCenter},
        {u"placeLeftBottomAction", Placement::LeftBottom},
        {u"placeCenterTopAction", Placement::CenterTop},
        {u"placeCenterCenterAction", Placement::CenterCenter},
        {u"placeCenterBottomAction", Placement::CenterBottom},
        {u"placeRightTopAction", Placement::RightTop},
        {u"placeRightCenterAction", Placement::RightCenter},
        {u"placeRightBottomAction", Placement::RightBottom},
    };
    for (const auto& entry : items) {
        // Turns the UTF-16 literal into a QString for the row name and the item column.
        const QString item = QString::fromUtf16(entry.item);
        QTest::addRow("%s", qPrintable(item)) << item << entry.place << 0;
        QTest::addRow("%s, window 3 px bigger than the screen", qPrintable(item))
            << item << entry.place << 3;
    }
}

void TestWindowOptions::placement_movesOuterWindowOnPrimaryScreen()
{
    QFETCH(QString, item);
    QFETCH(Placement, place);
    QFETCH(int, oversize);

    createWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (oversize != 0) {
        // resize sets the client size, so the frame's extra is subtracted to make the outer size
        // exactly screen plus oversize. For example, a 1920x1080 screen, an oversize of 3 and a
        // 2x24 frame extra give a resize to 1921x1059 and a frame of 1923x1083.
        const QSize frameExtra = window()->frameGeometry().size() - window()->size();
        window()->resize(screen.size() + QSize(oversize, oversize) - frameExtra);
        // QTRY waits until the window system has applied the new size.
        QTRY_COMPARE(window()->frameGeometry().size(), screen.size() + QSize(oversize, oversize));
    }
    // Start somewhere else, so that every command has to move the window.
    window()->move(screen.topLeft() + QPoint(37, 41));
    QTRY_COMPARE(window()->frameGeometry().topLeft(), screen.topLeft() + QPoint(37, 41));
    // The outer size is taken after the move, because that is the size the placement is worked out
    // from.
    const QSize outer = window()->frameGeometry().size();

    child<QAction>(item)->trigger();

    // PlacementPosition gives an offset within the screen, so the screen's own top-left is added
    // in case the primary screen does not sit at the origin. Oversize rows can give negative
    // offsets.
    const QPoint expected = screen.topLeft() + PlacementPosition(place, screen.size(), outer);
    QTRY_COMPARE(window()->frameGeometry().topLeft(), expected);
    // Placing only moves the window and never resizes it.
    QCOMPARE(window()->frameGeometry().size(), outer);
    // Nothing is stored.
    QVERIFY(!QFile::exists(ConfigFilePath()));
}

void TestWindowOptions::skinAtStart_followsStoredNumber_data()
{
    QTest::addColumn<QString>("stored"); // null: no settings file
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QStringList>("checked");

    // With no file, skin 1 is shown and its item is the only one checked.
    QTest::newRow("no settings file") << QString() << kSkinNames[0] << QStringList{kSkinItems[0]};
    QTest::newRow("1") << u"1"_s << kSkinNames[0] << QStringList{kSkinItems[0]};
    QTest::newRow("3") << u"3"_s << kSkinNames[2] << QStringList{kSkinItems[2]};
    QTest::newRow("5") << u"5"_s << kSkinNames[4] << QStringList{kSkinItems[4]};
    // A leading "$" makes the stored number hexadecimal, so "$2" selects skin 2.
    QTest::newRow("hexadecimal $2") << u"$2"_s << kSkinNames[1] << QStringList{kSkinItems[1]};
    // Text that is no number at all falls back to skin 1, and its item is checked.
    QTest::newRow("no number: the default 1")
        << u"abc"_s << kSkinNames[0] << QStringList{kSkinItems[0]};
    // Numbers naming no skin leave the look the window was created with.
    QTest::newRow("7") << u"7"_s << kSkinNames[0] << QStringList();
    QTest::newRow("0") << u"0"_s << kSkinNames[0] << QStringList();
    QTest::newRow("-1") << u"-1"_s << kSkinNames[0] << QStringList();
}

void TestWindowOptions::skinAtStart_followsStoredNumber()
{
    QFETCH(QString, stored);
    QFETCH(QString, skin);
    QFETCH(QStringList, checked);
    if (!stored.isNull())
        QVERIFY(IniFile(ConfigFilePath()).setValue(kMain, u"Skin"_s, stored));

    createWindow();
    QCOMPARE(window()->skinName(), skin);
    QCOMPARE(checkedSkinItems(), checked);
    // Reading the skin never creates a settings file.
    QCOMPARE(QFile::exists(ConfigFilePath()), !stored.isNull());
}

void TestWindowOptions::skinClick_storesNumberThenShowsWhatIsStored_data()
{
    QTest::addColumn<QString>("stored"); // null: no settings file
    // A 1-based skin number; click - 1 indexes both kSkinItems and kSkinNames.
    QTest::addColumn<int>("click");      // skin number of the item clicked

    QTest::newRow("first start, click 04.Vista") << QString() << 4;
    QTest::newRow("skin 3, click 01.清新绿意") << u"3"_s << 1;
    QTest::newRow("skin 2, click 05.Windows8") << u"2"_s << 5;
    QTest::newRow("click on the active skin") << u"4"_s << 4;
    // The stored 7 names no skin, so the window starts with no skin item checked and the click
    // must check exactly one.
    QTest::newRow("7 stored, nothing checked yet") << u"7"_s << 3;
}

void TestWindowOptions::skinClick_storesNumberThenShowsWhatIsStored()
{
    QFETCH(QString, stored);
    QFETCH(int, click);
    if (!stored.isNull())
        QVERIFY(IniFile(ConfigFilePath()).setValue(kMain, u"Skin"_s, stored));
    createWindow();
    // Taken before the click so the test can tell whether the click restyled the window.
    const QString sheetBefore = window()->styleSheet();

    child<QAction>(kSkinItems[click - 1])->trigger();

    // The number is stored as plain decimal text, for example "3".
    QCOMPARE(IniFile(ConfigFilePath()).value(kMain, u"Skin"_s, u"none"_s), QString::number(click));
    QCOMPARE(window()->skinName(), kSkinNames[click - 1]);
    QCOMPARE(checkedSkinItems(), QStringList{kSkinItems[click - 1]});
    QVERIFY(!window()->styleSheet().isEmpty());
    // The sheet stays the same only when the stored text already equals the clicked number. Stored
    // "4" with a click on 4 keeps it; stored "7" with a click on 3, or no file with a click on 4,
    // must change it.
    QCOMPARE(window()->styleSheet() == sheetBefore, stored == QString::number(click));

    // The choice is what the next start shows.
    restartWindow();
    QCOMPARE(window()->skinName(), kSkinNames[click - 1]);
    QCOMPARE(checkedSkinItems(), QStringList{kSkinItems[click - 1]});
}

void TestWindowOptions::optionClick_withUnwritableSettings_takesEffectAndSaysSo_data()
{
    // Raw bytes with CRLF line ends, written as they stand and later compared byte for byte.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QString>("skinAfter");
    // What the file still holds once the unwritable spell ends, and so what the restart shows.
    QTest::addColumn<QString>("skinAfterRestart"); // what the file still names

    const QByteArray skin2("[Main]\r\nSkin=2\r\n");
    // Skin 2 is stored and Windows8 is clicked: skin 5 for this session, and skin 2 again after
    // the restart.
    QTest::newRow("skin, file holds 2")
        << skin2 << u"skinWindows8Action"_s << true << kSkinNames[4] << kSkinNames[1];
    // 9 names no skin, so the restart falls back to skin 1 with the Wood item unchecked.
    QTest::newRow("skin, file holds 9") << QByteArray("[Main]\r\nSkin=9\r\n") << u"skinWoodAction"_s
                                        << true << kSkinNames[2] << kSkinNames[0];
    // The stored 1 starts the window on top; the click turns it off for the session, and the
    // restart brings it back.
    QTest::newRow("always on top") << QByteArray("[Main]\r\nOnTop=1\r\n") << u"stayOnTopAction"_s
                                   << false << kSkinNames[0] << kSkinNames[0];
    QTest::newRow("open mode") << skin2 << u"singleClickAction"_s << true << kSkinNames[1]
                               << kSkinNames[1];
    QTest::newRow("checking shares")
        << skin2 << u"checkShareLinksAction"_s << false << kSkinNames[1] << kSkinNames[1];
    // The bing item starts unchecked under this order; the click checks it, and the restart
    // unchecks it again.
    QTest::newRow("engine order") << QByteArray("[Engines]\r\nOrder=baidu,bing\r\n")
                                  << u"bingEngineAction"_s << true << kSkinNames[0]
                                  << kSkinNames[0];
}

void TestWindowOptions::optionClick_withUnwritableSettings_takesEffectAndSaysSo()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, item);
    QFETCH(bool, checkedAfter);
    QFETCH(QString, skinAfter);
    QFETCH(QString, skinAfterRestart);
    // Writes the row's exact bytes so the later comparison can prove that nothing touched them.
    QVERIFY(WriteFileBytes(ConfigFilePath(), config));
    createWindow();
    auto* state = child<QLabel>(u"stateLabel"_s);
    // The state label starts empty, so any text in it afterwards comes from the failed save.
    QCOMPARE(state->text(), QString());

    {
        // Lives only through the click; leaving the block restores write access before the checks
        // and the restart.
        UnwritableSettings readOnly;
        // Makes sure a write really fails here, since otherwise the rest of the test would prove
        // nothing.
        QVERIFY2(!IniFile(ConfigFilePath()).setValue(kMain, u"OnTop"_s, u"0"_s),
                 "Config.ini still takes writes");
        child<QAction>(item)->trigger();
    }

    // The choice holds for this session, and the user is told it will not last.
    QCOMPARE(child<QAction>(item)->isChecked(), checkedAfter);
    QCOMPARE(window()->skinName(), skinAfter);
    // For skin rows exactly one item is checked: the clicked one.
    if (item.startsWith(u"skin"_s))
        QCOMPARE(checkedSkinItems(), QStringList{item});
    if (item == u"stayOnTopAction"_s)
        QCOMPARE(windowOnTop(), checkedAfter);
    QCOMPARE(state->text(), u"设置无法保存"_s);
    // The tooltip repeats the label text word for word.
    QCOMPARE(state->toolTip(), state->text());
    // The failed save leaves the file's bytes exactly as written, CRLF included.
    QCOMPARE(ReadFileBytes(ConfigFilePath()), config);

    // The next start shows what the file still holds.
    restartWindow();
    QCOMPARE(window()->skinName(), skinAfterRestart);
    // Each row's item flips back, because the file still holds the earlier choice.
    QCOMPARE(child<QAction>(item)->isChecked(), !checkedAfter);
}

void TestWindowOptions::skins_restyleEveryPartButTheGrid()
{
    createWindow();
    auto* grid = child<QTableView>(u"resultsView"_s);
    // The grid as drawn before any skin click; every skin must leave it pixel for pixel the same.
    const QImage gridAsCreated = grid->grab().toImage();
    const QSize clientSize = window()->centralWidget()->size();

    // What each skin draws of each part, the go-to prompt and the menus included.
    const QStringList parts = {u"menuBar"_s,     u"keywordEdit"_s, u"searchButton"_s,
                               u"sourceGroup"_s, u"statusBar"_s,   u"styleMenu"_s,
                               u"goToMenu"_s,    u"prompt"_s};
    // Maps each part to its images in skin order, one per skin, so a missing grab shows up as a
    // count below five.
    QHash<QString, QList<QImage>> looks;
    // Applies skins 1 to 5 in turn by clicking their items, just as a user would.
    for (int k = 1; k <= 5; ++k) {
        child<QAction>(kSkinItems[k - 1])->trigger();
        QCOMPARE(window()->skinName(), kSkinNames[k - 1]);

        // The grid keeps its own look; the window keeps its client size and
        // every control its design bounds (a skin's padding must not widen
        // the search button past the window's edge).
        QCOMPARE(grid->grab().toImage(), gridAsCreated);
        QCOMPARE(window()->centralWidget()->size(), clientSize);
        QCOMPARE(child<QWidget>(u"keywordEdit"_s)->geometry(), QRect(3, 7, 534, 24));
        QCOMPARE(child<QWidget>(u"searchButton"_s)->geometry(), QRect(545, 6, 75, 25));
        QCOMPARE(child<QWidget>(u"sourceGroup"_s)->geometry(), QRect(3, 29, 618, 96));
        // The status bar keeps its design place: 19 pixels high at the foot of the 442-pixel
        // window.
        QCOMPARE(child<QWidget>(u"statusBar"_s)->geometry(), QRect(0, 442 - 19, 624, 19));

        looks[u"menuBar"_s] << window()->menuBar()->grab().toImage();
        for (const QString& name :
             {u"keywordEdit"_s, u"searchButton"_s, u"sourceGroup"_s, u"statusBar"_s})
            looks[name] << child<QWidget>(name)->grab().toImage();
        for (const QString& name : {u"styleMenu"_s, u"goToMenu"_s}) {
            auto* menu = child<QMenu>(name);
            // A menu that has never been shown has neither its style applied nor its size worked
            // out; both are forced so the grab shows the current skin.
            menu->ensurePolished();
            menu->adjustSize();
            looks[name] << menu->grab().toImage();
        }
        // A new hook for each skin, so every skin adds exactly one image of the go-to prompt.
        ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* prompt) {
            looks[u"prompt"_s] << prompt->grab().toImage();
            QTest::keyClick(prompt, Qt::Key_Escape);
        });
        child<QAction>(u"goToRowAction"_s)->trigger();
        QVERIFY(hook.answered());
    }

    // Every part must differ between every pair of skins: 10 pairs for five skins.
    for (const QString& part : parts) {
        const QList<QImage>& images = looks.value(part);
        // Five images also shows that each skin's pass reached every grab, the prompt included.
        QCOMPARE(images.size(), 5);
        for (int a = 0; a < 5; ++a) {
            for (int b = a + 1; b < 5; ++b) {
                QVERIFY2(
                    images[a] != images[b],
                    qPrintable(
                        u"%1 looks the same in skins %2 and %3"_s.arg(part).arg(a + 1).arg(b + 1)));
            }
        }
    }
}

void TestWindowOptions::skins_nameOnlyObjectsTheWindowHas()
{
    // A selector with a misspelt object name matches nothing and says nothing.
    createWindow();
    // Captures the identifier after each "#", which is how a style sheet selector names an object.
    static const QRegularExpression objectName(u"#([A-Za-z_][A-Za-z0-9_]*)"_s);
    // Text of 3 to 8 hex digits after "#" is taken as a colour, not an object name.
    static const QRegularExpression colour(u"^[0-9a-fA-F]{3,8}$"_s);
    for (int k = 1; k <= 5; ++k) {
        child<QAction>(kSkinItems[k - 1])->trigger();
        const QString sheet = window()->styleSheet();
        QVERIFY(!sheet.isEmpty());
        QStringList unknown;
        for (const auto& match : objectName.globalMatch(sheet)) {
            const QString name = match.captured(1);
            if (colour.match(name).hasMatch())
                continue; // #3f8f25 is a colour
            // The window's own name counts as known as well as any of its children's names.
            if (name != window()->objectName() && !window()->findChild<QObject*>(name))
                unknown << name;
        }
        // The failure message names the skin and every unknown name it uses.
        QVERIFY2(unknown.isEmpty(),
                 qPrintable(kSkinNames[k - 1] + u" names "_s + unknown.join(u", "_s)));
    }
}

void TestWindowOptions::skinAtStart_framesTheSourcesAndLeavesTheListItsColours_data()
{
    QTest::addColumn<QString>("stored");
    // One row per skin, named by the skin and storing its number "1" to "5".
    for (int k = 1; k <= 5; ++k)
        QTest::newRow(qPrintable(kSkinNames[k - 1])) << QString::number(k);
}

void TestWindowOptions::skinAtStart_framesTheSourcesAndLeavesTheListItsColours()
{
    QFETCH(QString, stored);
    QVERIFY(IniFile(ConfigFilePath()).setValue(kMain, u"Skin"_s, stored));
    createWindow();

    // The group's items sit inside the one-pixel frame each skin gives it.
    auto* group = child<QGroupBox>(u"sourceGroup"_s);
    // The 618x96 group loses one pixel on every side, which leaves 616x94 starting at (1,1).
    QCOMPARE(group->contentsRect(), QRect(1, 1, 616, 94));
    QCOMPARE(child<QWidget>(u"sourceButton0"_s)->geometry(), QRect(9, 9, 117, 14));
    QCOMPARE(child<QWidget>(u"sourceButton4"_s)->pos(), QPoint(130, 9));

    // Controls without a font of their own wear the application's Tahoma at
    // 11 pixels, though the skin's style sheet keeps a window's own font from
    // them; the keyword box and the list keep theirs.
    const auto fontOf = [](const QWidget* control) {
        // Gives text such as "Tahoma 11px", so one comparison checks the family and the pixel size
        // together.
        return u"%1 %2px"_s.arg(control->font().family()).arg(control->font().pixelSize());
    };
    for (const QString& name : {u"sourceButton0"_s, u"searchButton"_s, u"foundLabel"_s})
        QCOMPARE(fontOf(child<QWidget>(name)), u"Tahoma 11px"_s);
    QCOMPARE(fontOf(window()->menuBar()), u"Tahoma 11px"_s);
    QCOMPARE(fontOf(child<QWidget>(u"keywordEdit"_s)), u"Tahoma 13px"_s);
    QCOMPARE(fontOf(child<QWidget>(u"resultsView"_s)), u"Tahoma 15px"_s);

    // The list's own colours: a yellow header row over grey lines, the empty
    // start row current in dark blue, and teal below it.
    auto* list = child<QTableView>(u"resultsView"_s);
    const QImage header = list->horizontalHeader()->grab().toImage();
    const QImage rows = list->viewport()->grab().toImage();
    // Grabs are in device pixels, so logical coordinates are scaled by the image's ratio before
    // reading a pixel.
    const auto at = [](const QImage& image, int x, int y) {
        return image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
    };
    QCOMPARE(at(header, 45, 3), QColor(0xff, 0xff, 0x00));
    QCOMPARE(at(header, 45, 23), QColor(0xc0, 0xc0, 0xc0));
    QCOMPARE(at(header, 49, 10), QColor(0xc0, 0xc0, 0xc0));
    // Measured 10 pixels from the list's right edge, this checks that the yellow header runs the
    // full width.
    QCOMPARE(at(header, list->width() - 10, 10), QColor(0xff, 0xff, 0x00));
    QCOMPARE(at(rows, 20, 10), QColor(0x0a, 0x24, 0x6a));
    QCOMPARE(at(rows, 49, 10), QColor(0xc0, 0xc0, 0xc0));
    // A point well below the start row, where the list is teal.
    QCOMPARE(at(rows, 300, 100), QColor(0x00, 0x80, 0x80));
}

int main(int argc, char** argv)
{
    // The application object is created before the test object, so widgets can be made inside the
    // tests.
    SarnivoApplication app(argc, argv);
    TestWindowOptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowoptions.moc"
