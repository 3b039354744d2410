zolt_add_test(wintypes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/wintypes_test.cpp LIBS platform_headers)
