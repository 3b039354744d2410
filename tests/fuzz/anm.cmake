zolt_add_fuzzer(anm SOURCES ${CMAKE_CURRENT_LIST_DIR}/anm_fuzz.cpp LIBS zolt_models)
