zolt_add_bench(player SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_bench.cpp LIBS zolt_game)
