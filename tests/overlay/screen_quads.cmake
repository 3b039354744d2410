zolt_add_test(overlay_screen_quads_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_quads_test.cpp LIBS zolt_overlay)
