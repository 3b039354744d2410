zolt_add_test(frontend_text_box_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_box_test.cpp LIBS zolt_game)
