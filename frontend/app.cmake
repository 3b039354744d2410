# Application, front-end hub and the game's key bindings.
target_sources(zolt_frontend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrontEnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConversationScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameConversationHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutomapScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CutsceneScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectMessageReceiver.cpp)
