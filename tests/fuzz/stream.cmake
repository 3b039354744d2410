zolt_add_fuzzer(stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_fuzz.cpp LIBS zolt_core)
