target_sources(sarnivo_core PRIVATE
  search/SourceCatalogue.cpp search/SourceCatalogue.h
  search/SearchRequest.cpp search/SearchRequest.h
  search/PageLoader.cpp search/PageLoader.h
  search/ParsePage.cpp search/ParsePage.h
  search/Search.cpp search/Search.h)
target_sources(sarnivo_core PRIVATE search/ContentDecoder.cpp search/ContentDecoder.h)
# The page loader undoes gzip and deflate itself, to tell a cut stream from a whole one.
find_package(ZLIB REQUIRED)
target_link_libraries(sarnivo_core PRIVATE ZLIB::ZLIB)
