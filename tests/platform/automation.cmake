zolt_add_test(automation_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_test.cpp LIBS platform)
