zolt_add_test(world_level_storage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_storage_test.cpp LIBS zolt_game)
