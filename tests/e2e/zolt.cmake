# The real executable, run headless and driven by an automation script.
zolt_add_test(zolt_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/zolt_e2e_test.cpp LIBS zolt_test_program)
