# Scenery, furnishings and the level's scripting: decorations, furniture,
# plain scenery, plaques, switches, books, animated billboards, traps and
# triggers.
set(_scripting_scenery_sources
  ${CMAKE_CURRENT_LIST_DIR}/Trap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trigger.cpp)
target_sources(zolt_game PRIVATE ${_scripting_scenery_sources})
# Door traps work the doors, furniture places models, once those classes
# exist (decided when CMake configures).
if(EXISTS ${PROJECT_SOURCE_DIR}/objects/DoorObject.h)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/Trap.cpp TARGET_DIRECTORY zolt_game APPEND
               PROPERTY COMPILE_DEFINITIONS ZOLT_HAVE_DOOR=1)
endif()
