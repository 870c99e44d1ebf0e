/*
 * Runs a modal text prompt for a row number, centred on the window's screen, and returns the typed
 * text, or "1" when cancelled.
 */
#include "GoToPrompt.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace sarnivo {

QString AskGoToRowText(QWidget* window, int lastRow)
{
    const QString defaultText = u"1"_s;
    QInputDialog prompt(window);
    prompt.setObjectName(u"goToRowPrompt"_s);
    prompt.setInputMode(QInputDialog::TextInput);
    prompt.setWindowTitle(u"前往第 n 条记录"_s);
    prompt.setLabelText(u"输入 1-%1 范围的数字："_s.arg(lastRow));
    prompt.setTextValue(defaultText);
    if (auto* line = prompt.findChild<QLineEdit*>())
        line->setMaxLength(255);
    // Sizes the prompt before centring it; otherwise the centring would use a stale width and
    // height. For example, a 300x120 prompt on a 1920x1080 screen lands at (810, 480).
    prompt.adjustSize();
    const QRect screenArea = window->screen()->geometry();
    prompt.move(screenArea.center() - QPoint(prompt.width() / 2, prompt.height() / 2));
    return prompt.exec() == QDialog::Accepted ? prompt.textValue() : defaultText;
}

} // namespace sarnivo
