zolt_add_test(frontend_talk_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/talk_test.cpp LIBS zolt_game)
