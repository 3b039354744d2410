zolt_add_bench(world SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_bench.cpp LIBS zolt_game zolt_graphics)
