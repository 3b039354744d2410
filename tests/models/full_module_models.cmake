zolt_add_test(full_module_models_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/full_module_models_test.cpp LIBS zolt_models)
if(TARGET zolt_datamodule)
  add_dependencies(full_module_models_test zolt_datamodule)
endif()
