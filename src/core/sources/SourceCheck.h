#pragma once

#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>

class QNetworkAccessManager;

namespace sarnivo {

class EngineRest;
class PageLoader;
class Search;

// How a source answered one search.
enum class SourceCheckOutcome {
    Ok,         // a page with rows
    Empty,      // a page that loaded without rows
    Blocked,    // every engine asked answered with its check for a human, or failed
    Unreadable, // a page came that its rules do not understand, and none answered
    Failed,     // no page loaded
};

// "ok", "empty", "blocked", "unreadable", "failed": what the user reads and
// scripts match.
QString SourceCheckOutcomeWord(SourceCheckOutcome outcome);

struct SourceCheckResult
{
    QString name;       // the source's caption
    QString answeredBy; // the engine id, the list site's host[:port], or the host that blocked
    SourceCheckOutcome outcome = SourceCheckOutcome::Failed;
    int rows = 0;
    qint64 elapsedMs = 0; // from the source's first request to its outcome
    // Why it failed, the address that was blocked, or the page that was not
    // understood (also when another engine answered after it); else empty.
    QString reason;
};

// Why the check of a source that ran out of its time failed.
QString SourceCheckTimedOutReason(std::chrono::milliseconds budget);

// Searches each source once with one keyword, the way a search of it goes
// (engines in order with fallback, mirrors in turn), to tell which sources
// still work. So that the check itself does not look like a robot to an
// engine, a host gets one request at a time and at most four hosts are
// asked at once: a source waits while any host it may ask is busy, so site
// sources, which all go through the engines, are checked one after another.
// Each source has a budget of time from its first request: when it runs
// out, the source's search is given up and the source is `failed` with
// SourceCheckTimedOutReason(), so that hanging engines cannot hold up the
// check of every source behind them for long.
class SourceCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxHostsAtOnce = 4;
    static constexpr std::chrono::milliseconds kDefaultBudget{30'000};

    explicit SourceCheck(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~SourceCheck() override;

    // Checks `sources` in order, as far as the limits allow; a check still
    // running is stopped first. sourceChecked follows for each source, then
    // finished, also for an empty list.
    void start(const QList<SearchSource>& sources, const QString& keyword,
               const QList<ConfiguredEngine>& engines);
    // Where engines rest (see EngineRest): a check skips resting engines and
    // rests those that block, as a search does. Null (the default): none.
    void setRest(EngineRest* rest) { m_rest = rest; }
    // The time each source may take; takes effect for sources launched after.
    void setBudget(std::chrono::milliseconds budget) { m_budget = budget; }
    std::chrono::milliseconds budget() const { return m_budget; }
    // Gives up what is pending and running; nothing more is reported.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void sourceChecked(const sarnivo::SourceCheckResult& result);
    void finished();

private:
    struct Running
    {
        QPointer<QObject> owner; // owns the loader and the search
        QStringList hosts;
    };

    QStringList hostsOf(const SearchSource& source) const;
    void launchMore();
    void launch(const SearchSource& source, const QStringList& hosts);
    void report(QObject* owner, const SourceCheckResult& result);

    QNetworkAccessManager* m_network;
    EngineRest* m_rest = nullptr;
    std::chrono::milliseconds m_budget = kDefaultBudget;
    QList<ConfiguredEngine> m_engines;
    QString m_keyword;
    QList<SearchSource> m_pending;
    QList<Running> m_checks;
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::SourceCheckResult)
