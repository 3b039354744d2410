zolt_add_test(models_writer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/models_writer_test.cpp LIBS zolt_datagen_lib)
if(TARGET zolt_datamodule)
  add_dependencies(models_writer_test zolt_datamodule)
endif()
