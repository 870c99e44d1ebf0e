#pragma once

#include <functional>
#include <thread>

namespace sarnivo {

// Work of the window's start that needs neither the display nor a widget,
// done on a second thread while QApplication connects to the display, which
// is mostly waiting. Without it the window's first line edit reads the font
// configuration (dozens of XML files) and the first look at the sources
// parses the built-in rules, both on the way to the first paint.
//
// Make one before the application object and call finish() before the
// first widget. The thread that makes it stays Qt's main thread.
class StartupWarmUp
{
public:
    // andThen runs on the warm-up's thread after its work (tests hold the
    // thread there).
    explicit StartupWarmUp(std::function<void()> andThen = {});
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Waits for the thread. Nothing it did is needed for correctness: what it
    // did not finish, or what failed there, the window does itself.
    void finish();

private:
    std::thread m_thread;
};

} // namespace sarnivo
