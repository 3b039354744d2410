// Input and window events injected as if SDL had reported them, so every
// listener of the bridge (the DirectInput face above all) sees them.
#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>

namespace {

// Position from the last injected motion or warp. Button events carry no coordinates of their own
// from the caller, so they take these.
int lastX = 0, lastY = 0;
Uint32 buttonState = 0;

// A window without an SDL counterpart gives 0, which SDL never uses as a window id.
Uint32 windowIdOf(HWND hwnd) {
    SDL_Window* w = zoltSdlWindowFromHwnd(hwnd);
    return w ? SDL_GetWindowID(w) : 0;
}

// Either subsystem being up is enough; before that the stamp is 0.
Uint32 now() {
    return SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_VIDEO) ? SDL_GetTicks() : 0;
}

} // namespace

void zoltInjectKey(int sdlScancode, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = now();
    // Key events take no window argument, so they go to whichever window is in the foreground at
    // the time of the call.
    e.key.windowID = windowIdOf(GetForegroundWindow());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = 0;
    e.key.keysym.scancode = (SDL_Scancode)sdlScancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)sdlScancode);
    e.key.keysym.mod = KMOD_NONE;
    zoltDispatchSdlEvent(e);
}

void zoltInjectMouseMotion(HWND hwnd, int x, int y, int dx, int dy) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = now();
    e.motion.windowID = windowIdOf(hwnd);
    e.motion.which = 0;
    e.motion.state = buttonState;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    lastX = x;
    lastY = y;
    zoltDispatchSdlEvent(e);
}

void zoltInjectMouseWarp(HWND hwnd, int x, int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = now();
    e.motion.windowID = windowIdOf(hwnd);
    // This id tells a warp from motion of the real mouse, which carries 0. The relative fields
    // stay 0 from the initializer.
    e.motion.which = ZOLT_WARP_MOUSEID;
    e.motion.state = buttonState;
    e.motion.x = x;
    e.motion.y = y;
    lastX = x;
    lastY = y;
    zoltDispatchSdlEvent(e);
}

void zoltInjectMouseButton(HWND hwnd, int sdlButton, bool down) {
    // SDL numbers buttons from 1, and the mask shifts by the number less one, so button 3 gives 4.
    // The bounds keep that shift inside 32 bits.
    if (sdlButton < 1 || sdlButton > 32)
        return;
    const Uint32 mask = SDL_BUTTON(sdlButton);
    // Updated before the dispatch, and kept for later motion events, which report the held buttons
    // from it.
    buttonState = down ? (buttonState | mask) : (buttonState & ~mask);
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = now();
    e.button.windowID = windowIdOf(hwnd);
    e.button.which = 0;
    e.button.button = (Uint8)sdlButton;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = lastX;
    e.button.y = lastY;
    zoltDispatchSdlEvent(e);
}

void zoltInjectMouseWheel(HWND hwnd, int clicks) {
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.timestamp = now();
    e.wheel.windowID = windowIdOf(hwnd);
    e.wheel.which = 0;
    e.wheel.x = 0;
    e.wheel.y = clicks;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    zoltDispatchSdlEvent(e);
}
