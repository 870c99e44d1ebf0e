target_sources(sarnivo_core PRIVATE
  sources/ListSearch.cpp sources/ListSearch.h
  sources/SourcesFile.cpp sources/SourcesFile.h
  sources/SourceCheck.cpp sources/SourceCheck.h)
