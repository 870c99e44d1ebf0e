#include "WindowPlacement.h"

namespace sarnivo {

int HalfToEven(int x)
{
    // Halve rounding down (an arithmetic shift, also for negative numbers and
    // without negating the smallest int); an odd x lies halfway between
    // `down` and `down + 1`, and the even one of the two wins.
    const int down = x >> 1;
    const bool tie = (x & 1) != 0;
    return tie && (down & 1) != 0 ? down + 1 : down;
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
