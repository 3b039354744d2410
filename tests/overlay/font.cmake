zolt_add_test(overlay_font_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp LIBS zolt_overlay)
