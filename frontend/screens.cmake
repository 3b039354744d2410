# Screen descriptions, panels and text boxes.
target_sources(zolt_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TextBox.cpp)
