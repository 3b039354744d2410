zolt_add_test(gfx_shader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shader_test.cpp LIBS zolt_graphics)
