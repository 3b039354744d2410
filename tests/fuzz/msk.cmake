zolt_add_fuzzer(msk SOURCES ${CMAKE_CURRENT_LIST_DIR}/msk_fuzz.cpp LIBS zolt_models)
