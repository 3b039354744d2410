zolt_add_test(frontend_app_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_keys_test.cpp LIBS zolt_game)
