# Windows, the message queue, cursors and message boxes over SDL2.
find_package(SDL2 REQUIRED)
target_sources(platform_win PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
)
target_link_libraries(platform_win PUBLIC SDL2::SDL2)
