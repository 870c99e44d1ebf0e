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

Q_DECLARE_METATYPE(sarnivo::SearchResult)
