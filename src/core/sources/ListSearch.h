#pragma once

#include "engines/ListSource.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

namespace sarnivo {

class PageLoader;
struct LoadedPage;

// What a search of a list source brought back.
struct ListSearchResult
{
    QUrl address;         // the page the rows were read from; empty when every base failed
    QList<ListRow> rows;  // may be empty for a page that loaded
    QStringList failures; // "<address>：<reason>" for each base that failed, in order

    bool loaded() const { return !address.isEmpty(); }
};

// Searches a list source: its search page at its url, and at each mirror in
// turn while the loads fail; the first page that loads is read, with or
// without rows.
class ListSearch : public QObject
{
    Q_OBJECT

public:
    explicit ListSearch(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~ListSearch() override;

    // Starts a search; one still going is given up and reports nothing.
    // finished() follows once, later, also for a blank keyword (no rows, no
    // address).
    void start(const ListRule& rule, const QString& keyword, int page = 1);

    // Per base address, as PageLoader::SetTimeouts.
    void setTimeouts(int idleMs, int totalMs);

signals:
    void finished(const sarnivo::ListSearchResult& result);

private:
    void tryNext();
    void onLoaded(const LoadedPage& page);

    PageLoader* m_loader;
    ListRule m_rule;
    QString m_keyword;
    int m_page = 1;
    QList<QUrl> m_bases;
    qsizetype m_next = 0;
    ListSearchResult m_result;
    quint64 m_generation = 0;
    bool m_loading = false;
};

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::ListSearchResult)
