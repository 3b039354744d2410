# The real program in full screen loses its device when it loses the focus,
# and draws again once it has it back.
if(TARGET zolt)
  zolt_add_test(zolt_lost_device_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lost_device_e2e_test.cpp)
  target_compile_definitions(zolt_lost_device_e2e_test PRIVATE ZOLT_EXECUTABLE="$<TARGET_FILE:zolt>")
  add_dependencies(zolt_lost_device_e2e_test zolt)
  if(TARGET zolt_datamodule)
    add_dependencies(zolt_lost_device_e2e_test zolt_datamodule)
  endif()
  find_path(ZOLT_LOST_STB_INCLUDE stb/stb_image.h PATHS /usr/include)
  find_library(ZOLT_LOST_STB_LIBRARY NAMES libstb.a stb)
  target_include_directories(zolt_lost_device_e2e_test PRIVATE ${ZOLT_LOST_STB_INCLUDE})
  target_link_libraries(zolt_lost_device_e2e_test PRIVATE ${ZOLT_LOST_STB_LIBRARY})
endif()
