zolt_add_test(filedatabase_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/filedatabase_test.cpp LIBS zolt_core)
