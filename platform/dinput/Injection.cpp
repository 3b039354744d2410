// Synthesized SDL events for tests and the automation script, handed to the
// bridge like events taken from SDL's queue.
#include "DinputInternal.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/sdl_bridge.h"

#include <SDL.h>

namespace {

// The SDL window of the focused window, when there is one, so that other
// listeners see the event where SDL would have delivered it.
Uint32 focusedWindowId() {
    SDL_Window* window = zoltSdlWindowFromHwnd(zoltForegroundHwnd());
    return window ? SDL_GetWindowID(window) : 0;
}

// Where injected motion has taken the pointer, as SDL reports it beside the
// relative motion (the Windows face's cursor follows it).
int pointerX = 0;
int pointerY = 0;

} // namespace

void zoltDinputInjectScancode(int sdlScancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = focusedWindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = 0;
    e.key.keysym.scancode = (SDL_Scancode)sdlScancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)sdlScancode);
    e.key.keysym.mod = KMOD_NONE;
    zoltDispatchSdlEvent(e);
}

bool zoltDinputInjectKey(unsigned dikCode, bool down) {
    int scancode = zoltDinputScancodeOfDik(dikCode);
    if (scancode < 0)
        return false;
    zoltDinputInjectScancode(scancode, down);
    return true;
}

void zoltDinputInjectMouseButton(int button, bool down) {
    static const Uint8 kButtons[4] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
    if (button < 0 || button > 3)
        return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = focusedWindowId();
    e.button.which = 0;
    e.button.button = kButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    zoltDispatchSdlEvent(e);
}

void zoltDinputInjectMouseMotion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = focusedWindowId();
    e.motion.which = 0;
    pointerX += dx;
    pointerY += dy;
    e.motion.x = pointerX;
    e.motion.y = pointerY;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    zoltDispatchSdlEvent(e);
}

void zoltDinputInjectMouseWheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.timestamp = SDL_GetTicks();
    e.wheel.windowID = focusedWindowId();
    e.wheel.which = 0;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    zoltDispatchSdlEvent(e);
}
