target_sources(zolt_world PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WorldUnits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelMeter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelStorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPoint.cpp)
