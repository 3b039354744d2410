zolt_add_test(xml_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_test.cpp LIBS zolt_core)
