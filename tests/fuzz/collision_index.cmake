zolt_add_fuzzer(collision_index SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_index_fuzz.cpp LIBS zolt_models)
