target_sources(sarnivo_core PRIVATE)
