#include "SearchCommand.h"

#include "ShareCheck.h"

#include "settings/ConfigFile.h"

#include "search/EngineRest.h"
#include "search/PageLoader.h"
#include "search/Search.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTextStream>

#include <algorithm>

namespace sarnivo {

QStringList ShareStates(const SearchResults& rows)
{
    QStringList links;
    for (const SearchResult& row : rows) {
        if (!row.link.isEmpty())
            links.append(row.openAddress());
    }
    QStringList states(rows.size());
    if (links.isEmpty())
        return states;
    const QHash<QString, ShareVerdict> verdicts = CheckShareLinks(links, ConfiguredShareServices());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).link.isEmpty())
            continue;
        const auto verdict = verdicts.constFind(rows.at(i).openAddress());
        const ShareState state = verdict == verdicts.cend() ? ShareState::Unknown : verdict->state;
        states[i] = state == ShareState::Unsupported ? QString() : ShareStateWord(state);
    }
    return states;
}

QList<ConfiguredEngine> EnginesToTry(const QList<Engine>& engines, const QString& engineId)
{
    const QList<ConfiguredEngine> configured = ReadEngineSettings(ConfigFilePath(), engines);
    if (engineId.isEmpty())
        return configured;
    const Engine engine = FindEngine(engines, engineId);
    if (engine.isNull())
        return {};
    for (const ConfiguredEngine& entry : configured) {
        if (entry.engine.id() == engine.id())
            return {entry};
    }
    return {ConfiguredEngine{engine, engine.baseAddress()}};
}

int RunSearch(const SearchSource& source, const QString& keywordText, RowFormat format,
              QTextStream& out, QTextStream& errors, const QList<Engine>& engines, bool checkLinks,
              const QString& engineId, int pages)
{
    QNetworkAccessManager network;
    PageLoader loader(&network);
    Search search(loader);
    EngineRest rest;
    search.setEngines(EnginesToTry(engines, engineId));
    search.setRest(&rest);
    search.setChosenEngine(engineId);

    // The loader always ends its load (its time limits and the search's
    // deadline see to that), and each request reports exactly once.
    QEventLoop loop;
    SearchResults results;
    double elapsedSeconds = -1;
    QString failureReason;
    QUrl blockedAddress;
    QString blockedBy;
    QString answeredBy;
    // A later page's trouble ends the paging; the first page's is the search's.
    const auto laterPage = [&](const SearchRequest& request, const QString& note) {
        if (request.page <= 1)
            return false;
        errors << "sarnivo-cli: page " << request.page << ": " << note << '\n';
        errors.flush();
        loop.quit();
        return true;
    };
    QObject::connect(&search, &Search::resultsReady, &loop,
                     [&](const SearchRequest& request, const SearchResults& rows, double seconds,
                         const QString& engine) {
                         results += rows;
                         elapsedSeconds = std::max(elapsedSeconds, 0.0) + seconds;
                         answeredBy = engine;
                         if (request.page >= pages || search.more() == 0)
                             loop.quit();
                     });
    QObject::connect(&search, &Search::noMoreResults, &loop, &QEventLoop::quit);
    QObject::connect(&search, &Search::searchFailed, &loop,
                     [&](const SearchRequest& request, const QString& reason) {
                         if (laterPage(request, reason))
                             return;
                         failureReason = reason;
                         loop.quit();
                     });
    QObject::connect(&search, &Search::searchBlocked, &loop,
                     [&](const SearchRequest& request, const QUrl& address, const QString& who) {
                         if (laterPage(request, SearchBlockedMessage(who) + u' '
                                                    + address.toString(QUrl::FullyEncoded)))
                             return;
                         blockedAddress = address;
                         blockedBy = who;
                         loop.quit();
                     });
    // Said as it happens: a markup change shows the day it comes.
    QObject::connect(&search, &Search::pageNotUnderstood, &loop,
                     [&](const SearchRequest&, const QString& who) {
                         errors << "sarnivo-cli: " << who
                                << ": the page was not understood (its markup may have changed)\n";
                         errors.flush();
                     });
    if (search.start(SearchRequest{source, keywordText}) == 0)
        return 2;
    loop.exec();

    PrintOptions options;
    options.format = format;
    options.elapsedSeconds = elapsedSeconds;
    options.shares = checkLinks;
    options.engine = answeredBy;
    const QStringList shares = checkLinks ? ShareStates(results) : QStringList();
    if (format == RowFormat::Json || !results.isEmpty())
        PrintRows(out, results, options, shares);
    // The rows first, then what went wrong, when both go to one terminal.
    out.flush();
    if (!blockedAddress.isEmpty()) {
        errors << "sarnivo-cli: " << SearchBlockedMessage(blockedBy) << '\n'
               << "sarnivo-cli: " << blockedAddress.toString(QUrl::FullyEncoded) << '\n';
        return kSearchBlockedStatus;
    }
    if (!failureReason.isEmpty()) {
        errors << "sarnivo-cli: " << failureReason << '\n';
        return kSearchFailedStatus;
    }
    return 0;
}

} // namespace sarnivo
