#pragma once

#include "extract/SearchResult.h"
#include "search/LoadedPage.h"
#include "search/SourceCatalogue.h"

namespace sarnivo {

// The rows of a loaded page of that kind of source, in page order: a web
// search result page for site sources, a magnet list page for the magnet
// source. Reads the page once; takes no notice of its failure reason.
SearchResults ParsePage(SourceKind kind, const LoadedPage& page);

} // namespace sarnivo
