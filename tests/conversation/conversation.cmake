zolt_add_test(conversation_load_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/load_test.cpp LIBS zolt_game)
zolt_add_test(conversation_step_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/step_test.cpp LIBS zolt_game)
zolt_add_test(conversation_builtins_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/builtins_test.cpp LIBS zolt_game)
zolt_add_test(conversation_game_host_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_host_test.cpp LIBS zolt_game)
