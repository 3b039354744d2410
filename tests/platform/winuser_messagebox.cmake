zolt_add_test(winuser_messagebox_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/winuser_messagebox_test.cpp LIBS platform)
