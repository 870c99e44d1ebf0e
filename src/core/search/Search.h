#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"
#include "extract/SearchResult.h"
#include "search/NewRows.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace sarnivo {

class EngineRest;
class PageLoader;

// What a search that an engine's check for a human stopped reports, in the
// window's status line and on the command line: `who` is the caption of the
// engine (or site) that blocked.
QString SearchBlockedMessage(const QString& who);

// Why a search that ran out of time failed.
QString SearchTimedOutMessage();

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
//
// One search has a deadline (deadline(), from start()): when it passes
// before a page answered, the load or parse in progress is given up and the
// search ends as above, but with SearchTimedOutMessage() as the failure's
// reason. The loader's own time limits apply to each load besides.
//
// Pages are read on a worker thread, so that the thread that owns the
// search (the window's) stays free while a large page is parsed; the
// reports still come as signals on the owner's thread, and engine rests and
// the turn to the next engine are decided there. Each read gets a thread at
// once (the threads are shared by every search and grow past the machine's
// cores rather than queue a read), so that a long read of a search given up
// never delays a newer one's: the old read runs to its end (the engine's
// parse budget bounds it) and its result is dropped.
//
// More results: once a search has reported its rows (canAskMore()), more()
// asks the engine (or the list site's address) that answered for its next
// page, and only that one: no other engine, no mirror. Its report is one of
// - resultsReady for the request of that page (request.page: 2, 3, ...)
//   with only the rows new to the search: rows whose link or destination
//   is already listed (see DropListedRows) are left out, so a list shows
//   them by appending, numbered on from its last row;
// - noMoreResults, when the page brought no new row (a page of none, or
//   the same rows again): the paging has ended, canAskMore() is false;
// - searchBlocked (the engine rests, the paging ends), or searchFailed (a
//   page not understood ends the paging; a load that failed or ran out of
//   time leaves it open, and the next more() asks for the same page again).
// A page the rules cannot reach (the site's next form missing from the page
// before, say) ends the paging quietly: canAskMore() is false after that
// page's resultsReady. Pages to one engine go at least pageInterval() after
// the page before it answered; more() waits that long before it loads. A
// newer start() ends the paging of the older search: a further page still
// pending reports nothing.
class Search : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{45'000};
    static constexpr std::chrono::milliseconds kDefaultPageInterval{1'000};

    // How a page is read; Engine::read unless a test says otherwise. Called
    // on a worker thread.
    using Reader = std::function<EngineAnswer(const Engine&, const LoadedPage&)>;

    explicit Search(PageLoader& loader, QObject* parent = nullptr);
    ~Search() override;

    // The engines to ask, in order. Entries without an engine are dropped.
    // Takes effect with the next start().
    void setEngines(QList<ConfiguredEngine> engines);
    QList<ConfiguredEngine> engines() const { return m_engines; }

    // Where rests are kept and read; null (the default) keeps none.
    void setRest(EngineRest* rest) { m_rest = rest; }
    // The engine the user chose: asked whatever its rest. Empty: none.
    void setChosenEngine(const QString& id) { m_chosen = id; }

    // The time one search (or one further page) may take, from start() (or
    // more()) to its report. Takes effect with the next start() or more().
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds deadline() const { return m_deadline; }
    // The least time between the answer of a page and the request for the
    // next page of the same search.
    void setPageInterval(std::chrono::milliseconds interval) { m_pageInterval = interval; }
    std::chrono::milliseconds pageInterval() const { return m_pageInterval; }
    // How pages are read (tests make reading slow with it); empty:
    // Engine::read.
    void setReader(Reader reader) { m_reader = std::move(reader); }

    // Starts the search for `request`'s first page and returns the id it now
    // carries; a blank keyword, or a site source with no engine to ask,
    // starts nothing and gives 0. A keyword that no engine of the search can
    // send (Engine::refusal) starts a search that fails at once with that
    // reason, after started (with an empty address).
    quint64 start(SearchRequest request);
    // Asks for the next page of the latest search (see the class comment)
    // and returns the id of that page's request, which carries the search's
    // source and keyword and the page's number; 0 when canAskMore() is
    // false, and nothing is asked then.
    quint64 more();
    // True when the latest search reported its rows, its paging has not
    // ended and nothing is pending: more() would ask for a page.
    bool canAskMore() const;
    // True from start() (or more()) until the latest request has reported.
    bool isRunning() const { return m_running; }

signals:
    // The first address the request loads (empty for a keyword refused).
    void started(const sarnivo::SearchRequest& request, const QUrl& address);
    // A page answered and was read; elapsedSeconds is what the reading took.
    // `answeredBy` names who answered: the engine's id for a site source,
    // the address's host[:port] for a list source. For a further page
    // (request.page > 1) only the rows new to the search.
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
    // A further page brought no row that is not listed already: the search
    // has no more results (the report of that page's request).
    void noMoreResults(const sarnivo::SearchRequest& request);

private:
    // One engine's turn at the current request.
    struct Step
    {
        Engine engine;
        QUrl base; // where the engine (or the list site) is asked
        PageRequest request;
    };
    // Where the reads' results find the search, as long as it lives.
    struct Mailbox;
    enum class Phase { Idle, Pacing, Loading, Reading };

    QList<Step> stepsFor(const SearchRequest& request) const;
    QString refusalFor(const SearchRequest& request) const;
    void begin(const SearchRequest& request);
    void loadOrWait();
    void loadStep();
    void onPageLoaded(const LoadedPage& page);
    void readPage(const LoadedPage& page);
    void onPageRead(quint64 ticket, const EngineAnswer& answer, double seconds,
                    const PageRequest& next);
    void onFurtherPageRead(const EngineAnswer& answer, double seconds, const PageRequest& next);
    void nextStep();
    void finish();
    void dropPending();
    void onDeadline();
    void reportChainEnd(const QString& failureReason);
    QString failureOf(const EngineAnswer& answer) const;

    PageLoader& m_loader;
    QList<ConfiguredEngine> m_engines;
    EngineRest* m_rest = nullptr;
    QString m_chosen;
    Reader m_reader;
    std::chrono::milliseconds m_deadline = kDefaultDeadline;
    std::chrono::milliseconds m_pageInterval = kDefaultPageInterval;

    SearchRequest m_current;
    QList<Step> m_steps; // what m_current asks, in turn
    qsizetype m_step = 0;
    QUrl m_firstBlocked;
    QString m_firstBlockedBy;
    QString m_firstNotUnderstood;
    QString m_firstFailure;
    LoadedPage m_lastLoad; // of the read in progress: its status and limits
    quint64 m_lastId = 0;
    bool m_running = false;
    Phase m_phase = Phase::Idle;
    QTimer m_deadlineTimer;
    QTimer m_pacingTimer;
    QElapsedTimer m_sinceLastAnswer; // since the latest page loaded

    std::shared_ptr<Mailbox> m_mailbox;
    quint64 m_readTicket = 0; // of the read whose result is awaited

    // The paging of the latest search that reported rows.
    SearchRequest m_pagedRequest; // its request, with the last page reported
    Step m_nextPage;              // how its next page is asked; an empty url: no more
    ListedRows m_listed;          // what its pages listed so far
};

} // namespace sarnivo
