#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>

namespace sarnivo {

// How to search a site that lists results on its own pages (a magnet site,
// say): where its search page is and where the rows are on it. The shape of
// the rule files that users of magnet search tools share.
struct ListRule
{
    QUrl baseUrl;         // scheme, host, optional port (and path prefix)
    QList<QUrl> mirrors;  // the same site elsewhere, tried in order after baseUrl
    QString pathTemplate; // path and query, {k} for the keyword, {p} for the page

    QString groupXPath; // one node per result
    QString titleXPath; // from the group node
    QString linkXPath;  // from the group node: an attribute or a text
    QString sizeXPath;  // optional
    QString dateXPath;  // optional

    friend bool operator==(const ListRule&, const ListRule&) = default;
};

// One row of a list page.
struct ListRow
{
    QString title; // white space runs made one space, trimmed
    QString link;  // absolute: http, https or magnet
    QString size;  // as the page writes it, empty when the rule has none
    QString date;

    friend bool operator==(const ListRow&, const ListRow&) = default;
};

// The addresses a list source is tried at, in order: its own, then its
// mirrors, each once.
QList<QUrl> ListSourceBases(const ListRule& rule);

// The search page of `keyword` (trimmed first) at `baseUrl`: the rule's
// template with {k} replaced by the keyword percent-encoded as one path
// segment (before the template's '?') or one query value (after it), and {p}
// by the page number. Empty when the keyword is blank.
QUrl ListSourceAddress(const ListRule& rule, const QUrl& baseUrl, const QString& keyword,
                       int page = 1);

// The rows of a list page. `contentType` is the header as sent (its charset
// decides the decoding), `pageUrl` where the page came from (relative
// addresses resolve against it, or against the page's <base>). Groups without
// a title or an address, or with an address of a scheme other than http,
// https and magnet, give no row. An address that is only an info hash is
// taken for the magnet link of that hash.
QList<ListRow> ParseListPage(const ListRule& rule, QByteArrayView pageBytes,
                             const QByteArray& contentType, const QUrl& pageUrl);

// True when libxml2 compiles the expression.
bool IsValidXPath(const QString& xpath);

} // namespace sarnivo
