zolt_add_test(datagen_records_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/datagen_records_test.cpp LIBS zolt_datagen_lib)
