zolt_add_test(gfx_device_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp LIBS zolt_graphics)
