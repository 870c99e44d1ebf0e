target_sources(sarnivo_core PRIVATE extract/StringHelper.cpp extract/StringHelper.h)
target_sources(sarnivo_core PRIVATE extract/PageText.cpp extract/PageText.h)
target_sources(sarnivo_core PRIVATE extract/ResultParsers.cpp extract/ResultParsers.h)
target_sources(sarnivo_core PRIVATE extract/DataTools.cpp extract/DataTools.h)
