target_sources(sarnivo_core PRIVATE
  results/ResultsModel.cpp results/ResultsModel.h)
