zolt_add_test(m5_budget_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/m5_budget_test.cpp LIBS zolt_models)
add_dependencies(m5_budget_test zolt_datamodule)
