zolt_add_test(objects_decorations_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/decorations_test.cpp LIBS zolt_game zolt_graphics)
if(EXISTS ${PROJECT_SOURCE_DIR}/models/ModelInstance.h)
  target_compile_definitions(objects_decorations_test PRIVATE OBJECTS_TEST_HAVE_MODEL_INSTANCE=1)
endif()
