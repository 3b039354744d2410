# The real program on the demo module: a player talks with Grubnik.
zolt_add_test(zolt_talk_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/talk_e2e_test.cpp LIBS zolt_test_program)
