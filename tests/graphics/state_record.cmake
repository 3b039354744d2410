zolt_add_test(gfx_state_record_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_record_test.cpp LIBS zolt_graphics)
