zolt_add_test(gfx_lost_device_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lost_device_test.cpp LIBS zolt_graphics)
