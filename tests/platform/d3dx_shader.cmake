zolt_add_test(d3dx_shader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3dx_shader_test.cpp LIBS platform_d3dx)
