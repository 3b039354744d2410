# cmake -DRULES=<file> -DSTAMP=<file> -P CheckIncludes.cmake
# Holds the sources and headers of one library to its include rules. RULES
# sets LIBRARY, FILES (absolute paths), ROOT (the include root), OWN (the
# folders the library is made of), ALLOWED (the folders below it that it may
# include) and PRIVATE (headers, relative to ROOT, that only the library made
# of their folder may include). Every quoted include that names a folder of
# the engine is checked; a broken rule stops the build and names the file and
# the include.
cmake_minimum_required(VERSION 3.25)

include(${RULES})

set(engine_folders platform core graphics shell overlay models world objects frontend conversation program tools tests)
set(broken "")
list(JOIN OWN ", " own_text)
list(JOIN ALLOWED ", " allowed_text)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH rel ${ROOT} ${file})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" folder "${header}")
    list(FIND engine_folders ${folder} is_engine)
    if(is_engine EQUAL -1)
      continue()
    endif()
    list(FIND OWN ${folder} is_own)
    list(FIND ALLOWED ${folder} is_allowed)
    if(is_own EQUAL -1 AND is_allowed EQUAL -1)
      list(APPEND broken "${rel} includes ${header}: ${LIBRARY} may include only ${own_text}, ${allowed_text}")
      continue()
    endif()
    list(FIND PRIVATE ${header} is_private)
    if(NOT is_private EQUAL -1 AND is_own EQUAL -1)
      list(APPEND broken "${rel} includes ${header}, which is private to ${folder}/")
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
