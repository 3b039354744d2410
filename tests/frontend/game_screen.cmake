zolt_add_test(frontend_game_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_screen_test.cpp LIBS zolt_game)
