#pragma once

#include "extract/ResultParsers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace sarnivo {

// Everything an engine or a list site is, as data: the built-in rules and
// the entries of sources.json read into the same shape. Nothing here is
// code of one site; the Engine built from it reads every one the same way.

// How a search is asked for. Placeholders in `path` and `form`:
//   {k} the keyword, trimmed, UTF-8 percent-encoded (every byte but the
//       unreserved ones), so nothing typed can change the request's
//       structure;
//   {d} the source's domain (site sources);
//   {q} the keyword and " site:<domain>" after it (the keyword alone when
//       there is no domain), encoded as one value like {k};
//   {p} the page number, from 1.
struct RequestRule
{
    QByteArray method = QByteArrayLiteral("GET"); // "GET" or "POST"
    QString path;                                 // path and query on the base address
    QString form;                                 // the body of a POST, as a form
    // Pages after the first add this query parameter with the value
    // pageStart + (page - 1) * pageStep; empty: the path's {p} says it.
    QString pageKey;
    int pageStart = 1;
    int pageStep = 1;
    // Or the site's own "next" form: this XPath selects it on the page before
    // (its first node), and its fields go with its method to its action on
    // the same site. A page without it is the last.
    QString pageForm;

    friend bool operator==(const RequestRule&, const RequestRule&) = default;
};

// How a link's query parameter holds the destination address.
enum class TargetCoding {
    Plain,       // the value itself (percent-decoded)
    A1Base64Url, // "a1" then the address in base64url without padding
};

// The rows of a page as XPath over libxml2's HTML tree.
struct XPathRule
{
    QString group; // from the page: one node per result, in page order
    QString title; // from a group: its text is the row's title
    QString link;  // from a group: the row's address (an attribute or a text)
    QString size;  // from a group, optional
    QString date;  // from a group, optional
    // From a group, tried in turn: where the destination is written ...
    QStringList targets;
    // ... else this query parameter of the link, in that coding ...
    QString targetParameter;
    TargetCoding targetCoding = TargetCoding::Plain;
    // ... else the link itself, where the site links straight to the page.
    bool linkIsTarget = false;

    friend bool operator==(const XPathRule&, const XPathRule&) = default;
};

// Where a page's rows are: one of the two kinds of result rule.
struct ResultRule
{
    enum class Kind { XPath, Pattern };
    Kind kind = Kind::XPath;
    XPathRule xpath;     // kind XPath
    PatternRule pattern; // kind Pattern

    friend bool operator==(const ResultRule&, const ResultRule&) = default;
};

// Something a page is known by. It holds when any part given holds.
struct PageMarker
{
    QString xpath;      // true of the page (XPath's boolean())
    QString pattern;    // found in the page's UTF-8 text
    QStringList titles; // the page's title is exactly one of these

    bool isEmpty() const { return xpath.isEmpty() && pattern.isEmpty() && titles.isEmpty(); }
    friend bool operator==(const PageMarker&, const PageMarker&) = default;
};

// How the site shows that it took the program for a robot.
struct BlockRules
{
    QList<int> statuses; // an answer with one of these HTTP statuses
    PageMarker page;     // a page like this
    // The answer came from an address like this (after redirects) ...
    QStringList hosts;      // its host is one of these
    QStringList hostHolds;  // its host holds one of these (any letter case)
    QStringList pathHolds;  // its path holds one of these (any letter case)
    QStringList pathStarts; // its path starts with one of these (any letter case)
    // ... and the address asked for is not: a search that itself names the
    // check is no block.
    bool unlessAsked = false;

    friend bool operator==(const BlockRules&, const BlockRules&) = default;
};

// A page that is a failure the site explains, with the reason to give.
struct FailureRule
{
    PageMarker page;
    QString reason;

    friend bool operator==(const FailureRule&, const FailureRule&) = default;
};

struct EngineRules
{
    QString id;          // an engine's name in Config.ini; empty for a list site
    QString caption;     // the name the user reads
    QUrl baseAddress;    // scheme, host, optional port (a list site: and a path prefix)
    QList<QUrl> mirrors; // the same site elsewhere, tried in order when a load fails
    RequestRule request;
    ResultRule results;
    // The site's own page for a search that found nothing. A page with
    // neither rows nor this is not understood; without a marker, such a
    // page is an answer without rows.
    PageMarker noResults;
    BlockRules blocked;
    QList<FailureRule> failures; // read when the page gives no rows

    friend bool operator==(const EngineRules&, const EngineRules&) = default;
};

} // namespace sarnivo
