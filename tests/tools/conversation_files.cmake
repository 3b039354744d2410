zolt_add_test(conversation_files_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/conversation_files_test.cpp LIBS zolt_datagen_lib)
if(TARGET zolt_datamodule)
  add_dependencies(conversation_files_test zolt_datamodule)
endif()
