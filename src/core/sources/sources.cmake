target_sources(sarnivo_core PRIVATE
  sources/SourcesFile.cpp sources/SourcesFile.h
  sources/SourceCheck.cpp sources/SourceCheck.h
  sources/rules.qrc)
