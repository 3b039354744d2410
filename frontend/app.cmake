# Application, front-end hub and the game's key bindings.
target_sources(zolt_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrontEnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameKeys.cpp)
# Start-up in the shell builds the game (the key bindings and the
# application), so whatever links the shell links the game with it.
if(TARGET zolt_shell)
  target_link_libraries(zolt_shell PUBLIC zolt_game)
endif()
