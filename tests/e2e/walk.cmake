# The real program on the demo module: a person walks, turns and quits.
zolt_add_test(zolt_walk_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/walk_e2e_test.cpp LIBS zolt_test_program)
