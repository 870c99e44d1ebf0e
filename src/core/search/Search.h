#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"
#include "extract/SearchResult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace sarnivo {

class EngineRest;
class PageLoader;

// What a search that an engine's check for a human stopped reports, in the
// window's status line and on the command line: `who` is the caption of the
// engine (or site) that blocked.
QString SearchBlockedMessage(const QString& who);

// "host" or "host:port" of an address, as the user wrote the site.
QString HostOf(const QUrl& address);

// One search at a time, from request to rows: start() sends the request
// through the loader and returns; exactly one of resultsReady, searchFailed
// or searchBlocked follows. A newer request replaces a pending one, which
// then reports nothing and asks no further engine.
//
// Every source is searched through Engines (engines/Engine.h), each asked
// for a request and handed its page, whatever it is:
// - A site source goes to the engines in their order, one request at a
//   time: when an engine answers with its check for a human, its page does
//   not load, or its page is not understood, the same request goes to the
//   next one, until an engine answers with a page it knows (rows or its own
//   page of none) or every engine has been asked. Engines at rest (see
//   EngineRest) are skipped; while every one rests, the one whose rest ends
//   first is asked. An engine that blocks starts or lengthens its rest; one
//   that answers ends it.
// - A list source asks its own address, then each mirror in turn while the
//   loads fail; the first page that loads is read with the source's rules.
//
// When no page answered: if any engine blocked, searchBlocked with the
// address of the first one blocked, since the user can pass that check in a
// browser and search again; else searchFailed with the first page that was
// not understood, or else the first failure's reason.
class Search : public QObject
{
    Q_OBJECT

public:
    explicit Search(PageLoader& loader, QObject* parent = nullptr);

    // The engines to ask, in order. Entries without an engine are dropped.
    // Takes effect with the next start().
    void setEngines(QList<ConfiguredEngine> engines);
    QList<ConfiguredEngine> engines() const { return m_engines; }

    // Where rests are kept and read; null (the default) keeps none.
    void setRest(EngineRest* rest) { m_rest = rest; }
    // The engine the user chose: asked whatever its rest. Empty: none.
    void setChosenEngine(const QString& id) { m_chosen = id; }

    // Starts the request and returns the id it now carries; a blank keyword,
    // or a site source with no engine to ask, starts nothing and gives 0.
    quint64 start(SearchRequest request);
    // True from start() until the latest request has reported.
    bool isRunning() const { return m_running; }

signals:
    // The first address the request loads.
    void started(const sarnivo::SearchRequest& request, const QUrl& address);
    // A page answered and was read; elapsedSeconds is what the reading took.
    // `answeredBy` names who answered: the engine's id for a site source,
    // the address's host[:port] for a list source.
    void resultsReady(const sarnivo::SearchRequest& request, const sarnivo::SearchResults& results,
                      double elapsedSeconds, const QString& answeredBy);
    // No page answered and none was blocked: why (the first page not
    // understood, else the first load's reason).
    void searchFailed(const sarnivo::SearchRequest& request, const QString& reason);
    // No page answered and an engine answered with its check for a human;
    // opening `address` (the first blocked engine's search) in a browser
    // lets the user pass it. `who` is that engine's caption.
    void searchBlocked(const sarnivo::SearchRequest& request, const QUrl& address,
                       const QString& who);
    // On the way: an engine's (or site's) page that its rules do not
    // understand, its markup changed perhaps. `who` is its caption.
    void pageNotUnderstood(const sarnivo::SearchRequest& request, const QString& who);

private:
    // One engine's turn at the current request.
    struct Step
    {
        Engine engine;
        PageRequest request;
    };

    QList<Step> stepsFor(const SearchRequest& request) const;
    void loadStep();
    void onPageLoaded(const LoadedPage& page);
    void nextStep();

    PageLoader& m_loader;
    QList<ConfiguredEngine> m_engines;
    EngineRest* m_rest = nullptr;
    QString m_chosen;
    SearchRequest m_current;
    QList<Step> m_steps; // what m_current asks, in turn
    qsizetype m_step = 0;
    QUrl m_firstBlocked;
    QString m_firstBlockedBy;
    QString m_firstNotUnderstood;
    QString m_firstFailure;
    quint64 m_lastId = 0;
    bool m_running = false;
};

} // namespace sarnivo
