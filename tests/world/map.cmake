zolt_add_test(world_map_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_test.cpp LIBS zolt_game zolt_graphics)
