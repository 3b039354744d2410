zolt_add_test(input_repeat_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_repeat_test.cpp LIBS zolt_shell)
