zolt_add_bench(collision SOURCES ${CMAKE_CURRENT_LIST_DIR}/collision_bench.cpp LIBS zolt_models)
