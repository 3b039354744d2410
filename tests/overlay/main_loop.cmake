zolt_add_test(overlay_main_loop_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_loop_test.cpp LIBS zolt_overlay zolt_shell)
