zolt_add_test(world_services_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp LIBS zolt_game)
