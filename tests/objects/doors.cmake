zolt_add_test(objects_doors_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/doors_test.cpp LIBS zolt_game zolt_graphics)
