#pragma once

#include <QPoint>
#include <QSize>

namespace sarnivo {

// The nine places of the "移动窗口" commands.
enum class Placement {
    LeftTop,
    LeftCenter,
    LeftBottom,
    CenterTop,
    CenterCenter,
    CenterBottom,
    RightTop,
    RightCenter,
    RightBottom,
};

// x / 2 rounded to the nearest integer, a half going to the even neighbour.
int HalfToEven(int x);

// Top-left corner for a window of outer size `window` on a primary screen of
// size `screen`. Nothing is clamped: a window larger than the screen gets a
// negative coordinate.
QPoint PlacementPosition(Placement place, QSize screen, QSize window);

} // namespace sarnivo
