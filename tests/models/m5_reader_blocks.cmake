zolt_add_test(m5_reader_blocks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/m5_reader_blocks_test.cpp LIBS zolt_models)
