zolt_add_test(objects_critters_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/critters_test.cpp LIBS zolt_game)
