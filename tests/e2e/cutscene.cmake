# The real program on the demo module: the splash, the intro and the
# gravestone and window pictures as a player sees them.
if(TARGET zolt)
  zolt_add_test(zolt_cutscene_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutscene_e2e_test.cpp)
  target_compile_definitions(zolt_cutscene_e2e_test PRIVATE ZOLT_EXECUTABLE="$<TARGET_FILE:zolt>")
  add_dependencies(zolt_cutscene_e2e_test zolt)
  if(TARGET zolt_datamodule)
    add_dependencies(zolt_cutscene_e2e_test zolt_datamodule)
  endif()
  find_path(ZOLT_CUTSCENE_STB_INCLUDE stb/stb_image.h PATHS /usr/include)
  find_library(ZOLT_CUTSCENE_STB_LIBRARY NAMES libstb.a stb)
  target_include_directories(zolt_cutscene_e2e_test PRIVATE ${ZOLT_CUTSCENE_STB_INCLUDE})
  target_link_libraries(zolt_cutscene_e2e_test PRIVATE ${ZOLT_CUTSCENE_STB_LIBRARY})
endif()
