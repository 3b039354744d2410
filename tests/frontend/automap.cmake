zolt_add_test(frontend_automap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/automap_test.cpp LIBS zolt_game)
