# The program's entry, main window and window procedure; start-up and the
# main loop. The executable is in app/.
target_sources(zolt_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RunEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinMain.cpp
)
