#pragma once

#include "extract/SearchResult.h"
#include "search/LoadedPage.h"
#include "search/SearchRequest.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace sarnivo {

class PageLoader;

// What a search that the engine's verification page stopped reports, in
// the window's status line and on the command line.
QString SearchBlockedMessage();

// One search at a time, from request to rows: start() sends the request's
// address through the loader and returns; the loaded page is parsed by the
// request's own source kind and exactly one of resultsReady, searchFailed or
// searchBlocked follows. A newer request replaces a pending one, which then
// reports nothing.
class Search : public QObject
{
    Q_OBJECT

public:
    explicit Search(PageLoader& loader, QObject* parent = nullptr);

    // Starts the request and returns the id it now carries; a blank keyword
    // starts nothing and gives 0.
    quint64 start(SearchRequest request);
    // True from start() until the latest request has reported.
    bool isRunning() const { return m_running; }

signals:
    void started(const sarnivo::SearchRequest& request, const QUrl& address);
    // The page loaded and was parsed; elapsedSeconds is what the parse took.
    void resultsReady(const sarnivo::SearchRequest& request, const sarnivo::SearchResults& results,
                      double elapsedSeconds);
    // The page did not load; it gives no rows.
    void searchFailed(const sarnivo::SearchRequest& request, const QString& reason);
    // The engine answered with its check for a human; opening `address` in
    // a browser lets the user pass it.
    void searchBlocked(const sarnivo::SearchRequest& request, const QUrl& address);

private:
    void onPageLoaded(const LoadedPage& page);

    PageLoader& m_loader;
    SearchRequest m_current;
    QUrl m_address; // what m_current loads
    quint64 m_lastId = 0;
    bool m_running = false;
};

} // namespace sarnivo
