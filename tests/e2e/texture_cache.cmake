# The real program on the demo module with the compressed-texture cache,
# started from the program's folder and from another.
zolt_add_test(zolt_texture_cache_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/texture_cache_e2e_test.cpp LIBS zolt_test_program)
