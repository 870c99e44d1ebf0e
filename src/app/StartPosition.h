#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace sarnivo {

// Where the window goes when it is first shown: centred on the desktop (the
// rectangle spanning every screen), each half truncated on its own, and
// never left of or above the desktop's top-left corner. `outerSize` is the
// window's size with its frame.
QPoint StartPosition(const QRect& desktop, const QSize& outerSize);

} // namespace sarnivo
