zolt_add_test(frontend_gui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test.cpp LIBS zolt_game)
