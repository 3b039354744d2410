// The window layer's test facilities: window state, pending messages and
// injected window events.
#include "WindowRecords.h"

#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <algorithm>

using namespace zolt_win;

// --- test facilities ----------------------------------------------------------------

ZoltWindowState zoltWindowState(HWND hwnd) {
    // An unknown handle, or a window already being destroyed, yields this zeroed state with live
    // false.
    ZoltWindowState s = {};
    const Window* w = find(hwnd);
    if (!w || w->destroying)
        return s;
    s.live = true;
    s.visible = w->visible();
    s.minimized = w->minimized;
    s.maximized = w->maximized;
    s.outer = w->outer;
    // The client size comes from SDL and not from the record, so the two can differ: a recorded
    // width of 0 is 1 in SDL.
    if (w->sdl)
        SDL_GetWindowSize(w->sdl, &s.clientWidth, &s.clientHeight);
    s.style = w->style;
    s.title = w->title;
    s.className = w->className;
    return s;
}

size_t zoltPendingMessageCount() {
    return queue().size();
}

void zoltActivateWindow(HWND hwnd) {
    // Null is let through: activate then deactivates the current foreground window and leaves
    // none.
    if (hwnd && !find(hwnd))
        return;
    activate(hwnd);
}

void zoltInjectWindowEvent(HWND hwnd, uint8_t sdlWindowEventId, int32_t data1, int32_t data2) {
    ensureHook();
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    // SDL gives no window the id 0, so an event for a handle without an SDL window matches none.
    e.window.windowID = zoltSdlWindowFromHwnd(hwnd) ? SDL_GetWindowID(zoltSdlWindowFromHwnd(hwnd)) : 0;
    e.window.event = sdlWindowEventId;
    e.window.data1 = data1;
    e.window.data2 = data2;
    zoltDispatchSdlEvent(e);
}
