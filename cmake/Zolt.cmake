# Options shared by every engine library, test, tool and fuzz target.

# The Windows headers would define min and max as macros; every file is built
# as a Windows build of the engine is, without them.
add_compile_definitions(NOMINMAX)

set(ZOLT_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(ZOLT_WERROR)
  list(APPEND ZOLT_WARNINGS -Werror)
endif()

if(ZOLT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZOLT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZOLT_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(ZOLT_CCACHE ccache)
if(ZOLT_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZOLT_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZOLT_CCACHE})
endif()

# Applies the project's warnings to one of its own targets. Never -ffast-math:
# collision depends on exact single-precision arithmetic.
function(zolt_engine_target target)
  target_compile_options(${target} PRIVATE ${ZOLT_WARNINGS})
endfunction()

# zolt_library(name SOURCES a.cpp ... DEPS lib ...)
# A static library for one engine folder; its folder is the include root, so
# other folders include "core/Log.h", "graphics/GfxDriver.h", ...
function(zolt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zolt_engine_target(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# zolt_folder_library(name DEPS ...) with zolt_include_fragments()
# Creates the static library of an engine folder whose sources are listed in
# one fragment per component (<component>.cmake beside the folder's
# CMakeLists.txt), each calling target_sources() on it.
function(zolt_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} STATIC)
  zolt_engine_target(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

macro(zolt_include_fragments)
  file(GLOB _zolt_fragments ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _zolt_fragments)
  foreach(_f ${_zolt_fragments})
    include(${_f})
  endforeach()
endmacro()

# zolt_leak_suppressions(target): in sanitizer builds leak detection stays on
# in every run of the executable, with the suppressions of cmake/lsan.supp
# built in (cmake/LeakChecks.cpp.in says how).
if(ZOLT_SANITIZE)
  file(READ ${PROJECT_SOURCE_DIR}/cmake/lsan.supp ZOLT_LSAN_TEXT)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                       ${PROJECT_SOURCE_DIR}/cmake/lsan.supp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/LeakChecks.cpp.in ${PROJECT_BINARY_DIR}/zolt_leak_checks.cpp @ONLY)
endif()
function(zolt_leak_suppressions target)
  if(ZOLT_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/zolt_leak_checks.cpp)
  endif()
endfunction()
