/*
 * Ends the process through the C runtime, after handing the exit code to an installed hook.
 */
#include "winuser.h"
#include "zolt_platform/win_testing.h"

#include <cstdio>
#include <cstdlib>

namespace {
ZoltExitHook exitHook = nullptr;
}

void zoltSetExitHook(ZoltExitHook hook) {
    exitHook = hook;
}

VOID WINAPI ExitProcess(UINT uExitCode) {
    if (exitHook)
        exitHook(uExitCode);
    std::fflush(nullptr);
    std::exit((int)uExitCode);
}
