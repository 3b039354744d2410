zolt_add_test(dinput_face_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dinput_face_test.cpp LIBS platform_dinput)
