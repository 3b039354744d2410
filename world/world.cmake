target_sources(zolt_world PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WorldUnits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelStorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPoint.cpp)
# Geometry must come out bit for bit the same whatever the compiler may fuse.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/WorldUnits.cpp ${CMAKE_CURRENT_LIST_DIR}/Tile.cpp ${CMAKE_CURRENT_LIST_DIR}/Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapServices.cpp ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  TARGET_DIRECTORY zolt_world PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
