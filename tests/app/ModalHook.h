#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace sarnivo::test {

// Answers the next modal dialog or popup menu that opens while the code
// under test waits in it: `answer` runs once, from the dialog's own event
// loop, with the widget, and must close it. Lives on the test's stack for
// the duration of the call that opens the dialog. Given an object name, it
// waits for the dialog of that name and leaves others alone, so that hooks
// for two dialogs that follow each other can be set at once.
class ModalHook
{
public:
    enum class Kind { Dialog, Popup };

    ModalHook(Kind kind, std::function<void(QWidget*)> answer)
        : ModalHook(kind, QString(), std::move(answer))
    {}

    ModalHook(Kind kind, const QString& objectName, std::function<void(QWidget*)> answer)
        : m_kind(kind), m_name(objectName), m_answer(std::move(answer))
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
        if (!m_name.isEmpty() && widget->objectName() != m_name)
            return;
        m_timer.stop();
        m_answered = true;
        m_answer(widget);
    }

    Kind m_kind;
    QString m_name;
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace sarnivo::test
