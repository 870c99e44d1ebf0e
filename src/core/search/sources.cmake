target_sources(sarnivo_core PRIVATE
  search/SourceCatalogue.cpp search/SourceCatalogue.h
  search/SearchRequest.cpp search/SearchRequest.h
  search/LoadedPage.h
  search/PageLoader.cpp search/PageLoader.h
  search/ParsePage.cpp search/ParsePage.h
  search/Search.cpp search/Search.h
  search/SearchCycle.cpp search/SearchCycle.h)
