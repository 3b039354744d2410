zolt_add_fuzzer(gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_fuzz.cpp LIBS zolt_game)
