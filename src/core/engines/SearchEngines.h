#pragma once

#include "engines/HtmlDocument.h"
#include "extract/SearchResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace sarnivo {

// How a query parameter of a result's link holds the destination address.
enum class TargetCoding {
    Plain,       // the value itself (percent-decoded)
    A1Base64Url, // "a1" then the address in base64url without padding
};

// Where an engine's result page keeps its results, as XPath: data, not code,
// so that rules written by a user can take the same form.
struct ResultRules
{
    QString block;         // from the page: every result block, in page order
    QString headingLink;   // from a block: the link of its heading (the first one counts)
    QString linkAttribute; // of the heading link: its address
    // From a block, tried in turn: an attribute that holds the destination.
    QStringList targets;
    // Else this query parameter of the link, in that coding ...
    QString targetParameter;
    TargetCoding targetCoding = TargetCoding::Plain;
    // ... else the link itself, where the engine links straight to the page.
    bool linkIsTarget = false;
};

// How an engine's answer shows that it took the program for a robot.
struct BlockRules
{
    QStringList finalPathHolds; // the final address's path holds one of these
    QStringList finalHostHolds; // the final address's host holds one of these
    QString finalPathStart;     // the final address's path starts with this
    QString page;               // XPath, true of the page (boolean())
};

struct SearchEngine
{
    QString id;       // the name in Config.ini
    QString caption;  // the name the user reads
    QUrl baseAddress; // scheme, host and port, nothing more
    // Request, parse and block check are the program's own Baidu ones
    // (SearchAddress, ParsePage, LoadedPage::verificationPage); the fields
    // below mean nothing for it.
    bool builtInBaidu = false;
    QByteArray method; // "GET" or "POST"
    QString path;      // on the base address
    QString queryKey;  // the query parameter or form field of the keyword
    ResultRules results;
    BlockRules blocked;
};

// Every engine the program knows, in the default order of trying them.
const QList<SearchEngine>& SearchEngines();
// The engine of that id (exact, lower case), else null.
const SearchEngine* FindSearchEngine(QStringView id);

// A request to send to an engine, as a value the loader can act on.
struct EngineRequest
{
    QByteArray method; // "GET" or "POST"
    QUrl url;
    QByteArray body;        // the form, for POST
    QByteArray contentType; // of the body, for POST

    bool isValid() const { return url.isValid() && !url.isEmpty(); }
    friend bool operator==(const EngineRequest&, const EngineRequest&) = default;
};

// The request that asks `engine` at `baseAddress` (the engine's own when that
// is empty) for `keyword` on `domain`: the keyword, trimmed as SearchKeyword
// trims it, and " site:<domain>" after it, as one UTF-8 percent-encoded value.
// Invalid for a blank keyword and for the built-in Baidu row.
EngineRequest BuildEngineRequest(const SearchEngine& engine, const QString& keyword,
                                 const QString& domain, const QUrl& baseAddress = QUrl());

// One result of an engine's page is a row of the result list: the title is
// the heading link's text with white space runs made one space, the link the
// heading link made absolute, the target the destination the page gives for
// it (http or https), else empty.
using EngineResult = SearchResult;
using EngineResults = SearchResults;

// The results of an engine's page in page order. `pageUrl` is the address the
// page came from (for a saved page, the engine's base address); relative links
// resolve against it. Blocks without a heading link are not results.
EngineResults ParseEngineResults(const SearchEngine& engine, const HtmlDocument& page,
                                 const QUrl& pageUrl);

// True when the answer is the engine's check for a human rather than a result
// page, whatever its rows would be. `finalUrl` is where redirects ended (empty:
// the requested address). A 429 status counts for every engine: it is the same
// refusal, said plainly. Always false for the built-in Baidu row, whose check
// is the loader's (LoadedPage::verificationPage).
bool IsEngineBlocked(const SearchEngine& engine, const QUrl& requestedUrl, const QUrl& finalUrl,
                     int httpStatus, const HtmlDocument& page);
bool IsEngineBlocked(const SearchEngine& engine, const QUrl& requestedUrl, const QUrl& finalUrl,
                     int httpStatus, QByteArrayView body,
                     const QByteArray& contentType = QByteArray());

// What an engine's answer says: blocked, or its results (perhaps none).
struct EngineAnswer
{
    bool blocked = false;
    EngineResults results; // always empty when blocked

    friend bool operator==(const EngineAnswer&, const EngineAnswer&) = default;
};

// Reads an answer once: the block check first, so that a verification page is
// never taken for a page without results; then the results, links resolved
// against the final address. Not for the built-in Baidu row (no rows, never
// blocked): its answer is ParsePage's.
EngineAnswer ReadEngineAnswer(const SearchEngine& engine, const QUrl& requestedUrl,
                              const QUrl& finalUrl, int httpStatus, const QByteArray& contentType,
                              QByteArrayView body);

} // namespace sarnivo
