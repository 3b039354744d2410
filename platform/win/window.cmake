# Windows, the message queue, cursors, message boxes, event injection and the
# automation script, over SDL2.
target_sources(platform_win PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Automation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Inject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTesting.cpp
)
