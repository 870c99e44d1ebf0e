#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace sarnivo::test {

// Answers the next modal dialog or popup menu that opens while the code
// under test waits in it: `answer` runs once, from the dialog's own event
// loop, with the widget, and must close it. Lives on the test's stack for
// the duration of the call that opens the dialog.
class ModalHook
{
public:
    enum class Kind { Dialog, Popup };

    ModalHook(Kind kind, std::function<void(QWidget*)> answer)
        : m_kind(kind), m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // True once a dialog or popup has been answered.
    bool answered() const { return m_answered; }

private:
    void poll()
    {
        QWidget* widget = m_kind == Kind::Dialog ? QApplication::activeModalWidget()
                                                 : QApplication::activePopupWidget();
        if (!widget || !widget->isVisible())
            return;
        m_timer.stop();
        m_answered = true;
        m_answer(widget);
    }

    Kind m_kind;
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace sarnivo::test
