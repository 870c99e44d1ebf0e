#include "SearchCycle.h"

#include "PageLoader.h"
#include "SourceCatalogue.h"
#include "results/ResultsTable.h"

#include <QScopeGuard>

namespace sarnivo {

SearchCycle::SearchCycle(PageLoader& loader, ResultsTable& table, const SearchInputs& inputs,
                         QObject* parent)
    : QObject(parent), m_loader(loader), m_table(table), m_inputs(inputs)
{
    connect(&m_loader, &PageLoader::DocumentComplete, this, &SearchCycle::ParseResults);
}

void SearchCycle::SetPendingEventsHook(PendingEventsHook hook)
{
    m_pendingEventsHook = std::move(hook);
}

void SearchCycle::StartSearch()
{
    if (IsMagnetCaption(m_inputs.SelectedCaption()))
        SearchMagnet();
    else
        SearchBySite();
}

void SearchCycle::SearchBySite()
{
    const QString keyword = SearchKeyword(m_inputs.KeywordText());
    if (keyword.isEmpty())
        return;
    request(SiteSearchAddress(keyword, SiteDomainOf(m_inputs.SelectedCaption())));
}

void SearchCycle::SearchMagnet()
{
    const QString keyword = SearchKeyword(m_inputs.KeywordText());
    if (keyword.isEmpty())
        return;
    request(MagnetSearchAddress(keyword));
}

void SearchCycle::request(const QString& addressText)
{
    // A load still pending is given up here and will notify nothing, so
    // its page can never reach the table.
    m_blockedAddress.clear();
    m_loader.Navigate(addressText);
    emit SearchStarted(PageLoader::RequestUrl(addressText).toString(QUrl::FullyEncoded));
}

void SearchCycle::ParseResults()
{
    // Take the page now: by the time a running parse ends, the loader may
    // be busy with another one.
    m_nextPage = {m_loader.BodyText(), m_loader.FailureReason(), m_inputs.SelectedCaption(),
                  m_loader.VerificationPage(), m_loader.RequestedUrl()};
    m_hasNextPage = true;
    if (m_parsing)
        return; // the running parse takes it up when it ends

    m_parsing = true;
    const auto done = qScopeGuard([this] { m_parsing = false; });
    while (m_hasNextPage) {
        const LoadedPage page = std::move(m_nextPage);
        m_hasNextPage = false;
        parse(page);
        // Rows of a page that a newer request has already replaced are no
        // result to announce; that request's own page follows.
        if (!m_hasNextPage && !m_loader.Busy()) {
            m_blockedAddress = page.verification ? page.address : QUrl();
            emit SearchFinished(page.verification ? SearchBlockedMessage() : page.failureReason);
        }
    }
}

void SearchCycle::parse(const LoadedPage& page)
{
    // The check page holds no results; no rows of an earlier search may
    // stand beside the word that this one was stopped.
    if (page.verification) {
        m_table.ResetResults();
        m_table.ShowFoundCount(0);
        m_titlesAppended = 0;
        return;
    }
    // Both passes read this one copy, whatever the loader does meanwhile.
    const BodyTextReader readBody = [&page] { return page.body; };
    m_titlesAppended = IsMagnetCaption(page.caption)
                           ? ParseMagnetResults(m_table, readBody, m_pendingEventsHook)
                           : ParseSitePage(m_table, readBody, m_pendingEventsHook);
}

} // namespace sarnivo
