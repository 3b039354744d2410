target_sources(platform_win PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WinSystem.cpp)
