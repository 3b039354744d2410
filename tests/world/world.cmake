zolt_add_test(world_world_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_test.cpp LIBS zolt_game)
if(EXISTS ${PROJECT_SOURCE_DIR}/world/Player.h)
  target_compile_definitions(world_world_test PRIVATE WORLD_TEST_HAVE_PLAYER=1)
endif()
