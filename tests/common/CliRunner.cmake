# Running sarnivo-cli from the tests. Any tests folder that needs it includes
# this file and links sarnivo_test_cli.
if(NOT TARGET sarnivo_test_cli)
  add_library(sarnivo_test_cli STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CliRunner.cpp ${CMAKE_CURRENT_LIST_DIR}/CliRunner.h)
  sarnivo_target_defaults(sarnivo_test_cli)
  target_include_directories(sarnivo_test_cli PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(sarnivo_test_cli PUBLIC Qt6::Core)
  target_compile_definitions(sarnivo_test_cli PRIVATE
    SARNIVO_CLI_PATH="$<TARGET_FILE:sarnivo-cli>")
  # The tests run the tool, so building them builds it.
  add_dependencies(sarnivo_test_cli sarnivo-cli)
endif()
