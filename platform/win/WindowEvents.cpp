// SDL's window, mouse and quit events turned into the window messages the
// platform would have sent.
#include "WindowRecords.h"

#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

namespace zolt_win {

void readSdlClientSize(Window& w) {
    if (!w.sdl)
        return;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    const int b = borderOf(w.style), c = captionOf(w.style);
    w.clientWidth = cw;
    w.clientHeight = ch;
    w.outer.right = w.outer.left + cw + 2 * b;
    w.outer.bottom = w.outer.top + ch + 2 * b + c;
}

// The window becomes the foreground window, as a click or the task bar makes
// it: the old one is deactivated first.
static void takeForeground(HWND hwnd) {
    HWND old = zoltForegroundHwnd();
    if (old == hwnd)
        return;
    zoltSetForegroundHwnd(hwnd);
    if (find(old))
        post(old, WM_ACTIVATE, activateParam(WA_INACTIVE, old), (LPARAM)hwnd);
    post(hwnd, WM_ACTIVATE, activateParam(WA_ACTIVE, hwnd), (LPARAM)old);
}

// SDL reports what happened to its windows; the platform would have sent
// these as window messages, so they are posted to the window's queue. What
// this layer did itself (and SDL echoes later) changes no state and is dropped.
static void onSdlEvent(const SDL_Event& e, void*) {
    if (e.type == SDL_QUIT) {
        // A termination request (a signal, or the last window closed):
        // every window is asked to close, as a person closing it would.
        for (auto& [handle, w] : windows())
            if (!w->destroying)
                post(w->hwnd, WM_CLOSE, 0, 0);
        return;
    }
    if (e.type == SDL_MOUSEMOTION) {
        Window* w = find(zoltHwndFromSdlWindowId(e.motion.windowID));
        POINT origin = w ? clientOrigin(*w) : POINT{0, 0};
        cursorPos.x = origin.x + e.motion.x;
        cursorPos.y = origin.y + e.motion.y;
        return;
    }
    if (e.type != SDL_WINDOWEVENT)
        return;
    HWND hwnd = zoltHwndFromSdlWindowId(e.window.windowID);
    Window* w = find(hwnd);
    if (!w || w->destroying)
        return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        takeForeground(hwnd);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (zoltForegroundHwnd() != hwnd)
            break;
        zoltSetForegroundHwnd(nullptr);
        post(hwnd, WM_ACTIVATE, activateParam(WA_INACTIVE, hwnd), 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (w->minimized)
            break;
        w->minimized = true;
        w->maximized = false;
        post(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        // A minimised window is no longer the foreground window: the
        // platform deactivates it right after the size message.
        if (zoltForegroundHwnd() == hwnd) {
            zoltSetForegroundHwnd(nullptr);
            post(hwnd, WM_ACTIVATE, activateParam(WA_INACTIVE, hwnd), 0);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (w->maximized)
            break;
        w->maximized = true;
        w->minimized = false;
        readSdlClientSize(*w);
        post(hwnd, WM_SIZE, SIZE_MAXIMIZED, sizeParam(w->clientWidth, w->clientHeight));
        break;
    case SDL_WINDOWEVENT_RESTORED: {
        if (!w->minimized && !w->maximized)
            break;
        const bool wasMinimized = w->minimized;
        w->minimized = w->maximized = false;
        readSdlClientSize(*w);
        post(hwnd, WM_SIZE, SIZE_RESTORED, sizeParam(w->clientWidth, w->clientHeight));
        // Restored from the task bar while no window of ours has the focus:
        // it comes back as the foreground window.
        if (wasMinimized && !zoltForegroundHwnd())
            takeForeground(hwnd);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: {
        if (w->minimized)
            break;
        if (e.window.data1 == w->clientWidth && e.window.data2 == w->clientHeight)
            break;
        const int b = borderOf(w->style), c = captionOf(w->style);
        w->clientWidth = e.window.data1;
        w->clientHeight = e.window.data2;
        w->outer.right = w->outer.left + w->clientWidth + 2 * b;
        w->outer.bottom = w->outer.top + w->clientHeight + 2 * b + c;
        post(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             sizeParam(w->clientWidth, w->clientHeight));
        break;
    }
    case SDL_WINDOWEVENT_MOVED: {
        POINT origin = clientOrigin(*w);
        if (e.window.data1 == origin.x && e.window.data2 == origin.y)
            break;
        const LONG width = w->outer.right - w->outer.left, height = w->outer.bottom - w->outer.top;
        w->outer.left = e.window.data1 - borderOf(w->style);
        w->outer.top = e.window.data2 - borderOf(w->style) - captionOf(w->style);
        w->outer.right = w->outer.left + width;
        w->outer.bottom = w->outer.top + height;
        post(hwnd, WM_MOVE, 0, MAKELPARAM(e.window.data1, e.window.data2));
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        post(hwnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void ensureHook() {
    if (hookInstalled)
        return;
    hookInstalled = true;
    zoltAddSdlEventHook(onSdlEvent, nullptr);
}

bool ensureVideo() {
    ensureHook();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace zolt_win
