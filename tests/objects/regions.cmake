zolt_add_test(objects_regions_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/regions_test.cpp LIBS zolt_game)
