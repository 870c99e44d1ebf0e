#pragma once

class QWidget;

namespace sarnivo {

// Puts a shown or not yet shown top-level window in or out of the band of
// windows that stay on top, without hiding, re-creating or activating it.
void SetStaysOnTop(QWidget* window, bool onTop);
bool StaysOnTop(const QWidget* window);

} // namespace sarnivo
