zolt_add_test(stream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_test.cpp LIBS zolt_core)
