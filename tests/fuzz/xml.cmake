zolt_add_fuzzer(xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_fuzz.cpp LIBS zolt_core)
