zolt_add_test(d3dx_dds_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3dx_dds_test.cpp LIBS platform_d3dx)
