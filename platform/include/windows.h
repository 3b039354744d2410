// The Windows face of the platform layer: system services (files, clocks,
// command line, message box) and the window/message API.
#pragma once

#include "wintypes.h"

#include "winsys.h"
#if __has_include("winuser.h")
#include "winuser.h"
#endif

// A console mouse-event flag that windows.h defines on the platform; code with
// a name of its own spelled so undefines it after including windows.h.
#define DOUBLE_CLICK 0x0002
