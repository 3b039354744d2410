target_sources(zolt_world PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MovementKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Player.cpp)
