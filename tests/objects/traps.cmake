zolt_add_test(objects_traps_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/traps_test.cpp LIBS zolt_game)
