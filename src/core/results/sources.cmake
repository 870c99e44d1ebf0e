target_sources(sarnivo_core PRIVATE
  results/ResultsFilter.cpp results/ResultsFilter.h
  results/ResultsModel.cpp results/ResultsModel.h
  results/ShareRows.cpp results/ShareRows.h)
