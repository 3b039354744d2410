zolt_add_test(overlay_module_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_text_test.cpp LIBS zolt_overlay zolt_shell zolt_graphics)
