zolt_add_test(world_player_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_test.cpp LIBS zolt_game)
