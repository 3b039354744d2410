zolt_add_test(frontend_cutscene_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutscene_player_test.cpp LIBS zolt_game)
