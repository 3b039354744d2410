zolt_add_test(gfx_texture_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/texture_test.cpp LIBS zolt_graphics zolt_test_graphics)
