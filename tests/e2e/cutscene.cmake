# The real program on the demo module: the splash, the intro and the
# gravestone and window pictures as a player sees them.
zolt_add_test(zolt_cutscene_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutscene_e2e_test.cpp
              LIBS zolt_test_program)
