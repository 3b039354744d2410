zolt_add_test(world_world_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_test.cpp LIBS zolt_game)
