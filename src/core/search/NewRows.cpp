/*
 * Tracks the rows already listed by both link and target, so a row that matches an earlier one by
 * either is treated as listed. Empty links or targets are never stored and never match.
 */
#include "search/NewRows.h"

namespace sarnivo {

namespace {

bool isListed(const ListedRows& listed, const SearchResult& row)
{
    return (!row.link.isEmpty() && listed.contains(row.link))
           || (!row.target.isEmpty() && listed.contains(row.target));
}

void add(ListedRows& listed, const SearchResult& row)
{
    if (!row.link.isEmpty())
        listed.insert(row.link);
    if (!row.target.isEmpty())
        listed.insert(row.target);
}

} // namespace

void AddListedRows(ListedRows& listed, const SearchResults& rows)
{
    for (const SearchResult& row : rows)
        add(listed, row);
}

SearchResults DropListedRows(const SearchResults& rows, ListedRows& listed)
{
    SearchResults kept;
    for (const SearchResult& row : rows) {
        if (isListed(listed, row))
            continue;
        add(listed, row);
        kept.append(row);
    }
    return kept;
}

} // namespace sarnivo
