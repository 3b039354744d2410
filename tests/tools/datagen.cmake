zolt_add_test(datagen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/datagen_test.cpp ${CMAKE_CURRENT_LIST_DIR}/frontend_assets_test.cpp LIBS zolt_datagen_lib)
