#include "StartPosition.h"

#include <algorithm>

namespace sarnivo {

QPoint StartPosition(const QRect& desktop, const QSize& outerSize)
{
    // Integer division truncates toward zero, halving each size separately:
    // 1366 wide and a 641 window give 683 - 320, not (1366 - 641) / 2.
    const int left = desktop.left() + desktop.width() / 2 - outerSize.width() / 2;
    const int top = desktop.top() + desktop.height() / 2 - outerSize.height() / 2;
    return QPoint(std::max(left, desktop.left()), std::max(top, desktop.top()));
}

} // namespace sarnivo
