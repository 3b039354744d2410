# Cutscene player and weapon attack overlays.
target_sources(zolt_frontend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CutscenePlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AttackAnimation.cpp)
