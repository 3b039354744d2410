zolt_add_test(world_units_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/units_test.cpp LIBS zolt_game)
