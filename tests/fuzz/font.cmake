zolt_add_fuzzer(font SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_fuzz.cpp LIBS zolt_overlay)
