# cmake -DRULES_DIR=<dir> -DLIBRARIES=<list> -P every_library_checked.cmake
# Fails unless every library named has its include rules written and checked
# by the build.
cmake_minimum_required(VERSION 3.25)
foreach(lib IN LISTS LIBRARIES)
  if(NOT EXISTS ${RULES_DIR}/${lib}.cmake OR NOT EXISTS ${RULES_DIR}/${lib}.checked)
    message(SEND_ERROR "${lib} is not held to include rules")
  endif()
endforeach()
