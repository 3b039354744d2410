zolt_add_test(input_mouse_modes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_mouse_modes_test.cpp LIBS zolt_shell)
