zolt_add_test(collision_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_test.cpp LIBS zolt_models)
