zolt_add_test(winmain_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/winmain_test.cpp LIBS zolt_shell)
