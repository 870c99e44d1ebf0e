target_sources(sarnivo_core PRIVATE
  shares/ShareState.cpp shares/ShareState.h
  shares/ShareLink.cpp shares/ShareLink.h
  shares/ShareAnswer.cpp shares/ShareAnswer.h
  shares/ShareService.cpp shares/ShareService.h
  shares/ShareChecker.cpp shares/ShareChecker.h)
