target_sources(zolt_world PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MovementKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Player.cpp)
# Collide-and-slide must round the same whatever the compiler may fuse.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Player.cpp
  TARGET_DIRECTORY zolt_world PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
