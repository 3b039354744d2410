// The Windows face of the platform layer: system services (files, clocks,
// command line, message box) and the window/message API.
#pragma once

#include "wintypes.h"

#include "winsys.h"
#if __has_include("winuser.h")
#include "winuser.h"
#endif
