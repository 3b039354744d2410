target_sources(zolt_game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ZOLTObject.cpp)
target_sources(zolt_game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp)
