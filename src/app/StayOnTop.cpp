#include "StayOnTop.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace sarnivo {

void SetStaysOnTop(QWidget* window, bool onTop)
{
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // Only the widget's record of its flags: setWindowFlags() would hide the
    // window. The native window, once it exists, is told directly.
    window->overrideWindowFlags(flags);
    QWindow* native = window->windowHandle();
    if (!native)
        return; // it will be created with these flags
    if (native->isVisible()) {
        native->setFlag(Qt::WindowStaysOnTopHint, onTop);
        return;
    }
    // A window being shown: a native window that changes this flag before it
    // is mapped is re-created by Qt's X11 side, and winId() then names a
    // window that is gone. Tell it once it is up, what the widget then says.
    QMetaObject::invokeMethod(
        window,
        [guarded = QPointer<QWidget>(window)] {
            QWindow* shown = guarded ? guarded->windowHandle() : nullptr;
            if (shown && shown->isVisible())
                shown->setFlag(Qt::WindowStaysOnTopHint, StaysOnTop(guarded));
        },
        Qt::QueuedConnection);
}

bool StaysOnTop(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace sarnivo
