# The loopback imitation of the disks' share services. Any tests folder that
# needs it includes this file and links sarnivo_test_shares.
include(${CMAKE_CURRENT_LIST_DIR}/TestHttpServer.cmake)
if(NOT TARGET sarnivo_test_shares)
  add_library(sarnivo_test_shares STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FakeShareService.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeShareService.h)
  sarnivo_target_defaults(sarnivo_test_shares)
  target_include_directories(sarnivo_test_shares PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(sarnivo_test_shares PRIVATE
    SARNIVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  target_link_libraries(sarnivo_test_shares PUBLIC sarnivo_test_http sarnivo_core)
endif()
