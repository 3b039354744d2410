# cmake -DRULES=<file> -DSTAMP=<file> -P CheckIncludes.cmake
# Holds the sources and headers of one library to its include rules. RULES
# sets LIBRARY, FILES (absolute paths), ROOT (the include root), OWN (the
# folders the library is made of), ALLOWED (the folders below it that it may
# include) and PRIVATE (headers, relative to ROOT, that only the library made
# of their folder may include). Every include is checked, quoted or in angle
# brackets, by the file it reaches: a quoted name that starts with "./" or
# "../", or that names a file beside the including one, is taken from the
# including file's folder, as the compiler takes it; any other name from the
# include root. When what it reaches lies in a folder of the engine, that
# folder must be one of the library's own or one it may include. A broken
# rule stops the build and names the file and the include.
cmake_minimum_required(VERSION 3.25)

include(${RULES})

set(engine_folders platform core graphics shell overlay models world objects frontend conversation program tools tests)
set(broken "")
list(JOIN OWN ", " own_text)
list(JOIN ALLOWED ", " allowed_text)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH rel ${ROOT} ${file})
  get_filename_component(here ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(\"([^\"]*)\"|<([^>]*)>)")
      continue()
    endif()
    if(CMAKE_MATCH_2)
      set(header "${CMAKE_MATCH_2}")
      set(quoted TRUE)
    else()
      set(header "${CMAKE_MATCH_3}")
      set(quoted FALSE)
    endif()
    if(quoted AND (header MATCHES "^\\.\\.?/" OR EXISTS "${here}/${header}"))
      cmake_path(SET reached NORMALIZE "${here}/${header}")
    else()
      cmake_path(SET reached NORMALIZE "${ROOT}/${header}")
    endif()
    cmake_path(IS_PREFIX ROOT "${reached}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH reached ${ROOT} ${reached})
    if(NOT reached MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" folder "${reached}")
    set(through "")
    if(NOT reached STREQUAL header)
      set(through " (${reached})")
    endif()
    list(FIND engine_folders ${folder} is_engine)
    if(is_engine EQUAL -1)
      continue()
    endif()
    list(FIND OWN ${folder} is_own)
    list(FIND ALLOWED ${folder} is_allowed)
    if(is_own EQUAL -1 AND is_allowed EQUAL -1)
      list(APPEND broken "${rel} includes ${header}${through}: ${LIBRARY} may include only ${own_text}, ${allowed_text}")
      continue()
    endif()
    list(FIND PRIVATE ${reached} is_private)
    if(NOT is_private EQUAL -1 AND is_own EQUAL -1)
      list(APPEND broken "${rel} includes ${header}${through}, which is private to ${folder}/")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Include rules of ${LIBRARY} broken:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
