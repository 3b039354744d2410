zolt_add_test(objects_collide_reach_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/collide_reach_test.cpp LIBS zolt_game)
