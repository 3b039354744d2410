zolt_add_test(objects_scenery_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenery_test.cpp LIBS zolt_game)
