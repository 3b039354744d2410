zolt_add_test(containers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/containers_test.cpp)
