#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace sarnivo {

// One row of a result list: what the user reads, and what opening it hands
// to the desktop.
struct SearchResult
{
    QString title;
    QString link; // empty when the page gave the title no link
    // Where the link leads, when the page says so (http or https only), else
    // empty: an engine's link is often its own redirect to the page.
    QString target{};
    // What a list source's page says of the row, as written; empty elsewhere.
    QString size{};
    QString date{};

    // What opening the row hands to the desktop: the destination itself when
    // it is known, so the engine's redirect is not needed.
    QString openAddress() const { return target.isEmpty() ? link : target; }

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

using SearchResults = QList<SearchResult>;

} // namespace sarnivo

// Two implicitly shared strings move by their bytes: a long list grows in place.
Q_DECLARE_TYPEINFO(sarnivo::SearchResult, Q_RELOCATABLE_TYPE);

Q_DECLARE_METATYPE(sarnivo::SearchResult)
