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

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

using SearchResults = QList<SearchResult>;

} // namespace sarnivo

// Two implicitly shared strings move by their bytes: a long list grows in place.
Q_DECLARE_TYPEINFO(sarnivo::SearchResult, Q_RELOCATABLE_TYPE);

Q_DECLARE_METATYPE(sarnivo::SearchResult)
