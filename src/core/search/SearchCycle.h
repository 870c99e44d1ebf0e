#pragma once

#include "extract/ResultParsers.h"
#include "search/Search.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace sarnivo {

class PageLoader;
class ResultsTable;

// What the cycle reads from whoever drives it (the window's keyword box and
// source group, or the command line), at the moment it needs it.
class SearchInputs
{
public:
    virtual ~SearchInputs() = default;
    virtual QString KeywordText() const = 0;
    virtual QString SelectedCaption() const = 0;
};


// Starts searches and parses the pages they load into the results table.
//
// Nothing waits: a search method sends its request and returns, and the
// loader's DocumentComplete drives ParseResults. A page that completes while
// a parse is running is parsed after it, so parses never nest and the table
// ends up holding the rows of the latest page.
class SearchCycle : public QObject
{
    Q_OBJECT

public:
    SearchCycle(PageLoader& loader, ResultsTable& table, const SearchInputs& inputs,
                QObject* parent = nullptr);

    // Called before each match a parse handles; the window lets its pending
    // events run there.
    void SetPendingEventsHook(PendingEventsHook hook);

    // The magnet search for the magnet source, the site search for any other.
    void StartSearch();
    // Each requests its address, unless the keyword is blank: then nothing
    // happens at all.
    void SearchBySite();
    void SearchMagnet();
    // Parses the page the loader completed last, by the kind of the source
    // selected now.
    void ParseResults();

    // True while a parse runs.
    bool Parsing() const { return m_parsing; }
    // How many titles the last parse appended to the table.
    int TitlesAppended() const { return m_titlesAppended; }
    // The address of the last finished search when the engine answered it
    // with its verification page: opened in a browser, it lets the user
    // pass the check. Empty otherwise, and from the next request on.
    QUrl BlockedAddress() const { return m_blockedAddress; }

signals:
    // A request went out for this URL.
    void SearchStarted(const QString& address);
    // The latest request's page has been parsed into the table; the reason
    // is empty when it loaded well, SearchBlockedMessage() when it was the
    // engine's verification page (BlockedAddress() then tells what to
    // open). A request given up for a newer one finishes nothing.
    void SearchFinished(const QString& failureReason);

private:
    struct LoadedPage
    {
        QString body;
        QString failureReason;
        QString caption;
        bool verification = false;
        QUrl address;
    };

    void request(const QString& addressText);
    void parse(const LoadedPage& page);

    PageLoader& m_loader;
    ResultsTable& m_table;
    const SearchInputs& m_inputs;
    PendingEventsHook m_pendingEventsHook;

    bool m_parsing = false;
    int m_titlesAppended = 0;
    QUrl m_blockedAddress;
    bool m_hasNextPage = false;
    LoadedPage m_nextPage;
};

} // namespace sarnivo
