zolt_add_test(frontend_demo_furniture_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_furniture_test.cpp LIBS zolt_game zolt_test_graphics)
if(TARGET zolt_datamodule)
  add_dependencies(frontend_demo_furniture_test zolt_datamodule)
endif()
