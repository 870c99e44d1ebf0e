target_sources(sarnivo_core PRIVATE
  results/ResultsExport.cpp results/ResultsExport.h
  results/ResultsFilter.cpp results/ResultsFilter.h
  results/ResultsModel.cpp results/ResultsModel.h
  results/ShareRows.cpp results/ShareRows.h)
