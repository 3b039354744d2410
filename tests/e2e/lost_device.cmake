# The real program in full screen loses its device when it loses the focus,
# and draws again once it has it back.
zolt_add_test(zolt_lost_device_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lost_device_e2e_test.cpp
              LIBS zolt_test_program)
