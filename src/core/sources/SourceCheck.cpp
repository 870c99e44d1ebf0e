#include "sources/SourceCheck.h"

#include "search/PageLoader.h"
#include "search/Search.h"
#include "search/SearchRequest.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace sarnivo {

QString SourceCheckOutcomeWord(SourceCheckOutcome outcome)
{
    switch (outcome) {
    case SourceCheckOutcome::Ok:
        return QStringLiteral("ok");
    case SourceCheckOutcome::Empty:
        return QStringLiteral("empty");
    case SourceCheckOutcome::Blocked:
        return QStringLiteral("blocked");
    case SourceCheckOutcome::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

SourceCheck::SourceCheck(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network)
{}

SourceCheck::~SourceCheck()
{
    stop();
}

void SourceCheck::start(const QList<SearchSource>& sources, const QString& keyword,
                        const QList<ConfiguredEngine>& engines)
{
    stop();
    m_engines = engines;
    m_engines.removeIf([](const ConfiguredEngine& entry) { return entry.engine == nullptr; });
    if (m_engines.isEmpty())
        m_engines = DefaultEngines();
    m_keyword = keyword;
    m_pending = sources;
    m_running = true;
    // Reported later, as every check is, even when there is nothing to do.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            launchMore();
    });
}

void SourceCheck::stop()
{
    ++m_generation;
    for (const Running& check : std::as_const(m_checks)) {
        if (check.owner)
            check.owner->deleteLater();
    }
    m_checks.clear();
    m_pending.clear();
    m_running = false;
}

QStringList SourceCheck::hostsOf(const SearchSource& source) const
{
    QStringList hosts;
    switch (source.kind) {
    case SourceKind::SiteSearch:
        for (const ConfiguredEngine& entry : m_engines) {
            const QUrl base =
                entry.baseAddress.isEmpty() ? entry.engine->baseAddress : entry.baseAddress;
            hosts.append(HostOf(base));
        }
        break;
    case SourceKind::MagnetSearch:
        hosts.append(MagnetSiteHost());
        break;
    case SourceKind::ListSearch:
        for (const QUrl& base : ListSourceBases(source.list))
            hosts.append(HostOf(base));
        break;
    }
    hosts.removeDuplicates();
    return hosts;
}

void SourceCheck::launchMore()
{
    QStringList busy;
    for (const Running& check : std::as_const(m_checks))
        busy += check.hosts;
    // In order, but a source whose hosts are free need not wait for one
    // ahead of it whose hosts are busy.
    for (qsizetype i = 0; i < m_pending.size() && m_checks.size() < kMaxHostsAtOnce;) {
        const QStringList hosts = hostsOf(m_pending.at(i));
        const bool free = std::none_of(hosts.begin(), hosts.end(), [&busy](const QString& host) {
            return busy.contains(host);
        });
        if (!free) {
            ++i;
            continue;
        }
        busy += hosts;
        launch(m_pending.takeAt(i), hosts);
    }
    if (m_checks.isEmpty() && m_pending.isEmpty() && m_running) {
        m_running = false;
        emit finished();
    }
}

void SourceCheck::launch(const SearchSource& source, const QStringList& hosts)
{
    // One loader and one search per source being checked, as a search of
    // it alone would go.
    auto* owner = new QObject(this);
    auto* loader = new PageLoader(m_network, owner);
    auto* search = new Search(*loader, owner);
    search->setEngines(m_engines);
    m_checks.append(Running{owner, hosts});

    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QString name = source.caption;
    const auto result = [name, clock](SourceCheckOutcome outcome, const QString& answeredBy,
                                      int rows, const QString& reason) {
        return SourceCheckResult{name, answeredBy, outcome, rows, clock->elapsed(), reason};
    };
    connect(search, &Search::resultsReady, this,
            [this, owner, result](const SearchRequest&, const SearchResults& rows, double,
                                  const QString& answeredBy) {
                report(owner,
                       result(rows.isEmpty() ? SourceCheckOutcome::Empty : SourceCheckOutcome::Ok,
                              answeredBy, int(rows.size()), QString()));
            });
    connect(search, &Search::searchBlocked, this,
            [this, owner, result](const SearchRequest&, const QUrl& address) {
                report(owner, result(SourceCheckOutcome::Blocked, HostOf(address), 0,
                                     address.toString(QUrl::FullyEncoded)));
            });
    connect(search, &Search::searchFailed, this,
            [this, owner, result](const SearchRequest&, const QString& reason) {
                report(owner, result(SourceCheckOutcome::Failed, QString(), 0, reason));
            });
    if (search->start(SearchRequest{source, m_keyword}) == 0) {
        const SourceCheckResult nothing =
            result(SourceCheckOutcome::Failed, QString(), 0,
                   QStringLiteral("无法组成搜索地址（关键词为空？）"));
        const quint64 generation = m_generation;
        QTimer::singleShot(0, owner, [this, owner, nothing, generation] {
            if (generation == m_generation)
                report(owner, nothing);
        });
    }
}

void SourceCheck::report(QObject* owner, const SourceCheckResult& result)
{
    const qsizetype index = std::find_if(m_checks.cbegin(), m_checks.cend(),
                                         [owner](const Running& r) { return r.owner == owner; })
                            - m_checks.cbegin();
    if (index >= m_checks.size())
        return;
    m_checks.removeAt(index);
    // Its signal is still being delivered.
    owner->deleteLater();
    const quint64 generation = m_generation;
    emit sourceChecked(result);
    // A receiver may have stopped or restarted the check.
    if (generation == m_generation)
        launchMore();
}

} // namespace sarnivo
