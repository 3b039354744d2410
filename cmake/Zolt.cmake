# Options shared by every engine library, test, tool and fuzz target.

# The Windows headers would define min and max as macros; every file is built
# as a Windows build of the engine is, without them.
add_compile_definitions(NOMINMAX)

set(ZOLT_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(ZOLT_WERROR)
  list(APPEND ZOLT_WARNINGS -Werror)
endif()

if(ZOLT_SANITIZE)
  # float-cast-overflow is not part of undefined: a float far outside an
  # integer's range (a position from a file) must be caught too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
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

# zolt_library(name [SOURCES a.cpp ...] [DEPS lib ...])
# The static library of one engine folder; the project root is its include
# root, so other folders include "core/Log.h", "graphics/GfxDriver.h", ...
# A folder whose sources are listed in one fragment per component
# (<component>.cmake beside its CMakeLists.txt, each calling target_sources()
# on the library) names no SOURCES and calls zolt_include_fragments() after.
function(zolt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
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

# zolt_include_rules(target OWN folder... MAY_INCLUDE folder... PRIVATE header...
#                    [FILES_IN folder...])
# Records the folders a library is made of, the folders below it that its
# code may include, and its headers that no other library may include. Its
# files are those of its OWN folders, or of the FILES_IN folders (relative to
# the project root) when a library is one part of a folder.
function(zolt_include_rules target)
  cmake_parse_arguments(ARG "" "" "OWN;MAY_INCLUDE;PRIVATE;FILES_IN" ${ARGN})
  if(NOT ARG_FILES_IN)
    set(ARG_FILES_IN ${ARG_OWN})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZOLT_RULED_LIBRARIES ${target})
  set_target_properties(${target} PROPERTIES ZOLT_OWN "${ARG_OWN}" ZOLT_MAY_INCLUDE "${ARG_MAY_INCLUDE}"
                                             ZOLT_FILES_IN "${ARG_FILES_IN}")
  set_property(GLOBAL APPEND PROPERTY ZOLT_PRIVATE_HEADERS ${ARG_PRIVATE})
endfunction()

# Once every ruled library exists: each one's build first checks the includes
# of its sources and headers (cmake/CheckIncludes.cmake), so an include that
# breaks a rule fails the build, naming the file and the include.
function(zolt_check_include_rules)
  get_property(libraries GLOBAL PROPERTY ZOLT_RULED_LIBRARIES)
  get_property(private GLOBAL PROPERTY ZOLT_PRIVATE_HEADERS)
  foreach(lib IN LISTS libraries)
    get_target_property(own ${lib} ZOLT_OWN)
    get_target_property(allowed ${lib} ZOLT_MAY_INCLUDE)
    get_target_property(files_in ${lib} ZOLT_FILES_IN)
    set(files "")
    foreach(folder IN LISTS files_in)
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
      list(APPEND files ${found})
    endforeach()
    set(rules ${CMAKE_BINARY_DIR}/include_rules/${lib}.cmake)
    set(stamp ${CMAKE_BINARY_DIR}/include_rules/${lib}.checked)
    file(CONFIGURE OUTPUT ${rules} CONTENT "set(LIBRARY ${lib})
set(ROOT \"${PROJECT_SOURCE_DIR}\")
set(OWN ${own})
set(ALLOWED ${allowed})
set(PRIVATE ${private})
set(FILES \"${files}\")
")
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
      DEPENDS ${files} ${rules} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
      COMMENT "Checking the include rules of ${lib}"
      VERBATIM)
    add_custom_target(${lib}_include_rules DEPENDS ${stamp})
    add_dependencies(${lib} ${lib}_include_rules)
  endforeach()
endfunction()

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

# zolt_unfused_arithmetic(LIBRARIES lib ... SOURCES_OF target file ...)
# The one list of the code built with -ffp-contract=off, whose results must
# not depend on whether the compiler fuses multiply-adds: whole LIBRARIES,
# and the files (relative to the project root) of the library SOURCES_OF
# names. Called once, after every library exists.
function(zolt_unfused_arithmetic)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;SOURCES_OF" ${ARGN})
  foreach(lib IN LISTS ARG_LIBRARIES)
    target_compile_options(${lib} PRIVATE -ffp-contract=off)
  endforeach()
  if(ARG_SOURCES_OF)
    list(POP_FRONT ARG_SOURCES_OF target)
    list(TRANSFORM ARG_SOURCES_OF PREPEND ${PROJECT_SOURCE_DIR}/)
    set_source_files_properties(${ARG_SOURCES_OF} TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
  endif()
endfunction()
