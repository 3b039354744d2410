zolt_add_bench(shared_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_model_bench.cpp LIBS zolt_models)
