zolt_add_test(pixelfont_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixelfont_test.cpp LIBS zolt_datagen_lib)
