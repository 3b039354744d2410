zolt_add_test(gfx_apply_state_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/apply_state_test.cpp LIBS zolt_graphics)
