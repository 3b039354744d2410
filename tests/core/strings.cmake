zolt_add_test(stringutils_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/stringutils_test.cpp LIBS zolt_core)
