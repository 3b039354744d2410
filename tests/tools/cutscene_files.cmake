zolt_add_test(cutscene_files_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutscene_files_test.cpp LIBS zolt_datagen_lib)
