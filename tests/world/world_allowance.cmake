zolt_add_test(world_allowance_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_allowance_test.cpp LIBS zolt_game)
