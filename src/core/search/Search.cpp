#include "Search.h"

#include "search/EngineRest.h"
#include "search/PageLoader.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

double secondsSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

QString HostOf(const QUrl& address)
{
    const int port = address.port();
    return port < 0 ? address.host() : address.host() + u':' + QString::number(port);
}

QString SearchBlockedMessage(const QString& who)
{
    return who + u"安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开"_s;
}

Search::Search(PageLoader& loader, QObject* parent) : QObject(parent), m_loader(loader)
{
    connect(&m_loader, &PageLoader::finished, this, &Search::onPageLoaded);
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
        for (const QUrl& base : site.bases()) {
            const PageRequest page = site.request(request, base, request.page);
            if (!page.url.isEmpty())
                steps.append({site, page});
        }
        return steps;
    }

    // Engines at rest wait their turn, unless the user chose one; while all
    // rest, the one back first is asked.
    const ConfiguredEngine* backFirst = nullptr;
    QDateTime backFirstAt;
    for (const ConfiguredEngine& entry : m_engines) {
        const PageRequest page = entry.engine.request(request, entry.baseAddress, request.page);
        if (page.url.isEmpty())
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
        steps.append({entry.engine, page});
    }
    if (steps.isEmpty() && backFirst)
        steps.append({backFirst->engine,
                      backFirst->engine.request(request, backFirst->baseAddress, request.page)});
    return steps;
}

quint64 Search::start(SearchRequest request)
{
    QList<Step> steps = stepsFor(request);
    if (steps.isEmpty())
        return 0;
    request.id = ++m_lastId;
    m_current = request;
    m_steps = std::move(steps);
    m_step = 0;
    m_firstBlocked.clear();
    m_firstBlockedBy.clear();
    m_firstNotUnderstood.clear();
    m_firstFailure.clear();
    m_running = true;
    // A load still pending is given up here and reports nothing.
    loadStep();
    emit started(m_current, m_steps.first().request.url);
    return request.id;
}

void Search::loadStep()
{
    m_loader.load(m_steps.at(m_step).request);
}

void Search::onPageLoaded(const LoadedPage& page)
{
    // The loader gives up an older load for a newer one; a page of anything
    // else it was asked to load is none of this search's business.
    if (!m_running || page.requestedUrl != m_steps.at(m_step).request.url)
        return;
    const Step step = m_steps.at(m_step);
    const SearchRequest request = m_current;
    const bool engine = request.source.kind == SourceKind::SiteSearch;
    QElapsedTimer clock;
    clock.start();
    EngineAnswer answer = step.engine.read(page);

    switch (answer.kind) {
    case EngineAnswer::Kind::Rows:
        if (engine && m_rest)
            m_rest->answered(step.engine.id());
        m_running = false;
        emit resultsReady(request, answer.rows, secondsSince(clock),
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
            m_firstFailure = answer.reason.isEmpty() && page.httpStatus != 0
                                 ? u"HTTP "_s + QString::number(page.httpStatus)
                                 : answer.reason;
        // An answer too large to keep comes through the same proxy or line
        // for every engine; asking the next would only grow the program
        // again by as much. A list site's page that loaded and failed by its
        // rules: its mirrors would say the same.
        if (page.overLimit || (!engine && page.loaded() && page.httpStatus < 400))
            m_step = m_steps.size() - 1;
        break;
    }
    nextStep();
}

void Search::nextStep()
{
    if (++m_step < m_steps.size()) {
        loadStep();
        return;
    }
    m_running = false;
    const SearchRequest request = m_current;
    if (!m_firstBlocked.isEmpty())
        emit searchBlocked(request, m_firstBlocked, m_firstBlockedBy);
    else
        emit searchFailed(request,
                          m_firstNotUnderstood.isEmpty() ? m_firstFailure : m_firstNotUnderstood);
}

} // namespace sarnivo
