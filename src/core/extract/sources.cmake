target_sources(sarnivo_core PRIVATE)
target_sources(sarnivo_core PRIVATE extract/PageText.cpp extract/PageText.h)
