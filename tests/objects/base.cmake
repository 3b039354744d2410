zolt_add_test(objects_base_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_test.cpp LIBS zolt_game)
