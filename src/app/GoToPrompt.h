#pragma once

#include <QString>

class QWidget;

namespace sarnivo {

// Asks for the number of the row to go to, in a prompt centred on the
// window's screen that names the range 1 to `lastRow` and offers "1". Gives
// the text typed, or "1" when the prompt was cancelled.
QString AskGoToRowText(QWidget* window, int lastRow);

} // namespace sarnivo
