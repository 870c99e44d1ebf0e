#pragma once

#include "extract/SearchResult.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace sarnivo {

// Title and link patterns of the two kinds of result page. Titles match with
// RegexOption::DotAll, links with RegexOption::Caseless.
QString SiteTitlePattern();
QString SiteLinkPattern();
QString MagnetTitlePattern();
QString MagnetLinkPattern();

// One match of the site title pattern, cleaned: the JSON wrapping and the
// first "..." removed, then cut before each site-name marker.
QString SiteTitleOf(const QString& match);
// One match of the site link pattern without its leading href=".
QString SiteLinkOf(const QString& match);
// The text between the first ">" and the first "</a>" of a magnet title
// match, markup kept; empty when the ">" is the one of the "</a>".
QString MagnetTitleOf(const QString& match);
// The magnet site lists its "磁力链接" anchors with the titles; they are no result.
bool IsSkippedMagnetTitle(const QString& title);
// The title field of a result's data-tools object as the row shows it:
// plain text (no markup, no character references), without its first "..."
// and cut before each site-name marker, no blanks at either end.
QString SiteTitleOfField(const QString& field);

// The rows of a web search page from its UTF-8 body source: from its
// data-tools attributes when each of them describes a result (title and
// link belong together), else SitePatternRows.
SearchResults SiteRows(QByteArrayView body);
// The two pattern passes over a web search page: one row per title match,
// the link matches given to the rows by their order.
SearchResults SitePatternRows(QByteArrayView body);
// The rows of a magnet list page from its UTF-8 body source. A title takes
// the first magnet link from its own start up to the next title that takes
// a row; a title without one has no link, and links before the first title
// belong to none.
SearchResults MagnetRows(QByteArrayView body);

// The same rows handed to `sink` one by one, in page order, without a list
// of them all: a tool that prints rows as they come holds only the page.
using RowSink = std::function<void(SearchResult&&)>;
void SiteRowsTo(QByteArrayView body, const RowSink& sink);
void SitePatternRowsTo(QByteArrayView body, const RowSink& sink);
void MagnetRowsTo(QByteArrayView body, const RowSink& sink);

} // namespace sarnivo
