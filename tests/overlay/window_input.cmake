zolt_add_test(overlay_window_input_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_input_test.cpp LIBS zolt_overlay)
