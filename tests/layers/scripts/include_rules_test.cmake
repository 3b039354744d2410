# cmake -DCHECK=<CheckIncludes.cmake> -DSCRATCH=<dir> -P include_rules_test.cmake
# Each case: one source file in a scratch tree, the rules of the library it
# belongs to, and whether the check passes or what it must say.
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# run_case(what FILE path CONTENT text OWN ... ALLOWED ... PRIVATE ... EXPECT ok|message)
function(run_case what)
  cmake_parse_arguments(ARG "" "FILE;CONTENT;EXPECT" "OWN;ALLOWED;PRIVATE" ${ARGN})
  file(REMOVE_RECURSE ${SCRATCH})
  file(WRITE ${SCRATCH}/${ARG_FILE} "${ARG_CONTENT}")
  file(WRITE ${SCRATCH}/rules.cmake "set(LIBRARY zolt_case)
set(ROOT \"${SCRATCH}\")
set(OWN ${ARG_OWN})
set(ALLOWED ${ARG_ALLOWED})
set(PRIVATE ${ARG_PRIVATE})
set(FILES \"${SCRATCH}/${ARG_FILE}\")
")
  execute_process(COMMAND ${CMAKE_COMMAND} -DRULES=${SCRATCH}/rules.cmake -DSTAMP=${SCRATCH}/checked -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok FALSE)
  if(ARG_EXPECT STREQUAL "ok")
    if(result EQUAL 0 AND EXISTS ${SCRATCH}/checked)
      set(ok TRUE)
    endif()
  else()
    string(FIND "${err}" "${ARG_EXPECT}" at)
    if(NOT result EQUAL 0 AND NOT at EQUAL -1 AND NOT EXISTS ${SCRATCH}/checked)
      set(ok TRUE)
    endif()
  endif()
  if(NOT ok)
    message(SEND_ERROR "${what}: expected ${ARG_EXPECT}, got exit ${result}:\n${err}")
  endif()
endfunction()

run_case("an object including the front end"
  FILE objects/BookObject.cpp CONTENT "#include \"core/Log.h\"\n#include \"frontend/FrontEnd.h\"\n"
  OWN world objects ALLOWED core graphics
  EXPECT "objects/BookObject.cpp includes frontend/FrontEnd.h: zolt_case may include only world, objects, core, graphics")
run_case("an include indented and spaced after the hash"
  FILE conversation/UWDialogVM.cpp CONTENT "  #  include \"frontend/UiPalette.h\"\n"
  OWN conversation ALLOWED core
  EXPECT "conversation/UWDialogVM.cpp includes frontend/UiPalette.h")
run_case("a header private to another library"
  FILE frontend/Gui.cpp CONTENT "#include \"objects/BoxIndices.h\"\n"
  OWN frontend ALLOWED world objects PRIVATE objects/BoxIndices.h
  EXPECT "frontend/Gui.cpp includes objects/BoxIndices.h, which is private to objects/")
run_case("a private header inside the library of its folder"
  FILE objects/DoorObject.cpp CONTENT "#include \"world/ViewPoint.h\"\n#include \"objects/BoxIndices.h\"\n"
  OWN world objects ALLOWED core PRIVATE world/ViewPoint.h objects/BoxIndices.h
  EXPECT ok)
run_case("the core including the shell"
  FILE core/Log.cpp CONTENT "#include \"shell/InputEvent.h\"\n"
  OWN core
  EXPECT "core/Log.cpp includes shell/InputEvent.h: zolt_case may include only core")
run_case("the shell including the overlay above it"
  FILE shell/MouseControl.cpp CONTENT "#include \"core/Log.h\"\n#include \"overlay/FontManager.h\"\n"
  OWN shell ALLOWED core graphics
  EXPECT "shell/MouseControl.cpp includes overlay/FontManager.h")
run_case("models including the world"
  FILE models/Animation.cpp CONTENT "#include \"world/World.h\"\n"
  OWN models ALLOWED core graphics
  EXPECT "models/Animation.cpp includes world/World.h")
run_case("the program including the game"
  FILE program/RunEngine.cpp CONTENT "#include \"frontend/Application.h\"\n#include \"overlay/FontManager.h\"\n"
  OWN program ALLOWED core graphics shell overlay models world objects conversation frontend
  EXPECT ok)
run_case("allowed folders, system headers, local names and comments"
  FILE conversation/UWDialogVM.cpp
  CONTENT "#include <string>\n#include \"UWDialogVM.h\"\n#include \"core/Log.h\"\n// #include \"frontend/FrontEnd.h\"\n#include \"stb/stb_image.h\"\n"
  OWN conversation ALLOWED core
  EXPECT ok)
run_case("a relative path up to a folder above"
  FILE objects/BookObject.cpp CONTENT "#include \"../frontend/FrontEnd.h\"\n"
  OWN world objects ALLOWED core
  EXPECT "objects/BookObject.cpp includes ../frontend/FrontEnd.h (frontend/FrontEnd.h): zolt_case may include only")
run_case("a folder above in angle brackets"
  FILE objects/BookObject.cpp CONTENT "#include <frontend/FrontEnd.h>\n"
  OWN world objects ALLOWED core
  EXPECT "objects/BookObject.cpp includes frontend/FrontEnd.h: zolt_case may include only")
run_case("a detour through an allowed folder"
  FILE models/Animation.cpp CONTENT "#include \"core/../world/World.h\"\n"
  OWN models ALLOWED core graphics
  EXPECT "models/Animation.cpp includes core/../world/World.h (world/World.h)")
run_case("a private header reached by a relative path"
  FILE frontend/Gui.cpp CONTENT "#include \"./../objects/BoxIndices.h\"\n"
  OWN frontend ALLOWED world objects PRIVATE objects/BoxIndices.h
  EXPECT "frontend/Gui.cpp includes ./../objects/BoxIndices.h (objects/BoxIndices.h), which is private to objects/")
run_case("a platform face including the engine"
  FILE platform/win/Window.cpp CONTENT "#include <SDL.h>\n#include \"windows.h\"\n#include \"../../core/Log.h\"\n"
  OWN platform
  EXPECT "platform/win/Window.cpp includes ../../core/Log.h (core/Log.h): zolt_case may include only platform")
run_case("a platform face's own and neighbouring headers"
  FILE platform/d3d9/Device.cpp CONTENT "#include \"Device.h\"\n#include \"../d3dx/ImageCodec.h\"\n#include <GL/gl.h>\n#include \"zolt_platform/sdl_bridge.h\"\n"
  OWN platform
  EXPECT ok)
run_case("relative paths within the library"
  FILE objects/DoorObject.cpp CONTENT "#include \"../world/Map.h\"\n#include \"./DoorObject.h\"\n#include \"../../outside/x.h\"\n"
  OWN world objects ALLOWED core
  EXPECT ok)
