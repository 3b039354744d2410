zolt_add_test(world_player_demo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_demo_test.cpp LIBS zolt_game)
if(TARGET zolt_datamodule)
  add_dependencies(world_player_demo_test zolt_datamodule)
endif()
