target_sources(zolt_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WorldUnits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewPoint.cpp)
# Geometry must come out bit for bit the same whatever the compiler may fuse.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/WorldUnits.cpp ${CMAKE_CURRENT_LIST_DIR}/Tile.cpp ${CMAKE_CURRENT_LIST_DIR}/Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapServices.cpp ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  TARGET_DIRECTORY zolt_game PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
# The player and the object classes come in their own fragments; the world
# calls them once their headers exist (decided when CMake configures).
set(_world_seams "")
if(EXISTS ${PROJECT_SOURCE_DIR}/world/Player.h)
  list(APPEND _world_seams ZOLT_HAVE_PLAYER=1)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/objects/Trigger.h)
  list(APPEND _world_seams ZOLT_HAVE_TRIGGER=1)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/objects/CritterObject.h)
  list(APPEND _world_seams ZOLT_HAVE_CRITTER=1)
endif()
if(_world_seams)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/World.cpp ${CMAKE_CURRENT_LIST_DIR}/MapServices.cpp
               TARGET_DIRECTORY zolt_game APPEND PROPERTY COMPILE_DEFINITIONS ${_world_seams})
endif()
