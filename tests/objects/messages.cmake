zolt_add_test(objects_messages_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp LIBS zolt_game)
if(TARGET zolt_datamodule)
  add_dependencies(objects_messages_test zolt_datamodule)
endif()
