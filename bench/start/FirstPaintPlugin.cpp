// Tells when a program's first window has appeared, the same way for any Qt
// program: loaded as a generic plugin (QT_PLUGIN_PATH naming the folder that
// holds generic/, QT_QPA_GENERIC_PLUGINS=sarnivofirstpaint) it watches every
// event through the application and writes, to the file named by
// SARNIVO_FIRST_PAINT_FILE, one line of CLOCK_MONOTONIC times in nanoseconds
// and, at the end, the processor time spent and the memory:
//   plugin=… created=… shown=… exposed=… painted=… cpu_us=… rss_kib=… hwm_kib=…
// plugin   the application object loads its plugins (libraries are loaded,
//          the platform is up, the program's main() is inside QApplication)
// created  the first window's native window exists (show() has begun)
// shown    the first window gets its show event (polished and laid out)
// exposed  the display says the first window is visible
// painted  the window has handled that first exposure: every widget painted
//          and the picture handed to the display. This is when it appears.
// cpu_us   user and system time of all the program's threads until then: less
//          moved by other programs on a busy machine than the wall clock
// The program then ends at once (_exit), unless SARNIVO_FIRST_PAINT_STAY is
// set, so that many starts can be timed in a row.
#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QGenericPlugin>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// VmRSS and VmHWM from /proc/self/status, in KiB.
void readMemory(long& rssKib, long& hwmKib)
{
    rssKib = hwmKib = -1;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            rssKib = std::atol(line + 6);
        else if (std::strncmp(line, "VmHWM:", 6) == 0)
            hwmKib = std::atol(line + 6);
    }
    std::fclose(status);
}

long long cpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec
           + usage.ru_stime.tv_usec;
}

bool isFirstWindow(QObject* object)
{
    auto* window = qobject_cast<QWindow*>(object);
    return window && !window->parent() && window->type() != Qt::ToolTip
           && window->type() != Qt::Popup;
}

class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(long long loadedNs) : m_pluginNs(loadedNs) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done)
            return false;
        switch (event->type()) {
        case QEvent::PlatformSurface:
            if (!m_createdNs && isFirstWindow(watched)
                && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                       == QPlatformSurfaceEvent::SurfaceCreated)
                m_createdNs = monotonicNs();
            break;
        case QEvent::Show:
            if (!m_shownNs && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                m_shownNs = monotonicNs();
            break;
        case QEvent::Expose:
            if (isFirstWindow(watched) && static_cast<QWindow*>(watched)->isExposed()) {
                m_done = true;
                m_exposedNs = monotonicNs();
                // The window paints while it handles this event: let it do so
                // now, then note the time, so that the paint is included.
                static_cast<QObject*>(watched)->event(event);
                report();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void report()
    {
        const long long paintedNs = monotonicNs();
        const long long cpuUs = cpuMicroseconds();
        long rssKib = 0;
        long hwmKib = 0;
        readMemory(rssKib, hwmKib);
        if (const char* path = std::getenv("SARNIVO_FIRST_PAINT_FILE")) {
            if (FILE* out = std::fopen(path, "a")) {
                std::fprintf(out,
                             "plugin=%lld created=%lld shown=%lld exposed=%lld painted=%lld "
                             "cpu_us=%lld rss_kib=%ld hwm_kib=%ld\n",
                             m_pluginNs, m_createdNs, m_shownNs, m_exposedNs, paintedNs, cpuUs,
                             rssKib, hwmKib);
                std::fclose(out);
            }
        }
        if (!std::getenv("SARNIVO_FIRST_PAINT_STAY"))
            _exit(0);
    }

    long long m_pluginNs = 0;
    long long m_createdNs = 0;
    long long m_shownNs = 0;
    long long m_exposedNs = 0;
    bool m_done = false;
};

class FirstPaintPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "first_paint.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        const long long loadedNs = monotonicNs();
        auto* watch = new FirstPaintWatch(loadedNs);
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

} // namespace

#include "FirstPaintPlugin.moc"
