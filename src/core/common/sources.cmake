target_sources(sarnivo_core PRIVATE
  common/Ascii.h common/JsonScan.h common/Keyword.h
  common/AppDirs.cpp common/AppDirs.h
  common/PageRequest.h common/LoadedPage.h)
