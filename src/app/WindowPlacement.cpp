#include "WindowPlacement.h"

namespace sarnivo {

int HalfToEven(int x)
{
    // Floor division first, so negative odd numbers round the same way.
    const int down = x >= 0 ? x / 2 : -((-x + 1) / 2);
    const bool tie = (x % 2) != 0;
    return tie && (down % 2) != 0 ? down + 1 : down;
}

QPoint PlacementPosition(Placement place, QSize screen, QSize window)
{
    const int right = screen.width() - window.width();
    const int bottom = screen.height() - window.height();
    const int centreX = HalfToEven(right);
    const int centreY = HalfToEven(bottom);
    switch (place) {
    case Placement::LeftTop:
        return {0, 0};
    case Placement::LeftCenter:
        return {0, centreY};
    case Placement::LeftBottom:
        return {0, bottom};
    case Placement::CenterTop:
        return {centreX, 0};
    case Placement::CenterCenter:
        return {centreX, centreY};
    case Placement::CenterBottom:
        return {centreX, bottom};
    case Placement::RightTop:
        return {right, 0};
    case Placement::RightCenter:
        return {right, centreY};
    case Placement::RightBottom:
        return {right, bottom};
    }
    return {0, 0};
}

} // namespace sarnivo
