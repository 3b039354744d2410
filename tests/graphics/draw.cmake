zolt_add_test(gfx_draw_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_test.cpp LIBS zolt_graphics)
