zolt_add_test(module_allowance_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_allowance_test.cpp LIBS zolt_core)
