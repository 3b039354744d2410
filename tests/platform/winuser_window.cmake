zolt_add_test(winuser_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/winuser_window_test.cpp LIBS platform)
