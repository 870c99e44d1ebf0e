/*
 * Searches a list source by loading its search page from each base address in turn through one
 * PageLoader, stopping at the first load ShouldTryNextMirror does not reject and parsing that page
 * into rows. start resets all state and bumps a generation counter; onLoaded either records a
 * failure and moves to the next base, or ends the search with finished.
 */
#include "sources/ListSearch.h"

#include "search/LoadedPage.h"
#include "search/PageLoader.h"
#include "search/Search.h"

#include <QTimer>

namespace sarnivo {

ListSearch::ListSearch(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_loader(new PageLoader(network, this))
{
    connect(m_loader, &PageLoader::finished, this, &ListSearch::onLoaded);
}

ListSearch::~ListSearch() = default;

void ListSearch::start(const ListRule& rule, const QString& keyword, int page)
{
    ++m_generation;
    m_rule = rule;
    m_keyword = keyword;
    m_page = page;
    m_bases = ListSourceBases(rule);
    m_next = 0;
    m_result = ListSearchResult();
    // Whether any load is made is judged from the rule's baseUrl alone, not from the other bases.
    m_loading = !ListSourceAddress(rule, rule.baseUrl, keyword, page).isEmpty();
    if (!m_loading) {
        // Nothing to ask for; still reported later, as every search is. A
        // load still pending of an earlier search is ignored when it ends.
        const quint64 generation = m_generation;
        // The captured generation makes this queued report a no-op when another start has come
        // first.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                emit finished(m_result);
        });
        return;
    }
    tryNext();
}

void ListSearch::setTimeouts(int idleMs, int totalMs)
{
    m_loader->SetTimeouts(idleMs, totalMs);
}

void ListSearch::tryNext()
{
    // m_next is advanced before the load so onLoaded can tell whether another base remains.
    const QUrl base = m_bases.at(m_next++);
    m_loader->load(ListSourceAddress(m_rule, base, m_keyword, m_page));
}

void ListSearch::onLoaded(const LoadedPage& page)
{
    // A page that arrives when no search is waiting on a load is dropped.
    if (!m_loading)
        return;
    if (ShouldTryNextMirror(page)) {
        m_result.failures.append(page.requestedUrl.toString() + QStringLiteral("：")
                                 + page.failureReason);
        if (m_next < m_bases.size()) {
            tryNext();
            return;
        }
        m_loading = false;
        emit finished(m_result);
        return;
    }
    m_loading = false;
    m_result.address = page.finalUrl;
    m_result.rows = ParseListPage(m_rule, page.body, page.contentType, page.finalUrl);
    emit finished(m_result);
}

} // namespace sarnivo
