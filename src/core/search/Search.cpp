#include "Search.h"

#include "search/PageLoader.h"
#include "search/ParsePage.h"

#include <QElapsedTimer>

namespace sarnivo {

QString SearchBlockedMessage()
{
    return QStringLiteral("百度安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开");
}

Search::Search(PageLoader& loader, QObject* parent) : QObject(parent), m_loader(loader)
{
    connect(&m_loader, &PageLoader::finished, this, &Search::onPageLoaded);
}

quint64 Search::start(SearchRequest request)
{
    const QUrl address = SearchAddress(request);
    if (address.isEmpty())
        return 0;
    request.id = ++m_lastId;
    m_current = request;
    m_address = address;
    m_running = true;
    // A load still pending is given up here and reports nothing.
    m_loader.load(address);
    emit started(m_current, address);
    return request.id;
}

void Search::onPageLoaded(const LoadedPage& page)
{
    // The loader gives up an older load for a newer one; a page of anything
    // else it was asked to load is none of this search's business.
    if (!m_running || page.requestedUrl != m_address)
        return;
    m_running = false;
    const SearchRequest request = m_current;
    if (page.verificationPage) {
        emit searchBlocked(request, page.requestedUrl);
        return;
    }
    // An error status, a body cut short: whatever markup came, no rows.
    if (!page.loaded()) {
        emit searchFailed(request, page.failureReason);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const SearchResults results = ParsePage(request.source.kind, page);
    emit resultsReady(request, results, double(clock.nsecsElapsed()) / 1e9);
}

} // namespace sarnivo
