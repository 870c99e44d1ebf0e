#include "StartupWarmUp.h"

#include "sources/SourcesFile.h"

#include <QThread>

#include <fontconfig/fontconfig.h>

namespace sarnivo {

namespace {

void warmUp() noexcept
{
    // Loads the process's font configuration once; Qt's font database finds
    // it loaded.
    FcInit();
    try {
        // Kept for the process once read; the window's own call finds it.
        BuiltInRules();
    } catch (...) {
        // The window reads them again and reports what is wrong.
    }
}

} // namespace

StartupWarmUp::StartupWarmUp(std::function<void()> andThen)
{
    // Qt takes the first thread that asks for its thread data as the main
    // thread. The warm-up reads a resource through Qt, so this thread asks
    // first: otherwise the application object could find itself on a thread
    // that is not the main one, and its events would never come.
    QThread::currentThread();
    m_thread = std::thread([andThen = std::move(andThen)] {
        warmUp();
        if (andThen)
            andThen();
    });
}

StartupWarmUp::~StartupWarmUp()
{
    finish();
}

void StartupWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace sarnivo
