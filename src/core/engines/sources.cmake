target_sources(sarnivo_core PRIVATE
  engines/HtmlDocument.cpp engines/HtmlDocument.h
  engines/Libxml.cpp engines/Libxml.h
  engines/SearchEngines.cpp engines/SearchEngines.h
  engines/EngineSettings.cpp engines/EngineSettings.h
  engines/ListSource.cpp engines/ListSource.h)
