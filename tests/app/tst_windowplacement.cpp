/*
 * Checks the two pure functions behind the placement commands, with no windows involved.
 * HalfToEven halves an int and sends exact .5 results to the even neighbour, for negative numbers
 * and at both ends of the int range. PlacementPosition takes a screen size and a window size and
 * returns the window's top-left offset for each of the nine placements. Left and top give 0, right
 * and bottom give screen minus window, and centre gives HalfToEven of that difference. The results
 * are never clamped, so a window larger than the screen gets negative offsets.
 */
#include "WindowPlacement.h"

#include <QTest>

using namespace sarnivo;

// Registers Placement with the meta-type system so QTest data columns can hold it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(sarnivo::Placement)

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    // Each `_data` slot adds the rows that its test slot then runs once apiece.
    void halfToEven_data();
    void halfToEven();
    void placementPosition_data();
    void placementPosition();
};

void TestWindowPlacement::halfToEven_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("half");

    // 725 / 2 is 362.5, which goes down to the even 362; 723 / 2 is 361.5, which goes up to the
    // same 362.
    QTest::newRow("725 down to the even 362") << 725 << 362;
    QTest::newRow("723 up to the even 362") << 723 << 362;
    QTest::newRow("287 up to 144") << 287 << 144;
    // Ties among negative numbers also go to the even neighbour: -1.5 becomes -2, -0.5 becomes 0,
    // -2.5 becomes -2 and -3.5 becomes -4.
    QTest::newRow("-3 up to -2") << -3 << -2;
    QTest::newRow("-1 up to 0") << -1 << 0;
    QTest::newRow("-5 up to -2") << -5 << -2;
    QTest::newRow("-7 down to -4") << -7 << -4;
    QTest::newRow("1 down to 0") << 1 << 0;
    QTest::newRow("even numbers halve exactly") << 1280 << 640;
    QTest::newRow("negative even") << -1280 << -640;
    QTest::newRow("zero") << 0 << 0;
    // 2147483647 / 2 is 1073741823.5, and its even neighbour 1073741824 is one above what
    // truncating division gives.
    QTest::newRow("largest int") << 2147483647 << 1073741824;
    QTest::newRow("smallest int") << (-2147483647 - 1) << -1073741824;
}

void TestWindowPlacement::halfToEven()
{
    QFETCH(int, x);
    QFETCH(int, half);
    QCOMPARE(HalfToEven(x), half);
}

void TestWindowPlacement::placementPosition_data()
{
    QTest::addColumn<Placement>("place");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("position");

    // Worked numbers for these rows: 1920 - 640 = 1280 for right and 1080 - 480 = 600 for bottom,
    // and the centre halves these exactly to 640 and 300.
    const QSize fullHd(1920, 1080);
    const QSize vga(640, 480);
    QTest::newRow("1920x1080, 640x480, left top")
        << Placement::LeftTop << fullHd << vga << QPoint(0, 0);
    QTest::newRow("1920x1080, 640x480, left centre")
        << Placement::LeftCenter << fullHd << vga << QPoint(0, 300);
    QTest::newRow("1920x1080, 640x480, left bottom")
        << Placement::LeftBottom << fullHd << vga << QPoint(0, 600);
    QTest::newRow("1920x1080, 640x480, centre top")
        << Placement::CenterTop << fullHd << vga << QPoint(640, 0);
    QTest::newRow("1920x1080, 640x480, centre")
        << Placement::CenterCenter << fullHd << vga << QPoint(640, 300);
    QTest::newRow("1920x1080, 640x480, centre bottom")
        << Placement::CenterBottom << fullHd << vga << QPoint(640, 600);
    QTest::newRow("1920x1080, 640x480, right top")
        << Placement::RightTop << fullHd << vga << QPoint(1280, 0);
    QTest::newRow("1920x1080, 640x480, right centre")
        << Placement::RightCenter << fullHd << vga << QPoint(1280, 300);
    QTest::newRow("1920x1080, 640x480, right bottom")
        << Placement::RightBottom << fullHd << vga << QPoint(1280, 600);

    // 725 / 2 and 287 / 2 both go to the even neighbour.
    const QSize laptop(1366, 768);
    // 1366 - 641 = 725, which halves to 362; 768 - 481 = 287, and 143.5 goes up to the even 144.
    const QSize odd(641, 481);
    QTest::newRow("1366x768, 641x481, centre")
        << Placement::CenterCenter << laptop << odd << QPoint(362, 144);
    QTest::newRow("1366x768, 641x481, right bottom")
        << Placement::RightBottom << laptop << odd << QPoint(725, 287);
    QTest::newRow("1366x768, 641x481, left centre")
        << Placement::LeftCenter << laptop << odd << QPoint(0, 144);
    QTest::newRow("1366x768, 641x481, centre bottom")
        << Placement::CenterBottom << laptop << odd << QPoint(362, 287);

    // Nothing is clamped: a window wider and taller than the screen.
    const QSize tooBig(1923, 1083);
    // 1920 - 1923 = -3 is used as it stands, and the centre's -1.5 rounds to the even -2.
    QTest::newRow("3 pixels too big, right top")
        << Placement::RightTop << fullHd << tooBig << QPoint(-3, 0);
    QTest::newRow("3 pixels too big, centre top")
        << Placement::CenterTop << fullHd << tooBig << QPoint(-2, 0);
    QTest::newRow("3 pixels too big, right bottom")
        << Placement::RightBottom << fullHd << tooBig << QPoint(-3, -3);
    QTest::newRow("3 pixels too big, centre")
        << Placement::CenterCenter << fullHd << tooBig << QPoint(-2, -2);
    QTest::newRow("3 pixels too big, left top")
        << Placement::LeftTop << fullHd << tooBig << QPoint(0, 0);
}

void TestWindowPlacement::placementPosition()
{
    QFETCH(Placement, place);
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QFETCH(QPoint, position);
    QCOMPARE(PlacementPosition(place, screen, window), position);
}

// No QApplication is created, since both functions are plain calculations.
QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
