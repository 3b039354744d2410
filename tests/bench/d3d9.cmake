# The Direct3D 9 face against OpenGL doing the same work by hand.
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
zolt_add_bench(d3d9 SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3d9_bench.cpp LIBS platform_d3d9 SDL2::SDL2 OpenGL::GL)
