zolt_add_fuzzer(d3dx_shader SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3dx_shader_fuzz.cpp LIBS platform_d3dx)
