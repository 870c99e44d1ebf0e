target_sources(sarnivo_core PRIVATE
  engines/HtmlDocument.cpp engines/HtmlDocument.h
  engines/Libxml.cpp engines/Libxml.h
  engines/EngineRules.h engines/SearchRequest.h
  engines/Engine.cpp engines/Engine.h
  engines/NextForm.cpp engines/NextForm.h
  engines/EngineSettings.cpp engines/EngineSettings.h)
