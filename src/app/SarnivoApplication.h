#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

namespace sarnivo {

// The program's application object. An error that escapes an event handler
// is shown in a message box with a stop sign, and the program goes on with
// the next event.
class SarnivoApplication : public QApplication
{
    Q_OBJECT

public:
    SarnivoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The message box text for an error: its message, with a full stop added
// when the message does not already end in one.
QString TopLevelErrorText(const char* message);

// Shows `error` the way the top-level error handling does (a modal critical
// message box, object name "topLevelError") and returns when it is closed.
void ShowTopLevelError(const std::exception& error);

// Runs one event handler. Its errors are shown here, at the handler's edge,
// so that they never unwind through the toolkit's own frames; notify() only
// catches what slips past a handler that is not wrapped.
template <typename Handler>
void RunHandler(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowTopLevelError(error);
    }
}

} // namespace sarnivo
