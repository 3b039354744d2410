zolt_add_test(collision_index_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_index_test.cpp LIBS zolt_models)
