zolt_add_test(winsys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/winsys_test.cpp LIBS platform)
# Reads the headers as code without NOMINMAX does, so the macros show.
zolt_add_test(windows_macros_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_macros_test.cpp LIBS platform)
