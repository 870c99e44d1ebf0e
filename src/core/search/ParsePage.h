#pragma once

#include "common/LoadedPage.h"
#include "extract/ResultParsers.h"
#include "extract/SearchResult.h"
#include "search/SourceCatalogue.h"

namespace sarnivo {

// The rows of a loaded page of that kind of source, in page order: a web
// search result page for site sources, a magnet list page for the magnet
// source. Reads the page once; takes no notice of its failure reason.
SearchResults ParsePage(SourceKind kind, const LoadedPage& page);
// The same rows handed to `sink` one by one, in page order, for a reader that
// need not hold them all.
void ParsePage(SourceKind kind, const LoadedPage& page, const RowSink& sink);

} // namespace sarnivo
