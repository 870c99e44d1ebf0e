#pragma once

#include "extract/SearchResult.h"

#include <QSet>
#include <QString>

namespace sarnivo {

// What a list of rows is known by, for rows of a further page: the link and
// the destination of each row (either names the same place to open).
using ListedRows = QSet<QString>;

// Adds the links and destinations of `rows` to `listed`.
void AddListedRows(ListedRows& listed, const SearchResults& rows);

// The rows of a further page that are not in the list yet, in their order: a
// row whose link or destination is among `listed` (or came before it on the
// same page) is dropped. The rows kept join `listed`, so that the next page
// is measured against them too.
SearchResults DropListedRows(const SearchResults& rows, ListedRows& listed);

} // namespace sarnivo
