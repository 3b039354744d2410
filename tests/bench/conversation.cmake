zolt_add_bench(conversation SOURCES ${CMAKE_CURRENT_LIST_DIR}/conversation_bench.cpp LIBS zolt_game)
