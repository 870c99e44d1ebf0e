target_sources(sarnivo_core PRIVATE
  extract/SearchResult.h
  extract/RegexMatches.cpp extract/RegexMatches.h
  extract/Charset.cpp extract/Charset.h
  extract/BodySource.cpp extract/BodySource.h
  extract/HtmlText.cpp extract/HtmlText.h
  extract/ObjectLiteral.cpp extract/ObjectLiteral.h
  extract/DataToolsRows.cpp extract/DataToolsRows.h
  extract/ContainerTargets.cpp extract/ContainerTargets.h
  extract/FindBytes.h
  extract/ResultParsers.cpp extract/ResultParsers.h
  extract/PageTitle.cpp extract/PageTitle.h)
