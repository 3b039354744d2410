zolt_add_fuzzer(conversation SOURCES ${CMAKE_CURRENT_LIST_DIR}/conversation_fuzz.cpp LIBS zolt_game)
