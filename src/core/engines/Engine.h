#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "engines/EngineRules.h"
#include "engines/HtmlDocument.h"
#include "engines/SearchRequest.h"
#include "extract/ResultParsers.h"
#include "extract/SearchResult.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace sarnivo {

// The most characters of a row's title, size and date: a page may write
// anything there, and a row shows one line of it.
inline constexpr qsizetype kMaxFieldChars = 1024;

// What an engine's (or a list site's) answer says.
struct EngineAnswer
{
    enum class Kind {
        Rows,          // a page the rules know: rows, or the site's own page of none
        Blocked,       // the site's check for a human
        NotUnderstood, // a page with neither rows nor the site's "no results" marker
        Failed,        // no page, or one the rules call a failure
    };
    Kind kind = Kind::Failed;
    // The rows, unless a sink took them as they were made.
    SearchResults rows;
    qsizetype rowCount = 0; // rows made, kept or handed to the sink
    // Blocked: the address asked for, which a browser opens to pass the
    // check (a form's fields belong in its query: see BrowserAddress).
    QUrl blockedAddress;
    // Why a page failed or was not understood; with rows, why they may be
    // fewer than the page holds (it was over its ParseBudget).
    QString reason;
};

// One search engine or list site, built from its rule data alone: every
// engine, the built-in ones included, is asked and read the same way.
// A value: copies share the rules, and nothing changes after construction,
// so any number of threads may use one.
class Engine
{
public:
    Engine() = default; // none: isNull()
    explicit Engine(EngineRules rules);

    bool isNull() const { return !m_rules; }
    const EngineRules& rules() const;
    QString id() const { return rules().id; }
    QString caption() const { return rules().caption; }
    QUrl baseAddress() const { return rules().baseAddress; }
    // The addresses it is tried at, in order: its own, then each mirror once.
    QList<QUrl> bases() const;

    // The request for `request`'s keyword (and its source's domain) at
    // `base` (the engine's own address when empty), page `page` (from 1).
    // A request with an empty url for a blank keyword, and for a page after
    // the first that the rules cannot ask for by its number (none given, or
    // only through the page before: see nextRequest()). The address is
    // composed as the rules say even for a keyword that cannot be sent as
    // composed: see refusal().
    PageRequest request(const SearchRequest& request, const QUrl& base = QUrl(),
                        int page = 1) const;
    // The request for page `page` (from 2) of the search whose page before
    // it, `before`, came from `base`: by its number (the page key or {p}),
    // or as the site's own "next" form on `before` says (pageForm). An empty
    // url when the rules give no way to more pages or `before` has no such
    // form (its last page).
    PageRequest nextRequest(const SearchRequest& request, const QUrl& base, int page,
                            const LoadedPage& before) const;
    // Why a keyword that is not blank cannot be sent: one whose search
    // address would hold it as a whole path segment "." or "..", which every
    // HTTP client resolves away, encoded or not (Qt decodes %2E and drops
    // such segments), asking another address instead. Empty when it can.
    // Whoever sends requests asks this first.
    QString refusal(const SearchRequest& request) const;

    // Reads an answer, in this order: the block rules (on any answer that
    // came, error statuses included), a load that failed, the rows; on a page
    // without rows the failure rules, then the "no results" marker. Links
    // resolve against the address the page came from (or its <base>). With
    // a sink, rows go to it as they are made instead of into the answer.
    // Reading stays within `budget`: a page over it gives the rows found
    // until then with the reason, or fails with it when there are none.
    // Titles, sizes and dates are cut at kMaxFieldChars.
    // Pure: the same page always gives the same answer.
    EngineAnswer read(const LoadedPage& page, const RowSink& sink = {},
                      const ParseBudget& budget = ParseBudget()) const;

    friend bool operator==(const Engine& a, const Engine& b);

private:
    std::shared_ptr<const EngineRules> m_rules;
};

// The destination a result link carries, as the rule reads it: the rule's
// query parameter of the link in its coding (Bing's u=a1<base64url>,
// DuckDuckGo's uddg=), else the link itself where the rule says the site
// links straight to the page. Empty unless that is an http or https address.
QString LinkTarget(const XPathRule& rule, const QUrl& link);

// What a browser opens to show the user the same search: a form sent with
// POST asked for as the address's query instead.
QUrl BrowserAddress(const PageRequest& request);

// What the user reads when a keyword would be a "." or ".." path segment.
QString DotKeywordRefusal();

// True when libxml2 compiles the expression.
bool IsValidXPath(const QString& xpath);

} // namespace sarnivo
