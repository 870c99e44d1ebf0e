# The loopback HTTP server of the network tests. Any tests folder that needs
# it includes this file and links sarnivo_test_http.
if(NOT TARGET sarnivo_test_http)
  add_library(sarnivo_test_http STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TestHttpServer.cpp ${CMAKE_CURRENT_LIST_DIR}/TestHttpServer.h)
  sarnivo_target_defaults(sarnivo_test_http)
  target_include_directories(sarnivo_test_http PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(sarnivo_test_http PUBLIC Qt6::Network)
endif()
