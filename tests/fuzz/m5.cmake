zolt_add_fuzzer(m5 SOURCES ${CMAKE_CURRENT_LIST_DIR}/m5_fuzz.cpp LIBS zolt_models)
