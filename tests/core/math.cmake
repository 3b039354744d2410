zolt_add_test(math_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_test.cpp LIBS zolt_core)
