zolt_add_test(model_instance_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_instance_test.cpp LIBS zolt_models zolt_graphics)
