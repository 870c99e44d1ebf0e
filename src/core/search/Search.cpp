#include "Search.h"

#include "search/EngineRest.h"
#include "search/PageLoader.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

double secondsSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// Reads at once, far more than anyone starts by hand: a read waits for a
// thread only past this many.
int maxReadingThreads()
{
    return std::max(64, 4 * QThread::idealThreadCount());
}

// The threads pages are read on, shared by every search. A read still
// running when the program ends is waited for before the program's statics
// (the pattern store among them) go away.
QThreadPool& readingThreads()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(u"page reading"_s);
        made->setMaxThreadCount(maxReadingThreads());
        qAddPostRoutine([] { readingThreads().waitForDone(); });
        return made;
    }();
    return *pool;
}

} // namespace

// A read finishes on its worker thread and hands its result to the search
// through this, which the search's destructor closes: the result is then
// dropped there. `wanted` names the read whose result the search awaits,
// so that a read given up does not carry its rows across threads.
struct Search::Mailbox
{
    QMutex mutex;
    Search* search = nullptr;
    QAtomicInteger<quint64> wanted = 0;
};

QString HostOf(const QUrl& address)
{
    const int port = address.port();
    return port < 0 ? address.host() : address.host() + u':' + QString::number(port);
}

QString SearchBlockedMessage(const QString& who)
{
    return who + u"安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开"_s;
}

QString SearchTimedOutMessage()
{
    return u"搜索超时"_s;
}

Search::Search(PageLoader& loader, QObject* parent)
    : QObject(parent), m_loader(loader), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->search = this;
    connect(&m_loader, &PageLoader::finished, this, &Search::onPageLoaded);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &Search::onDeadline);
    // A pause between pages is a promise to the site: never shorter.
    m_pacingTimer.setSingleShot(true);
    m_pacingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pacingTimer, &QTimer::timeout, this, [this] {
        if (m_running && m_phase == Phase::Pacing)
            loadOrWait();
    });
    // Made before any read, on the owner's thread.
    readingThreads();
}

Search::~Search()
{
    const QMutexLocker locker(&m_mailbox->mutex);
    m_mailbox->search = nullptr;
}

void Search::setEngines(QList<ConfiguredEngine> engines)
{
    engines.removeIf([](const ConfiguredEngine& entry) { return entry.engine.isNull(); });
    m_engines = engines;
}

QList<Search::Step> Search::stepsFor(const SearchRequest& request) const
{
    QList<Step> steps;
    if (request.source.kind == SourceKind::ListSearch) {
        const Engine site(request.source.list);
        if (!site.refusal(request).isEmpty())
            return steps;
        for (const QUrl& base : site.bases()) {
            const PageRequest page = site.request(request, base, request.page);
            if (!page.url.isEmpty())
                steps.append({site, base, page});
        }
        return steps;
    }

    // Engines at rest wait their turn, unless the user chose one; while all
    // rest, the one back first is asked.
    const ConfiguredEngine* backFirst = nullptr;
    QDateTime backFirstAt;
    for (const ConfiguredEngine& entry : m_engines) {
        const PageRequest page = entry.engine.request(request, entry.baseAddress, request.page);
        if (page.url.isEmpty() || !entry.engine.refusal(request).isEmpty())
            continue;
        const QDateTime until = m_rest && entry.engine.id() != m_chosen
                                    ? m_rest->restsUntil(entry.engine.id())
                                    : QDateTime();
        if (until.isValid()) {
            if (!backFirst || until < backFirstAt) {
                backFirst = &entry;
                backFirstAt = until;
            }
            continue;
        }
        steps.append({entry.engine, entry.baseAddress, page});
    }
    if (steps.isEmpty() && backFirst)
        steps.append({backFirst->engine, backFirst->baseAddress,
                      backFirst->engine.request(request, backFirst->baseAddress, request.page)});
    return steps;
}

