zolt_add_fuzzer(d3dx_bmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3dx_image_fuzz.cpp LIBS platform_d3dx)
target_compile_definitions(fuzz_d3dx_bmp PRIVATE ZOLT_FUZZ_FORMAT=1)
