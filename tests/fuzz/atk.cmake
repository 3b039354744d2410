zolt_add_fuzzer(atk SOURCES ${CMAKE_CURRENT_LIST_DIR}/atk_fuzz.cpp LIBS zolt_game)
