/*
 * Checks a list of search sources, running several at once but never two whose hosts overlap, and
 * reports a SourceCheckResult for each and then finished. Each launched source gets its own owner
 * QObject holding a PageLoader, a Search and a budget timer; the first outcome signal or timeout
 * to reach report removes that owner from m_checks, and report then calls launchMore to fill the
 * freed place. m_generation, bumped by stop, lets queued callbacks of an earlier run see they are
 * stale.
 */
#include "sources/SourceCheck.h"

#include "search/PageLoader.h"
#include "search/Search.h"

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
    case SourceCheckOutcome::Unreadable:
        return QStringLiteral("unreadable");
    case SourceCheckOutcome::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString SourceCheckTimedOutReason(std::chrono::milliseconds budget)
{
    // The budget is shown in seconds with fractions, e.g. 2500 ms gives 2.5.
    return QStringLiteral("检查超时：%1 秒内没有结果").arg(double(budget.count()) / 1000.0);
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
    // Null engines are dropped once here, so hostsOf and each Search see only the others.
    m_engines.removeIf([](const ConfiguredEngine& entry) { return entry.engine.isNull(); });
    m_keyword = keyword;
    m_pending = sources;
    m_running = true;
    // Reported later, as every check is, even when there is nothing to do.
    const quint64 generation = m_generation;
    // The captured generation makes this queued launch a no-op if stop or another start comes
    // first.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            launchMore();
    });
}

void SourceCheck::stop()
{
    // Bumping the generation first voids every queued callback of this run; owners go by
    // deleteLater because stop can be reached from a receiver of sourceChecked while an owner's
    // signal is still being delivered.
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
    // A site search may go through any configured engine, so it takes every engine's host, the
    // engine's own base standing in when the entry gives none; a list source takes the hosts of
    // all its bases.
    if (source.kind == SourceKind::SiteSearch) {
        for (const ConfiguredEngine& entry : m_engines) {
            const QUrl base =
                entry.baseAddress.isEmpty() ? entry.engine.baseAddress() : entry.baseAddress;
            hosts.append(HostOf(base));
        }
    } else {
        for (const QUrl& base : Engine(source.list).bases())
            hosts.append(HostOf(base));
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
        // The hosts are marked busy at once, so a later source in this same pass cannot take one
        // of them.
        busy += hosts;
        launch(m_pending.takeAt(i), hosts);
    }
    // m_running makes finished fire once per start, even when launchMore runs again with nothing
    // left.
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
    search->setRest(m_rest);
    m_checks.append(Running{owner, hosts});

    // Shared, so each copy of the result lambda reads the same clock, started at launch.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QString name = source.caption;
    const auto result = [name, clock](SourceCheckOutcome outcome, const QString& answeredBy,
                                      int rows, const QString& reason) {
        return SourceCheckResult{name, answeredBy, outcome, rows, clock->elapsed(), reason};
    };
    // Pages not understood on the way, in case no one answers.
    auto unread = std::make_shared<QStringList>();
    connect(search, &Search::pageNotUnderstood, this,
            [unread](const SearchRequest&, const QString& who) { unread->append(who); });
    connect(search, &Search::resultsReady, this,
            [this, owner, result, unread](const SearchRequest&, const SearchResults& rows, double,
                                          const QString& answeredBy) {
                // The hosts that sent pages not understood ride along as the reason of an
                // otherwise successful result, joined with 、.
                const QString note = unread->isEmpty()
                                         ? QString()
                                         : unread->join(u"、") + QStringLiteral("：页面无法识别");
                report(owner,
                       result(rows.isEmpty() ? SourceCheckOutcome::Empty : SourceCheckOutcome::Ok,
                              answeredBy, int(rows.size()), note));
            });
    connect(search, &Search::searchBlocked, this,
            [this, owner, result](const SearchRequest&, const QUrl& address, const QString&) {
                report(owner, result(SourceCheckOutcome::Blocked, HostOf(address), 0,
                                     address.toString(QUrl::FullyEncoded)));
            });
    connect(search, &Search::searchFailed, this,
            [this, owner, result, unread](const SearchRequest&, const QString& reason) {
                // A failure after any page not understood counts as Unreadable and is credited to
                // the first host that sent one; otherwise it is plain Failed.
                report(owner,
                       unread->isEmpty()
                           ? result(SourceCheckOutcome::Failed, QString(), 0, reason)
                           : result(SourceCheckOutcome::Unreadable, unread->first(), 0, reason));
            });
    // The source's time runs from its first request; whatever its search
    // still waits for is given up with it.
    auto* budget = new QTimer(owner);
    budget->setSingleShot(true);
    const std::chrono::milliseconds allowed = m_budget;
    connect(budget, &QTimer::timeout, this, [this, owner, loader, result, allowed] {
        // At once, not when the owner goes: the next source may ask the same host.
        loader->stop();
        report(owner, result(SourceCheckOutcome::Failed, QString(), 0,
                             SourceCheckTimedOutReason(allowed)));
    });
    budget->start(m_budget);
    // A start that returns 0 made no request, so the failure is reported on a later turn of the
    // event loop, only while this run is current and the owner still exists, the single shot being
    // tied to the owner.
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
    // Only the first report for an owner counts: a later signal, such as a result after the budget
    // fired, finds no entry and is ignored.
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
