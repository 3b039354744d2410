find_package(SDL2 REQUIRED)
zolt_add_test(d3d9_platform_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/d3d9_platform_test.cpp
              LIBS platform_d3d9 SDL2::SDL2 ${ZOLT_STB_LIBRARY})
