zolt_add_test(m5_reader_faults_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/m5_reader_faults_test.cpp LIBS zolt_models)
