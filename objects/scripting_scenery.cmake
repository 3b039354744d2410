# Scenery, furnishings and the level's scripting: decorations, furniture,
# plain scenery, plaques, switches, books, animated billboards, traps and
# triggers.
set(_scripting_scenery_sources
  ${CMAKE_CURRENT_LIST_DIR}/AnimatedObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BookObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecoObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FurnitureObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkFire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaqueObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneryObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitchObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trigger.cpp)
target_sources(zolt_world PRIVATE ${_scripting_scenery_sources})
