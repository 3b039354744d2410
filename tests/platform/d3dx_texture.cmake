# Needs a real device.
zolt_add_test(d3dx_texture_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3dx_texture_test.cpp
              LIBS platform_d3dx platform_d3d9)
