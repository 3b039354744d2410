/*
 * Creates the main window, runs the engine while it exists, and turns window messages into two
 * effects: Config::running goes on or off, and the input devices are acquired or released. The
 * window procedure reaches the engine through the globals for the settings and the two drivers,
 * and tests them for null because messages arrive before these exist. Closing passes from WM_CLOSE
 * through DestroyWindow to WM_DESTROY, whose quit message ends the main loop.
 */
#include "program/WinMain.h"

#include <cstdlib>
#include <ctime>

#include "core/Config.h"
#include "core/Log.h"
#include "graphics/GfxDriver.h"
#include "program/RunEngine.h"
#include "shell/InputInterface.h"

HINSTANCE globalInstanceHandle = nullptr;
HWND globalWindowHandle = nullptr;

namespace {

// Activation messages come during window creation and the graphics driver's
// initialisation too, before the input driver or even the settings exist.
void acquireBoth() {
    if (!globalInputDriver)
        return;
    globalInputDriver->acquireKeyboard();
    globalInputDriver->acquireMouse();
}

void releaseBoth() {
    if (!globalInputDriver)
        return;
    globalInputDriver->unacquireKeyboard();
    globalInputDriver->unacquireMouse();
}

// Without settings the change is dropped, so a message during window creation has no effect on the
// later value of the flag.
void setRunning(bool running) {
    if (globalConfig)
        globalConfig->running = running;
}

bool fullscreenDriver() {
    return globalGfxDriver && globalGfxDriver->fullscreen;
}

} // namespace

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        setRunning(false);
        // Only posts WM_QUIT; the loop ends when pumpMessage takes that message and sets
        // Config::quit.
        PostQuitMessage(0);
        return 0;

    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
            logLine("Stopping engine frop running..");
            setRunning(false);
        } else if (wParam == SIZE_RESTORED) {
            if (globalGfxDriver) {
                // Both sizes must agree before the engine resumes: with a driver of 800 by 600, a
                // client area of 800 by 581 passes, since 581 + 19 = 600. Any other size leaves
                // the run flag as it was.
                if (LOWORD(lParam) == globalGfxDriver->width &&
                    HIWORD(lParam) + 19 == globalGfxDriver->height) {
                    logLine("size matches that of driver - letting engine run again");
                    setRunning(true);
                } else {
                    logLine("not running again - expecting window of size (%i,%i)", globalGfxDriver->width,
                            globalGfxDriver->height);
                }
            }
        } else {
            logLine("MESSAGE - size - unknown");
        }
        break;

    case WM_ACTIVATE:
        switch (LOWORD(wParam)) {
        case WA_ACTIVE:
        case WA_CLICKACTIVE:
            // Also while minimised: a window activated from the task bar is
            // activated before it is restored, and the restore brings no
            // activation of its own, so this is what lets the engine run
            // again whatever size the restore reports.
            setRunning(true);
            acquireBoth();
            break;
        case WA_INACTIVE:
            setRunning(false);
            // The flag is cleared first, then the devices are given up, so other programs get the
            // input while this window is inactive.
            releaseBoth();
            break;
        default:
            logLine("MESSAGE - Other activate message");
            break;
        }
        return 0;

    case WM_CLOSE:
        setRunning(false);
        // Sends WM_DESTROY to this same procedure before it returns. Returning 0 keeps
        // DefWindowProcA from destroying the window a second time.
        DestroyWindow(window);
        return 0;

    case WM_SETCURSOR:
        // A nonzero result stops DefWindowProcA from setting the class's arrow cursor. In a
        // window, or while the engine is paused, the arrow is still set.
        if (globalGfxDriver && globalConfig && globalConfig->running && globalGfxDriver->fullscreen)
            return 1;
        break;

    case WM_GETMINMAXINFO:
        if (lParam) {
            MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // Sets only the smallest size the user can drag the window to; the other limits keep
            // the values the system filled in.
            info->ptMinTrackSize.x = 100;
            info->ptMinTrackSize.y = 100;
        }
        break;

    case WM_NCHITTEST:
        // Calling every point client area leaves no title bar or border to drag while the driver
        // is fullscreen.
        if (fullscreenDriver())
            return HTCLIENT;
        break;

    case WM_SYSCOMMAND:
        if ((wParam == SC_MAXIMIZE || wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MONITORPOWER) &&
            fullscreenDriver())
            return 1;
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND) {
            logLine("MESSAGE - PBT_APMQUERYSUSPEND. Stopping engine from running.");
            setRunning(false);
            return 1;
        }
        if (wParam == PBT_APMRESUMESUSPEND) {
            logLine("MESSAGE - PBT_APMRESUMESUSPEND. Letting engine run again..");
            setRunning(true);
            return 1;
        }
        break;

    case WM_ENTERSIZEMOVE:
        logLine("stopping engine..");
        setRunning(false);
        // Dragging or resizing runs in a message loop of the system's own, so the devices are
        // given up until WM_EXITSIZEMOVE takes them back.
        releaseBoth();
        break;

    case WM_EXITSIZEMOVE:
        acquireBoth();
        logLine("letting engine run again..");
        setRunning(true);
        break;

    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// CreateWindowExA calls WndProc before it returns, so the first messages come while
// globalWindowHandle is still null; WndProc therefore works with its own window argument.
void createMainWindow(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "D3D Window";
    RegisterClassA(&windowClass);

    // A missing window is not checked here: the graphics driver cannot start
    // without one, and that failure ends the program.
    globalWindowHandle =
        CreateWindowExA(0, "D3D Window", "ZOLT - Cavernwright", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, nullptr);
    // Hidden until the graphics driver sizes and shows it.
    UpdateWindow(globalWindowHandle);
    ShowWindow(globalWindowHandle, SW_HIDE);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    globalInstanceHandle = hInstance;
    std::srand((unsigned)std::time(nullptr));

    createMainWindow(hInstance);

    runEngine();

    // SendMessageA returns only after WndProc has handled the close, so the messages of the
    // window's destruction still find both drivers alive. If the user has already closed the
    // window, the handle is no longer valid and the call does nothing.
    SendMessageA(globalWindowHandle, WM_CLOSE, 0, 0);
    // The tests for null cover a start-up that ended early, and clearing each pointer after its
    // delete keeps the null checks in WndProc truthful.
    if (globalInputDriver) {
        delete globalInputDriver;
        globalInputDriver = nullptr;
    }
    if (globalGfxDriver) {
        delete globalGfxDriver;
        globalGfxDriver = nullptr;
    }
    return 0;
}
