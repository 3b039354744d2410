zolt_add_test(objects_demo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_objects_test.cpp LIBS zolt_game)
add_dependencies(objects_demo_test zolt_datamodule)
