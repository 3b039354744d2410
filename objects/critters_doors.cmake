# Critters and their animation packs; doors, locks and keys.
target_sources(zolt_world PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CritterObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpriteAnimSet.cpp)
target_sources(zolt_world PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DoorObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LockObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyObject.cpp)
