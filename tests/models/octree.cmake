zolt_add_test(octree_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/octree_test.cpp LIBS zolt_models)
