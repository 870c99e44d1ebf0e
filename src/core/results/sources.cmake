target_sources(sarnivo_core PRIVATE
  results/ResultsModel.cpp results/ResultsModel.h)
target_sources(sarnivo_core PRIVATE
  results/ResultsExport.cpp results/ResultsExport.h)
