zolt_add_test(world_player_record_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_record_test.cpp LIBS zolt_game)
