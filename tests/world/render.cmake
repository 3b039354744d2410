zolt_add_test(world_render_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp LIBS zolt_game zolt_graphics zolt_test_graphics)
