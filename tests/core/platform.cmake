zolt_add_test(platform_services_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp LIBS zolt_core)
