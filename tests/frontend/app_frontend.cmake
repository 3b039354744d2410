zolt_add_test(frontend_app_frontend_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_frontend_test.cpp LIBS zolt_game)
