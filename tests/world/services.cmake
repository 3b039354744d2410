zolt_add_test(world_services_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp LIBS zolt_game)
if(EXISTS ${PROJECT_SOURCE_DIR}/world/Player.h)
  target_compile_definitions(world_services_test PRIVATE WORLD_TEST_HAVE_PLAYER=1)
endif()
