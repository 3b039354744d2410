zolt_add_test(input_dx9_driver_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_dx9_driver_test.cpp LIBS zolt_shell)
