zolt_add_test(objects_decorations_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/decorations_test.cpp LIBS zolt_game zolt_graphics)
if(TARGET zolt_datamodule)
  add_dependencies(objects_decorations_test zolt_datamodule)
endif()
