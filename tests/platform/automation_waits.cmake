zolt_add_test(automation_waits_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_waits_test.cpp LIBS platform)
