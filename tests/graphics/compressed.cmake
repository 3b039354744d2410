zolt_add_test(gfx_compressed_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/compressed_test.cpp LIBS zolt_graphics zolt_test_graphics)
