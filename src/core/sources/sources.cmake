target_sources(sarnivo_core PRIVATE
  sources/ListSource.cpp sources/ListSource.h
  sources/ListSearch.cpp sources/ListSearch.h
  sources/SourcesFile.cpp sources/SourcesFile.h)