// Why no engine of the search can send the keyword; empty when it is blank
// or there is no engine at all.
QString Search::refusalFor(const SearchRequest& request) const
{
    if (request.source.kind == SourceKind::ListSearch)
        return Engine(request.source.list).refusal(request);
    for (const ConfiguredEngine& entry : m_engines) {
        const QString refusal = entry.engine.refusal(request);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

// Gives up whatever the latest request still waits for: a page to load, a
// read, the pause before a further page. Nothing of it reports.
void Search::dropPending()
{
    if (m_phase == Phase::Loading)
        m_loader.stop();
    m_pacingTimer.stop();
    m_deadlineTimer.stop();
    ++m_readTicket;
    m_mailbox->wanted.storeRelaxed(0);
    m_phase = Phase::Idle;
}

void Search::begin(const SearchRequest& request)
{
    dropPending();
    m_current = request;
    m_step = 0;
    m_firstBlocked.clear();
    m_firstBlockedBy.clear();
    m_firstNotUnderstood.clear();
    m_firstFailure.clear();
    m_running = true;
    m_deadlineTimer.start(m_deadline);
}

quint64 Search::start(SearchRequest request)
{
    request.page = 1;
    QList<Step> steps = stepsFor(request);
    QString refusal;
    if (steps.isEmpty()) {
        refusal = refusalFor(request);
        if (refusal.isEmpty())
            return 0;
    }
    request.id = ++m_lastId;
    // The paging of the search before ends here.
    m_nextPage = Step{};
    m_listed.clear();
    begin(request);
    m_steps = std::move(steps);
    if (!refusal.isEmpty()) {
        // Said as any failure is: after start() has returned.
        emit started(m_current, QUrl());
        const quint64 id = request.id;
        QTimer::singleShot(0, this, [this, id, refusal] {
            if (m_running && m_current.id == id && m_steps.isEmpty()) {
                finish();
                emit searchFailed(m_current, refusal);
            }
        });
        return request.id;
    }
    // A load still pending is given up here and reports nothing.
    loadStep();
    emit started(m_current, m_steps.first().request.url);
    return request.id;
}

bool Search::canAskMore() const
{
    return !m_running && !m_nextPage.request.url.isEmpty();
}

quint64 Search::more()
{
    if (!canAskMore())
        return 0;
    SearchRequest request = m_pagedRequest;
    request.page = m_pagedRequest.page + 1;
    request.id = ++m_lastId;
    begin(request);
    m_steps = {m_nextPage};
    loadOrWait();
    emit started(m_current, m_nextPage.request.url);
    return request.id;
}

// The engine is asked no sooner than a pause after its last answer.
void Search::loadOrWait()
{
    const qint64 waitMs = m_sinceLastAnswer.isValid()
                              ? qint64(m_pageInterval.count()) - m_sinceLastAnswer.elapsed()
                              : 0;
    if (waitMs <= 0) {
        loadStep();
        return;
    }
    m_phase = Phase::Pacing;
    m_pacingTimer.start(int(std::min<qint64>(waitMs, std::numeric_limits<int>::max())));
}

void Search::loadStep()
{
    m_phase = Phase::Loading;
    m_loader.load(m_steps.at(m_step).request);
}

void Search::onPageLoaded(const LoadedPage& page)
{
    // The loader gives up an older load for a newer one; a page of anything
    // else it was asked to load is none of this search's business.
    if (!m_running || m_phase != Phase::Loading
        || page.requestedUrl != m_steps.at(m_step).request.url)
        return;
    m_sinceLastAnswer.start();
    readPage(page);
}

void Search::readPage(const LoadedPage& page)
{
    m_phase = Phase::Reading;
    m_lastLoad = page;
    m_lastLoad.body.clear();
    const quint64 ticket = ++m_readTicket;
    m_mailbox->wanted.storeRelaxed(ticket);

    const Step step = m_steps.at(m_step);
    const SearchRequest request = m_current;
    const Reader reader = m_reader;
    const std::shared_ptr<Mailbox> mailbox = m_mailbox;
    readingThreads().start([ticket, step, request, reader, mailbox, page] {
        // Given up before it began: nothing to do.
        if (mailbox->wanted.loadRelaxed() != ticket)
            return;
        QElapsedTimer clock;
        clock.start();
        const EngineAnswer answer = reader ? reader(step.engine, page) : step.engine.read(page);
        const double seconds = secondsSince(clock);
        if (mailbox->wanted.loadRelaxed() != ticket)
            return;
        // How the page after it is asked, read here too where the page
        // itself says (the site's next form).
        PageRequest next;
        if (answer.kind == EngineAnswer::Kind::Rows && answer.rowCount > 0)
            next = step.engine.nextRequest(request, step.base, request.page + 1, page);

        const QMutexLocker locker(&mailbox->mutex);
        Search* search = mailbox->search;
        if (!search)
            return;
        // Delivered on the search's thread, and dropped there if the search
        // is deleted before.
        QMetaObject::invokeMethod(
            search,
            [search, ticket, answer, seconds, next] {
                search->onPageRead(ticket, answer, seconds, next);
            },
            Qt::QueuedConnection);
    });
}

QString Search::failureOf(const EngineAnswer& answer) const
{
    return answer.reason.isEmpty() && m_lastLoad.httpStatus != 0
               ? u"HTTP "_s + QString::number(m_lastLoad.httpStatus)
               : answer.reason;
}

void Search::onPageRead(quint64 ticket, const EngineAnswer& answer, double seconds,
                        const PageRequest& next)
{
    if (!m_running || m_phase != Phase::Reading || ticket != m_readTicket)
        return;
    m_phase = Phase::Idle;
    if (m_current.page > 1) {
        onFurtherPageRead(answer, seconds, next);
        return;
    }
    const Step step = m_steps.at(m_step);
    const SearchRequest request = m_current;
    const bool engine = request.source.kind == SourceKind::SiteSearch;

    switch (answer.kind) {
    case EngineAnswer::Kind::Rows:
        if (engine && m_rest)
            m_rest->answered(step.engine.id());
        finish();
        m_pagedRequest = request;
        m_nextPage = Step{step.engine, step.base, next};
        AddListedRows(m_listed, answer.rows);
        emit resultsReady(request, answer.rows, seconds,
                          engine ? step.engine.id() : HostOf(step.request.url));
        return;
    case EngineAnswer::Kind::Blocked:
        if (engine && m_rest)
            m_rest->blocked(step.engine.id());
        if (m_firstBlocked.isEmpty()) {
            m_firstBlocked = BrowserAddress(step.request);
            m_firstBlockedBy = engine ? step.engine.caption() : request.source.caption;
        }
        break;
    case EngineAnswer::Kind::NotUnderstood:
        if (m_firstNotUnderstood.isEmpty())
            m_firstNotUnderstood = answer.reason;
        emit pageNotUnderstood(request, engine ? step.engine.caption() : request.source.caption);
        // A receiver may have started a newer search.
        if (!m_running || request.id != m_current.id)
            return;
        // A list site's page loaded: its mirrors would say the same.
        if (!engine)
            m_step = m_steps.size() - 1;
        break;
    case EngineAnswer::Kind::Failed:
        if (m_firstFailure.isEmpty())
            m_firstFailure = failureOf(answer);
        // An answer too large to keep comes through the same proxy or line
        // for every engine; asking the next would only grow the program
        // again by as much. A list site's page that loaded and failed by its
        // rules: its mirrors would say the same.
        if (m_lastLoad.overLimit || (!engine && m_lastLoad.loaded() && m_lastLoad.httpStatus < 400))
            m_step = m_steps.size() - 1;
        break;
    }
    nextStep();
}

void Search::onFurtherPageRead(const EngineAnswer& answer, double seconds, const PageRequest& next)
{
    const Step step = m_steps.at(m_step);
    const SearchRequest request = m_current;
    const bool engine = request.source.kind == SourceKind::SiteSearch;
    const QString who = engine ? step.engine.caption() : request.source.caption;
    finish();
    switch (answer.kind) {
    case EngineAnswer::Kind::Rows: {
        if (engine && m_rest)
            m_rest->answered(step.engine.id());
        const SearchResults rows = DropListedRows(answer.rows, m_listed);
        m_pagedRequest = request;
        if (rows.isEmpty()) {
            m_nextPage = Step{};
            emit noMoreResults(request);
            return;
        }
        m_nextPage.request = next;
        emit resultsReady(request, rows, seconds,
                          engine ? step.engine.id() : HostOf(step.request.url));
        return;
    }
    case EngineAnswer::Kind::Blocked:
        if (engine && m_rest)
            m_rest->blocked(step.engine.id());
        m_nextPage = Step{};
        emit searchBlocked(request, BrowserAddress(step.request), who);
        return;
    case EngineAnswer::Kind::NotUnderstood:
        m_nextPage = Step{};
        emit pageNotUnderstood(request, who);
        if (request.id == m_current.id && !m_running)
            emit searchFailed(request, answer.reason);
        return;
    case EngineAnswer::Kind::Failed:
        // The same page may load when asked again.
        emit searchFailed(request, failureOf(answer));
        return;
    }
}

void Search::nextStep()
{
    if (++m_step < m_steps.size()) {
        loadStep();
        return;
    }
    reportChainEnd(m_firstNotUnderstood.isEmpty() ? m_firstFailure : m_firstNotUnderstood);
}

void Search::finish()
{
    dropPending();
    m_running = false;
}

void Search::reportChainEnd(const QString& failureReason)
{
    finish();
    const SearchRequest request = m_current;
    if (!m_firstBlocked.isEmpty())
        emit searchBlocked(request, m_firstBlocked, m_firstBlockedBy);
    else
        emit searchFailed(request, failureReason);
}

void Search::onDeadline()
{
    if (!m_running)
        return;
    // A further page that ran out of time may be asked for again.
    if (m_current.page > 1) {
        finish();
        emit searchFailed(m_current, SearchTimedOutMessage());
        return;
    }
    // An engine that blocked on the way still says how to get past it.
    reportChainEnd(SearchTimedOutMessage());
}

} // namespace sarnivo
