# Instrumented builds, chosen at configure time:
#   -DSARNIVO_SANITIZE=address,undefined   every target of the tree runs under
#                                          the named sanitizers (build-asan)
#   -DSARNIVO_FUZZ=ON                      libFuzzer targets in fuzz/ (build-fuzz)
# Both need clang; Qt itself stays uninstrumented, which ASan and UBSan allow.
set(SARNIVO_SANITIZE "" CACHE STRING
  "Comma-separated -fsanitize= list for every target, e.g. address,undefined")
option(SARNIVO_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(SARNIVO_FUZZ AND NOT SARNIVO_SANITIZE)
  set(SARNIVO_SANITIZE "address,undefined")
endif()

if(SARNIVO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SARNIVO_SANITIZE and SARNIVO_FUZZ need clang++ "
      "(cmake -DCMAKE_CXX_COMPILER=clang++ ...)")
  endif()
  # A finding must stop the program, not scroll past in the log; frame
  # pointers keep the reports' stacks readable.
  add_compile_options(-fsanitize=${SARNIVO_SANITIZE}
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SARNIVO_SANITIZE})
  if(SARNIVO_FUZZ)
    # Coverage for everything the fuzz targets reach, the core included;
    # only the fuzz executables link libFuzzer's main().
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  message(STATUS "Sanitizers: ${SARNIVO_SANITIZE}")
endif()
