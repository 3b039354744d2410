zolt_add_test(winsys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/winsys_test.cpp LIBS platform)
