zolt_add_test(runengine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/runengine_test.cpp LIBS zolt_shell)
