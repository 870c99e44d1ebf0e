#include "Search.h"

#include "search/PageLoader.h"
#include "search/ParsePage.h"

#include <QElapsedTimer>

namespace sarnivo {

namespace {

double secondsSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// What a browser opens to show the user the same search: a form sent with
// POST asked for as the address's query instead.
QUrl browserAddress(const PageRequest& request)
{
    if (request.method != "POST" || request.body.isEmpty())
        return request.url;
    QUrl url = request.url;
    url.setQuery(QString::fromLatin1(request.body), QUrl::StrictMode);
    return url;
}

} // namespace

bool ShouldTryNextMirror(const LoadedPage& page)
{
    return !page.loaded() || page.httpStatus >= 400;
}

QString HostOf(const QUrl& address)
{
    const int port = address.port();
    return port < 0 ? address.host() : address.host() + u':' + QString::number(port);
}

QString SearchBlockedMessage()
{
    return QStringLiteral("百度安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开");
}

Search::Search(PageLoader& loader, QObject* parent)
    : QObject(parent), m_loader(loader), m_engines(DefaultEngines())
{
    connect(&m_loader, &PageLoader::finished, this, &Search::onPageLoaded);
}

void Search::setEngines(QList<ConfiguredEngine> engines)
{
    engines.removeIf([](const ConfiguredEngine& entry) { return entry.engine == nullptr; });
    m_engines = engines.isEmpty() ? DefaultEngines() : engines;
}

QList<Search::Step> Search::stepsFor(const SearchRequest& request) const
{
    const QUrl builtIn = SearchAddress(request);
    if (builtIn.isEmpty())
        return {};
    if (request.source.kind == SourceKind::MagnetSearch)
        return {Step{nullptr, PageRequest{QByteArrayLiteral("GET"), builtIn, {}, {}}}};
    QList<Step> steps;
    if (request.source.kind == SourceKind::ListSearch) {
        for (const QUrl& base : ListSourceBases(request.source.list)) {
            const QUrl url = ListSourceAddress(request.source.list, base, request.keyword);
            if (!url.isEmpty())
                steps.append({nullptr, PageRequest{QByteArrayLiteral("GET"), url, {}, {}}});
        }
        return steps;
    }
    for (const ConfiguredEngine& entry : m_engines) {
        const SearchEngine& engine = *entry.engine;
        PageRequest page;
        if (engine.builtInBaidu) {
            page.url = builtIn;
            // Only a base of the user's moves it: the built-in address's own
            // scheme stays as it always was.
            if (!entry.baseAddress.isEmpty() && entry.baseAddress != engine.baseAddress) {
                page.url.setScheme(entry.baseAddress.scheme());
                page.url.setHost(entry.baseAddress.host());
                page.url.setPort(entry.baseAddress.port());
            }
        } else {
            const EngineRequest engineRequest = BuildEngineRequest(
                engine, request.keyword, request.source.domain, entry.baseAddress);
            if (!engineRequest.isValid())
                continue;
            page = {engineRequest.method, engineRequest.url, engineRequest.body,
                    engineRequest.contentType};
        }
        steps.append({&engine, page});
    }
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
    const Step& step = m_steps.at(m_step);
    const SearchRequest request = m_current;
    QElapsedTimer clock;
    clock.start();
    bool blocked = false;
    SearchResults results;
    if (request.source.kind == SourceKind::ListSearch) {
        if (ShouldTryNextMirror(page)) {
            if (m_firstFailure.isEmpty())
                m_firstFailure = page.failureReason.isEmpty()
                                     ? QStringLiteral("HTTP ") + QString::number(page.httpStatus)
                                     : page.failureReason;
            nextStep();
            return;
        }
        for (const ListRow& row :
             ParseListPage(request.source.list, page.body, page.contentType, page.finalUrl))
            results.append(SearchResult{row.title, row.link, QString(), row.size, row.date});
        m_running = false;
        emit resultsReady(request, results, secondsSince(clock), HostOf(step.request.url));
        return;
    }
    if (!step.engine || step.engine->builtInBaidu) {
        blocked = page.verificationPage;
        if (!blocked && page.loaded())
            results = ParsePage(request.source.kind, page);
    } else if (page.loaded()) {
        const EngineAnswer answer = ReadEngineAnswer(*step.engine, page.requestedUrl, page.finalUrl,
                                                     page.httpStatus, page.contentType, page.body);
        blocked = answer.blocked;
        results = answer.results;
    } else if (page.httpStatus != 0) {
        // A check for a human often comes with an error status (429, 403).
        blocked = IsEngineBlocked(*step.engine, page.requestedUrl, page.finalUrl, page.httpStatus,
                                  page.body, page.contentType);
    }

    if (blocked) {
        if (m_firstBlocked.isEmpty())
            m_firstBlocked = browserAddress(step.request);
    } else if (!page.loaded()) {
        // An error status, a body cut short: whatever markup came, no rows.
        if (m_firstFailure.isEmpty())
            m_firstFailure = page.failureReason;
        // An answer too large to keep comes through the same proxy or line
        // for every engine; asking the next would only grow the program
        // again by as much.
        if (page.overLimit)
            m_step = m_steps.size() - 1; // the chain ends below

    } else {
        m_running = false;
        emit resultsReady(request, results, secondsSince(clock),
                          step.engine ? step.engine->id : QString());
        return;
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
        emit searchBlocked(request, m_firstBlocked);
    else
        emit searchFailed(request, m_firstFailure);
}

} // namespace sarnivo
