zolt_add_test(gfx_mesh_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mesh_test.cpp LIBS zolt_graphics)
