target_sources(sarnivo_core PRIVATE
  results/ResultsTable.cpp results/ResultsTable.h)
