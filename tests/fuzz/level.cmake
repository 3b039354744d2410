zolt_add_fuzzer(level SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_fuzz.cpp LIBS zolt_game)
