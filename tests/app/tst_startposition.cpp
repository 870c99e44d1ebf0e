/*
 * Table-driven checks of StartPosition, which places a window of a given size on a desktop
 * rectangle. The rows pin down how the halves are truncated, how the desktop's offset is applied
 * and how the window is held at the left or top edge.
 */
#include "StartPosition.h"

#include <QTest>

using namespace sarnivo;

class TestStartPosition : public QObject
{
    Q_OBJECT

private slots:
    void startPosition_data();
    void startPosition();
};

void TestStartPosition::startPosition_data()
{
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("even sizes") << QRect(0, 0, 1920, 1080) << QSize(640, 480) << QPoint(640, 300);
    // Each half is truncated on its own: 683 - 320 and 384 - 240.
    QTest::newRow("odd sizes halve separately")
        << QRect(0, 0, 1366, 768) << QSize(641, 481) << QPoint(363, 144);
    // Centre 682, 383 minus window halves 320, 240 gives 362, 143.
    QTest::newRow("odd desktop") << QRect(0, 0, 1365, 767) << QSize(640, 480) << QPoint(362, 143);
    QTest::newRow("two screens side by side")
        << QRect(0, 0, 3840, 1080) << QSize(640, 480) << QPoint(1600, 300);
    // Desktop half 1600, window half 320 (641 truncated): x = -1280 + 1600 - 320 = 0, y = 512 -
    // 240 = 272.
    QTest::newRow("desktop left of the primary screen")
        << QRect(-1280, 0, 3200, 1024) << QSize(641, 481) << QPoint(-1280 + 1600 - 320, 512 - 240);
    QTest::newRow("window wider than desktop stays at its left edge")
        << QRect(0, 0, 800, 600) << QSize(1000, 400) << QPoint(0, 100);
    // x = -100 + 400 - 200 = 100; centring y would give -350, above the top, so y is held at -200.
    QTest::newRow("window taller than a desktop that starts above zero")
        << QRect(-100, -200, 800, 600) << QSize(400, 900) << QPoint(100, -200);
}

void TestStartPosition::startPosition()
{
    QFETCH(QRect, desktop);
    QFETCH(QSize, window);
    QFETCH(QPoint, position);
    QCOMPARE(StartPosition(desktop, window), position);
}

QTEST_APPLESS_MAIN(TestStartPosition)
#include "tst_startposition.moc"
