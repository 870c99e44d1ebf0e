target_sources(sarnivo_core PRIVATE
  settings/IntegerText.cpp settings/IntegerText.h
  settings/IniFile.cpp settings/IniFile.h
  settings/ConfigFile.cpp settings/ConfigFile.h
  settings/WindowOptions.cpp settings/WindowOptions.h
  settings/SearchHistory.cpp settings/SearchHistory.h)
