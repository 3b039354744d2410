zolt_add_test(objects_demo_module_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_module_test.cpp
              LIBS zolt_game zolt_graphics)
add_dependencies(objects_demo_module_test zolt_datamodule)
