zolt_add_test(frontend_panel_set_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_set_test.cpp LIBS zolt_game)
