#pragma once

#include "extract/SearchResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace sarnivo {

// How a page's rows are read with two pattern searches, the way the rule
// data of a "pattern" result rule says: fast byte-wise readers for pages
// whose titles and links stand in the markup in a fixed form.
struct PatternRule
{
    QString title; // matched with "." taking line breaks, case as written
    QString link;  // matched in any letter case
    // The title is the text between the match's first ">" and its first
    // "</a>", markup kept; else the whole match.
    bool titleIsAnchorText = false;
    // Each title takes the first link from its own start up to the next
    // title that takes a row; else titles and links pair by their order on
    // the page, and links past the last title have no row.
    bool linkAfterTitle = false;
    QList<QByteArray> titleRemovals; // each removed at its first occurrence, in order
    QList<QByteArray> titleCuts;     // the title ends before the first occurrence of each, in order
    // A title whose text as matched (before removals and cuts) equals one
    // of these is no result, and takes no link either.
    QList<QByteArray> skippedTitles;
    QList<QByteArray> linkRemovals; // each removed from a link at its first occurrence
    // Rows first from the page's data-tools attributes, when each of them
    // describes a result (title and link belonging together); the patterns
    // only when they do not.
    bool dataTools = false;
    // The attribute of the <div> around a row's title that names the row's
    // destination (see ContainerTargets); empty: rows have none.
    QByteArray targetAttribute;
    // A destination whose host matches this pattern (as a whole) is a
    // placeholder of the page's own, not a destination.
    QString placeholderHosts;

    friend bool operator==(const PatternRule&, const PatternRule&) = default;
};

// Rows are handed to a sink one by one, in page order, without a list of
// them all: a tool that prints rows as they come holds only the page.
using RowSink = std::function<void(SearchResult&&)>;

// The title a pattern match gives: its anchor text when the rule says so,
// the removals, the cuts. Empty when it is no title at all.
QString PatternTitleOf(const PatternRule& rule, const QString& match);
// The link a pattern match gives: the match with the rule's removals.
QString PatternLinkOf(const PatternRule& rule, const QString& match);
// Whether the rule takes a title's text, as matched, for no result.
bool IsSkippedTitle(const PatternRule& rule, const QString& title);
// A data-tools title field as the row shows it: plain text (no markup, no
// character references), the removals and cuts applied, no blanks at either
// end.
QString PatternTitleOfField(const PatternRule& rule, const QString& field);

// The rows of a page from its UTF-8 body source: from its data-tools
// attributes when the rule reads them first and they describe the results,
// else from the two pattern passes.
void PatternRowsTo(QByteArrayView body, const PatternRule& rule, const RowSink& sink);
SearchResults PatternRows(QByteArrayView body, const PatternRule& rule);
// The two pattern passes alone, data-tools or not.
void PatternPassRowsTo(QByteArrayView body, const PatternRule& rule, const RowSink& sink);
SearchResults PatternPassRows(QByteArrayView body, const PatternRule& rule);

} // namespace sarnivo
