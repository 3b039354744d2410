# Windows, the message queue, cursors, message boxes, event injection and the
# automation script, over SDL2; the process entry in main/.
find_package(SDL2 REQUIRED)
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
target_link_libraries(platform_win PUBLIC SDL2::SDL2)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/main ${CMAKE_CURRENT_BINARY_DIR}/main)
