zolt_add_test(world_player_collide_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_collide_test.cpp LIBS zolt_game)
