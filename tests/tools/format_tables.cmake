# The generator's format tables against the engine's.
zolt_add_test(format_tables_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/format_tables_test.cpp LIBS zolt_datagen_lib zolt_game)
