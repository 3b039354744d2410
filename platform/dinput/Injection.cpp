// Input for tests and the automation script in DirectInput's terms: the
// Windows face makes the SDL events (one road, one clock for their time
// stamps), aimed at the focused window as SDL would deliver them.
#include "DinputInternal.h"
#include "winuser.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>

namespace {

// Where injected motion has taken the pointer, as SDL reports it beside the
// relative motion (the Windows face's cursor follows it).
int pointerX = 0;
int pointerY = 0;

} // namespace

void zoltDinputInjectScancode(int sdlScancode, bool down) {
    zoltInjectKey(sdlScancode, down);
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
    zoltInjectMouseButton(GetForegroundWindow(), kButtons[button], down);
}

void zoltDinputInjectMouseMotion(int dx, int dy) {
    pointerX += dx;
    pointerY += dy;
    zoltInjectMouseMotion(GetForegroundWindow(), pointerX, pointerY, dx, dy);
}

void zoltDinputInjectMouseWheel(int notches) {
    zoltInjectMouseWheel(GetForegroundWindow(), notches);
}
