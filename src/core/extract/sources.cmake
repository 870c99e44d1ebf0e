target_sources(sarnivo_core PRIVATE
  extract/SearchResult.h
  extract/StringHelper.cpp extract/StringHelper.h
  extract/PageText.cpp extract/PageText.h
  extract/ResultParsers.cpp extract/ResultParsers.h
  extract/DataTools.cpp extract/DataTools.h
  extract/PageTitle.cpp extract/PageTitle.h)
