zolt_add_fuzzer(objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_fuzz.cpp LIBS zolt_game)
