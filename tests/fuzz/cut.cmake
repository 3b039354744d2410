zolt_add_fuzzer(cut SOURCES ${CMAKE_CURRENT_LIST_DIR}/cut_fuzz.cpp LIBS zolt_game)
