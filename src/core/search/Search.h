#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "engines/EngineSettings.h"
#include "extract/SearchResult.h"
#include "search/SearchRequest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace sarnivo {

class PageLoader;

// What a search that the engine's verification page stopped reports, in
// the window's status line and on the command line.
QString SearchBlockedMessage();

// True when a list source's page failed to load in a way its next mirror
// may not (no connection, time-out, TLS, an HTTP error status); false for a
// page that loaded, even one without rows.
bool ShouldTryNextMirror(const LoadedPage& page);

// "host" or "host:port" of an address, as the user wrote the site.
QString HostOf(const QUrl& address);

// One search at a time, from request to rows: start() sends the request
// through the loader and returns; exactly one of resultsReady, searchFailed
// or searchBlocked follows. A newer request replaces a pending one, which
// then reports nothing and asks no further engine.
//
// A site source is searched through the engines in their order, one request
// at a time: when an engine answers with its check for a human, or its page
// does not load, the same request goes to the next one, until an engine
// answers with a result page (rows or none) or every engine has been asked.
// Baidu goes the program's own way (SearchAddress, ParsePage, the loader's
// verification check); its configured base address takes the place of the
// scheme, host and port of that address. The magnet source asks its own
// site, never an engine. A list source asks its own address, then each
// mirror in turn while the loads fail (ShouldTryNextMirror); the first page
// that loads is read with the source's rule, rows or none.
//
// When no engine answered: if any was blocked, searchBlocked with the
// address of the first one blocked, since the user can pass that check in a
// browser and search again; if every load failed, searchFailed with the
// first failure's reason.
class Search : public QObject
{
    Q_OBJECT

public:
    explicit Search(PageLoader& loader, QObject* parent = nullptr);

    // The engines to ask, in order. Entries without an engine are dropped; a
    // list left empty means the default: every engine in the table's order at
    // its own address (what ReadEngineSettings gives without a settings file).
    // Takes effect with the next start().
    void setEngines(QList<ConfiguredEngine> engines);
    QList<ConfiguredEngine> engines() const { return m_engines; }

    // Starts the request and returns the id it now carries; a blank keyword
    // starts nothing and gives 0.
    quint64 start(SearchRequest request);
    // True from start() until the latest request has reported.
    bool isRunning() const { return m_running; }

signals:
    // The first address the request loads.
    void started(const sarnivo::SearchRequest& request, const QUrl& address);
    // A page answered and was parsed; elapsedSeconds is what the parse took.
    // `answeredBy` names who answered: the engine (SearchEngine::id) for a
    // site source, the address's host[:port] for a list source, empty for
    // the magnet source.
    void resultsReady(const sarnivo::SearchRequest& request, const sarnivo::SearchResults& results,
                      double elapsedSeconds, const QString& answeredBy);
    // No page answered and none was blocked: the first load's reason.
    void searchFailed(const sarnivo::SearchRequest& request, const QString& reason);
    // No page answered and an engine answered with its check for a human;
    // opening `address` (the first blocked engine's search) in a browser
    // lets the user pass it.
    void searchBlocked(const sarnivo::SearchRequest& request, const QUrl& address);

private:
    // One engine's turn at the current request.
    struct Step
    {
        const SearchEngine* engine = nullptr; // null: the magnet site or a list source's base
        PageRequest request;
    };

    QList<Step> stepsFor(const SearchRequest& request) const;
    void loadStep();
    void onPageLoaded(const LoadedPage& page);
    void nextStep();

    PageLoader& m_loader;
    QList<ConfiguredEngine> m_engines;
    SearchRequest m_current;
    QList<Step> m_steps; // what m_current asks, in turn
    qsizetype m_step = 0;
    QUrl m_firstBlocked;
    QString m_firstFailure;
    quint64 m_lastId = 0;
    bool m_running = false;
};

} // namespace sarnivo
