// Always on top on a real X server under a real window manager: the window
// manager, not Qt, decides the stacking, so this reads what it decided from
// the root window (with-window-manager.sh sets up the display).
#include "MainWindow.h"
#include "ModalHook.h"
#include "SarnivoApplication.h"
#include "WindowFixture.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::ModalHook;
using sarnivo::test::WindowFixture;

namespace {

QString xprop(const QStringList& arguments)
{
    QProcess process;
    process.start(u"xprop"_s, arguments);
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString hexId(WId id)
{
    return u"0x"_s + QString::number(id, 16);
}

// Client windows from bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    QList<WId> windows;
    const QString text = xprop({u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s});
    static const QRegularExpression id(u"0x[0-9a-fA-F]+"_s);
    for (const auto& match : id.globalMatch(text))
        windows << match.captured().mid(2).toULongLong(nullptr, 16);
    return windows;
}

bool above(WId upper, WId lower)
{
    const QList<WId> windows = stacking();
    const qsizetype up = windows.indexOf(upper);
    const qsizetype low = windows.indexOf(lower);
    return up >= 0 && low >= 0 && up > low;
}

bool inAboveBand(WId window)
{
    return xprop({u"-id"_s, hexId(window), u"_NET_WM_STATE"_s}).contains(u"_NET_WM_STATE_ABOVE"_s);
}

WId activeWindow()
{
    const QString text = xprop({u"-root"_s, u"_NET_ACTIVE_WINDOW"_s});
    static const QRegularExpression id(u"0x[0-9a-fA-F]+"_s);
    const auto match = id.match(text);
    return match.hasMatch() ? match.captured().mid(2).toULongLong(nullptr, 16) : 0;
}

} // namespace

class TestStaysAbove : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onTopWindow_staysAboveActiveWindowAndLeavesTheBandInPlace();
    void goToNPrompt_dropsTheBandWhileOpenAndRestoresIt();
    void placement_putsTheFrameOnTheScreenEdges();

private:
    void showBoth();
    void bringOtherToFront();

    MainWindow* window() const { return m_fixture.window(); }

    WindowFixture m_fixture;
    std::unique_ptr<QWidget> m_other;
};

void TestStaysAbove::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s) {
        const QByteArray why = qgetenv("SARNIVO_NO_WINDOW_MANAGER");
        QSKIP(qPrintable(
            u"Needs an X display with a window manager (run through "
            "tests/app/with-window-manager.sh); here: "_s
            + (why.isEmpty() ? QGuiApplication::platformName() : QString::fromLocal8Bit(why))));
    }
    if (QStandardPaths::findExecutable(u"xprop"_s).isEmpty())
        QSKIP("xprop (x11-utils) is needed to read the window manager's stacking.");
    if (!xprop({u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}).contains(u"window id"_s))
        QSKIP("No window manager runs on this display.");
}

void TestStaysAbove::init()
{
    m_fixture.enterFreshFolder(); // no Config.ini: the window starts on top
}

void TestStaysAbove::cleanup()
{
    m_other.reset();
    m_fixture.leave();
}

// The window, and another ordinary window over the same place that the
// user has just clicked into.
void TestStaysAbove::showBoth()
{
    m_fixture.createWindow();
    // Start-up put the window on top without re-creating its native window.
    const WId frm = window()->winId();
    QCOMPARE(hexId(frm), hexId(window()->windowHandle()->winId()));
    QTRY_VERIFY2(stacking().contains(frm), qPrintable(hexId(frm) + u" is not managed"_s));

    m_other = std::make_unique<QWidget>();
    m_other->setWindowTitle(u"another window"_s);
    m_other->setGeometry(QRect(window()->geometry().center() - QPoint(150, 100), QSize(300, 200)));
    m_other->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_other.get()));
    QTRY_VERIFY(stacking().contains(m_other->winId()));
    bringOtherToFront();
}

void TestStaysAbove::bringOtherToFront()
{
    m_other->raise();
    m_other->activateWindow();
    QTRY_COMPARE(activeWindow(), m_other->winId());
}

void TestStaysAbove::onTopWindow_staysAboveActiveWindowAndLeavesTheBandInPlace()
{
    showBoth();
    const WId frm = window()->winId();
    const WId other = m_other->winId();
    QAction* onTop = window()->findChild<QAction*>(u"stayOnTopAction"_s);
    QVERIFY(onTop->isChecked());

    // On top: the active, raised window stays beneath.
    QTRY_VERIFY(inAboveBand(frm));
    QTRY_VERIFY(above(frm, other));
    const QRect frame = window()->frameGeometry();

    // Off: the window leaves the band where it is, and the other comes up.
    onTop->trigger();
    QTRY_VERIFY(!inAboveBand(frm));
    bringOtherToFront();
    QTRY_VERIFY(above(other, frm));
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->winId(), frm);
    QCOMPARE(window()->frameGeometry(), frame);
    QCOMPARE(IniFile(ConfigFilePath()).value(u"Main"_s, u"OnTop"_s, u"none"_s), u"0"_s);

    // On again: above the other at once, without taking the focus from it.
    onTop->trigger();
    QTRY_VERIFY(inAboveBand(frm));
    QTRY_VERIFY(above(frm, other));
    QCOMPARE(activeWindow(), other);
    QCOMPARE(window()->frameGeometry(), frame);
    bringOtherToFront();
    QTRY_VERIFY(above(frm, other));
}

void TestStaysAbove::goToNPrompt_dropsTheBandWhileOpenAndRestoresIt()
{
    showBoth();
    const WId frm = window()->winId();
    const WId other = m_other->winId();
    QTRY_VERIFY(above(frm, other));

    bool leftBand = false;
    ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* prompt) {
        leftBand = QTest::qWaitFor([&] { return !inAboveBand(frm); });
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    window()->findChild<QAction*>(u"goToRowAction"_s)->trigger();
    QVERIFY(hook.answered());
    QVERIFY(leftBand);

    QTRY_VERIFY(inAboveBand(frm));
    bringOtherToFront();
    QTRY_VERIFY(above(frm, other));
    QVERIFY(window()->findChild<QAction*>(u"stayOnTopAction"_s)->isChecked());
}

void TestStaysAbove::placement_putsTheFrameOnTheScreenEdges()
{
    // With a real frame the outer size counts: the frame, not the client
    // area, touches the screen's corners.
    showBoth();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString frameExtents = u"_NET_FRAME_EXTENTS"_s;
    QTRY_VERIFY(xprop({u"-id"_s, hexId(window()->winId()), frameExtents}).contains(u"="_s));
    // Qt reads the frame once per configure event; one that comes before the
    // window manager has published the frame leaves a frameless size behind
    // until the window is next moved, so move it once the frame is known.
    window()->move(window()->pos() + QPoint(10, 10));
    QTRY_VERIFY(window()->frameGeometry().size() != window()->size());

    window()->findChild<QAction*>(u"placeRightBottomAction"_s)->trigger();
    QTRY_COMPARE(window()->frameGeometry().bottomRight(), screen.bottomRight());
    window()->findChild<QAction*>(u"placeLeftTopAction"_s)->trigger();
    QTRY_COMPARE(window()->frameGeometry().topLeft(), screen.topLeft());
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestStaysAbove test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_staysabove.moc"
