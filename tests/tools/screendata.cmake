# The generated small font and screens as a player reads them.
zolt_add_test(pixelfont_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixelfont_test.cpp LIBS zolt_datagen_lib)
zolt_add_test(screen_contrast_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_contrast_test.cpp LIBS zolt_datagen_lib)
