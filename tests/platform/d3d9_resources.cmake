zolt_add_test(d3d9_resources_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3d9_resources_test.cpp LIBS platform_d3d9)
