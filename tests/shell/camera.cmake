zolt_add_test(camera_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_test.cpp LIBS zolt_shell)
