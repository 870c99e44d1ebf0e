target_sources(sarnivo_core PRIVATE
  search/PageLoader.cpp search/PageLoader.h
  search/EngineRest.cpp search/EngineRest.h
  search/NewRows.cpp search/NewRows.h
  search/Search.cpp search/Search.h)
target_sources(sarnivo_core PRIVATE search/ContentDecoder.cpp search/ContentDecoder.h)
# The page loader undoes gzip and deflate itself, to tell a cut stream from a whole one.
find_package(ZLIB REQUIRED)
target_link_libraries(sarnivo_core PRIVATE ZLIB::ZLIB)
