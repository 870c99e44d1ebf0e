target_sources(sarnivo_core PRIVATE
  search/SourceCatalogue.cpp search/SourceCatalogue.h
  search/PageLoader.cpp search/PageLoader.h
  search/SearchCycle.cpp search/SearchCycle.h)
