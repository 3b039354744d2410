zolt_add_test(input_bindings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_bindings_test.cpp LIBS zolt_shell)
