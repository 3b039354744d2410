zolt_add_test(frontend_gui_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_frame_test.cpp LIBS zolt_game zolt_graphics)
