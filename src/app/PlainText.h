#pragma once

#include <QString>

namespace sarnivo {

// Text from outside (a page, a rule file, a server) shown in a tooltip as
// the characters it holds: Qt reads a tooltip that looks like HTML as HTML,
// so such text, and text with a line too long for the screen, comes back
// escaped in a paragraph that keeps its spaces and line breaks and may wrap
// a long line anywhere (at zero-width spaces put in for it). Other text
// comes back as it is. At most kToolTipLength characters are shown, then
// "…".
QString ToolTipText(const QString& text);
inline constexpr qsizetype kToolTipLength = 2000;

// Text from outside as the caption of a button or menu item: an ampersand
// shows as itself instead of marking a shortcut key.
QString CaptionText(const QString& text);

} // namespace sarnivo
