# Screen descriptions, panels and text boxes.
target_sources(zolt_frontend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Gui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextBox.cpp)
