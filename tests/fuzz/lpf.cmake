zolt_add_fuzzer(lpf SOURCES ${CMAKE_CURRENT_LIST_DIR}/lpf_fuzz.cpp LIBS zolt_game)
