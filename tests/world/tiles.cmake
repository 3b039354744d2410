zolt_add_test(world_tiles_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tiles_test.cpp LIBS zolt_game)
