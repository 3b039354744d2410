/*
 * Turns button changes and mouse motion into state and events for the installed binding table.
 * Button changes enter through dispatchButton, which updates the state, adds modifier bits, then
 * calls the bound handler and after it the listeners. releaseAll, releaseStale and
 * processKeyRepeat send their own events down that same path, so state and handlers stay in step.
 * Handlers run inside these calls and may install another table, so bindings and state are read
 * again after a dispatch. Motion goes through moveMouse, which scales it and keeps it in the
 * current range.
 */
#include "shell/HashTableInputDriver.h"

#include <windows.h>

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "shell/ButtonModifier.h"
#include "shell/InputEvent.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseRange.h"
#include "shell/ScanCodeToAscii.h"

namespace {

// Wrapped because timeGetTime has the Windows calling convention, while repeatClock points to a
// plain function.
u32 systemMilliseconds() {
    return timeGetTime();
}

struct ModifierKey {
    u16 code;
    u16 bit;
};
// The right-hand Ctrl and Alt codes are the left-hand ones plus 128: 29 and 157, 56 and 184.
constexpr ModifierKey kModifierKeys[] = {
    {29, MODIFIER_LCTRL},  {157, MODIFIER_RCTRL}, {42, MODIFIER_LSHIFT},
    {54, MODIFIER_RSHIFT}, {56, MODIFIER_LALT},   {184, MODIFIER_RALT},
};

// Repeats one key may send in a single poll. A long stall (or repeat switched
// on while a key is held) would otherwise send a pair for every interval
// missed; beyond this the schedule restarts from now.
constexpr int kMaxRepeatsPerPoll = 16;

} // namespace

u32 (*HashTableInputDriver::repeatClock)() = systemMilliseconds;

HashTableInputDriver::HashTableInputDriver() : bindings(nullptr), range(nullptr) {
    mouse[0] = mouse[1] = mouse[2] = 0.0;
    // Zeroed here because clearState leaves this array alone: it has to outlive a change of table.
    std::memset(releasedEarly, 0, sizeof(releasedEarly));
    reset();
}

HashTableInputDriver::~HashTableInputDriver() = default;

void HashTableInputDriver::reset() {
    clampMousePosition();
    clearState();
}

void HashTableInputDriver::clampMousePosition() {
    if (!range) {
        mouse[0] = mouse[1] = mouse[2] = 0.0;
        return;
    }
    range->clampPosition(mouse);
}

void HashTableInputDriver::clearState() {
    std::memset(state, 0, sizeof(state));
    std::memset(pressedSince, 0, sizeof(pressedSince));
    std::memset(modsAtPress, 0, sizeof(modsAtPress));
    std::memset(pressTime, 0, sizeof(pressTime));
    std::memset(lastRepeat, 0, sizeof(lastRepeat));
}

void HashTableInputDriver::setMouseRange(MouseRange* newRange, u32) {
    range = newRange;
    clampMousePosition();
}

MouseRange* HashTableInputDriver::getMouseRange() {
    return range;
}

void HashTableInputDriver::setBindings(KeyBindingTable* table, u32 userData) {
    // The order matters: the releases must reach the old table's handlers, and they need the state
    // that clearState wipes. releasedEarly survives, so the device's later release of a key still
    // held is dropped instead of being logged as a double event.
    releaseAll(userData);
    clearState();
    bindings = table;
}

KeyBindingTable* HashTableInputDriver::getBindings() {
    return bindings;
}

void HashTableInputDriver::releaseAll(u32 userData) {
    for (u16 code = 0; code < BUTTON_COUNT; ++code) {
        if (!state[code] || isModifierKey(code) || code == MOUSE_WHEEL_UP || code == MOUSE_WHEEL_DOWN)
            continue;
        releasedEarly[code] = 1;
        dispatchButton(userData, code, false, 0, false);
    }
    // Modifiers go last, so that the releases sent above still carry their bits.
    for (const ModifierKey& m : kModifierKeys) {
        if (state[m.code]) {
            releasedEarly[m.code] = 1;
            dispatchButton(userData, m.code, false, 0, false);
        }
    }
    std::memset(pressedSince, 0, sizeof(pressedSince));
}

void HashTableInputDriver::releaseStale(u32 userData, u16 first, u16 end, const bool* stillDown,
                                        u32 timeStamp) {
    // Pass 0 releases ordinary codes, pass 1 the modifier keys. With first = 10, code 12 is looked
    // up in stillDown[2].
    for (int pass = 0; pass < 2; ++pass) {
        for (u16 code = first; code < end && code < BUTTON_COUNT; ++code) {
            if (isModifierKey(code) != (pass == 1))
                continue;
            if (code == MOUSE_WHEEL_UP || code == MOUSE_WHEEL_DOWN)
                continue;
            if (state[code] && !stillDown[code - first])
                dispatchButton(userData, code, false, timeStamp, false);
        }
    }
}

bool HashTableInputDriver::isDown(u16 code) {
    return code < BUTTON_COUNT && state[code];
}

bool HashTableInputDriver::wasPressed(u16 code) {
    if (code >= BUTTON_COUNT)
        return false;
    // Asking clears the mark, so one press is reported once, even if the button went up again
    // before the question. A key repeat sets the mark anew.
    bool pressed = pressedSince[code] != 0;
    pressedSince[code] = 0;
    return pressed;
}

double* HashTableInputDriver::getMousePosition(double out[3]) {
    out[0] = mouse[0];
    out[1] = mouse[1];
    out[2] = mouse[2];
    return out;
}

void HashTableInputDriver::setMousePosition(const double position[3]) {
    // The game restores the position from its settings file: an axis that is
    // no number would stay so for good, since neither motion nor clamping
    // brings it back, and the view built from it would be no view at all.
    for (int i = 0; i < 3; ++i)
        mouse[i] = std::isfinite(position[i]) ? position[i] : 0.0;
}

// Starts with straight ahead as the answer, so each early return leaves a usable unit direction.
Vector3* HashTableInputDriver::getPickRay(Vector3* out, const Matrix* projection) {
    *out = Vector3(0.0f, 0.0f, 1.0f);
    if (!range || !projection)
        return out;
    Vector3 size = range->getSize();
    const float w = size.x, h = size.y;
    const float m00 = projection->m[0][0], m11 = projection->m[1][1];
    // The view and movement ranges have no extent: no pixel to aim through.
    if (w == 0.0f || h == 0.0f || m00 == 0.0f || m11 == 0.0f)
        return out;
    // Maps the pixel to -1..1 and divides by the projection's scale. With w = 800 and mouse x =
    // 600, 2 * 600 / 800 - 1 = 0.5, and m00 = 2 gives 0.25. The y term is negated because pixel
    // rows count downwards.
    Vector3 ray(((2.0f * (float)mouse[0] / w) - 1.0f) / m00, -(((2.0f * (float)mouse[1] / h) - 1.0f) / m11),
                1.0f);
    if (!std::isfinite(ray.x) || !std::isfinite(ray.y))
        return out;
    ray.normalize();
    *out = ray;
    return out;
}

void HashTableInputDriver::moveMouse(const double delta[3]) {
    if (!range)
        return;
    const double sensitivity[3] = {range->sensitivityX, range->sensitivityY, range->sensitivityZ};
    // With sensitivity 2, position 100 and delta 5, a relative range gives 110 and an absolute one
    // 10.
    for (int i = 0; i < 3; ++i)
        mouse[i] = range->absolute ? sensitivity[i] * delta[i] : mouse[i] + sensitivity[i] * delta[i];
    range->clampPosition(mouse);
}

bool HashTableInputDriver::isModifierKey(u16 code) {
    for (const ModifierKey& m : kModifierKeys)
        if (m.code == code)
            return true;
    return false;
}

void HashTableInputDriver::dispatchButton(u32 userData, u16 code, bool down, u32 timeStamp, bool isRepeat) {
    if (code >= BUTTON_COUNT) {
        logLine("ERROR: Button %i is invalid.", code);
        return;
    }
    // The release already went out from releaseAll. A new press clears the mark, so the release
    // belonging to that press is heard.
    if (!down && !state[code] && releasedEarly[code]) {
        releasedEarly[code] = 0;
        return;
    }
    if (down)
        releasedEarly[code] = 0;
    // Wheel codes are exempt, since releaseAll and releaseStale never let go of them and one press
    // may follow another.
    if (code != MOUSE_WHEEL_UP && code != MOUSE_WHEEL_DOWN && (state[code] != 0) == down) {
        logLine("WARNING: Double event on button %d.", code);
        return;
    }
    if (down) {
        state[code] = 1;
        pressedSince[code] = 1;
    } else {
        state[code] = 0;
    }
    // Only real presses and releases restart the schedule; a repeat must leave pressTime alone. A
    // lastRepeat of 0 means that no repeat has been sent yet.
    if (bindings && bindings->keyRepeat && code < KEY_CODE_COUNT && !isRepeat) {
        lastRepeat[code] = 0;
        pressTime[code] = down ? timeStamp : 0;
    }
    // A modifier key gets no bits, not even its own, so it is bound under its plain code whatever
    // else is held.
    u16 mods = 0;
    if (!isModifierKey(code))
        for (const ModifierKey& m : kModifierKeys)
            if (state[m.code])
                mods = (u16)(mods | m.bit);
    mods = (u16)(mods & (bindings ? bindings->modifierMask : 0));
    const u16 combined = (u16)(code + mods);
    if (down)
        modsAtPress[code] = mods;

    // A release is looked up with the modifiers its press had. If Ctrl+A is pressed and Ctrl let
    // go first, the release of A still finds the Ctrl+A handler, though event.code then no longer
    // carries the Ctrl bit.
    KeyHandler handler = nullptr;
    if (bindings && !bindings->findHandler(down ? combined : (u16)(modsAtPress[code] + code), handler))
        handler = nullptr;

    // The state is already updated here, so a handler that calls isDown sees the change it is
    // being told about.
    InputEvent event;
    event.code = combined;
    event.timeStamp = timeStamp;
    event.down = down;
    event.mouseX = mouse[0];
    event.mouseY = mouse[1];
    event.mouseZ = mouse[2];
    event.userData = userData;
    event.ascii = 0;
    if (bindings && bindings->translateAscii && code < KEY_CODE_COUNT)
        event.ascii = scanCodeToAscii(combined);

    if (handler)
        handler(&event);
    // The table installed now: the handler may have swapped it, or added
    // listeners, which then hear this event too.
    KeyBindingTable* table = bindings;
    if (!table)
        return;
    // The count is read afresh on each turn, so a listener added by another listener is called
    // too.
    for (int i = 0; i < table->listeners.count; ++i)
        table->listeners[i](&event);
}

void HashTableInputDriver::processKeyRepeat() {
    KeyBindingTable* table = bindings;
    if (!table || !table->keyRepeat || table->repeatRate <= 0)
        return;
    const u32 now = repeatClock();
    // A rate of 10 gives 100 ms. Rates above 1000 truncate to 0 and are raised to 1, so each
    // repeat moves the schedule on.
    u32 interval = (u32)(1000.0f / (float)table->repeatRate);
    if (interval < 1)
        interval = 1;
    for (u16 code = 0; code < KEY_CODE_COUNT; ++code) {
        if (!state[code])
            continue;
        // A handler may have swapped the table or turned repeat off.
        if (bindings != table || !table->keyRepeat)
            return;
        // A press stamped later than now counts as 0 ms; the unsigned difference would wrap to a
        // huge delay and repeat at once.
        const u32 elapsed = now > pressTime[code] ? now - pressTime[code] : 0;
        u32 last = lastRepeat[code];
        int sent = 0;
        // A repeat is a release and a press with the same time, so handlers see complete pairs and
        // the key ends up down.
        auto repeat = [&] {
            dispatchButton(0, code, false, now, true);
            dispatchButton(0, code, true, now, true);
            ++sent;
        };
        // The first repeat waits for repeatDelay, then counts from when it was due, not from this
        // poll. With a press at 1000, delay 500, interval 100 and a poll at 1750, it sets last to
        // 1500; the loop below then sends those for 1600 and 1700, three in all.
        if (last == 0) {
            if (elapsed <= table->repeatDelay)
                continue;
            repeat();
            last = pressTime[code] + table->repeatDelay;
        }
        while (last + interval < now) {
            // The repeat just sent may have installed another table (whose
            // state starts empty) or released the key: the catch-up of a slow
            // frame is owed to neither.
            if (bindings != table || !table->keyRepeat)
                return;
            if (!state[code])
                break;
            // Drops the rest of the backlog: the next repeat is due one interval from now. The
            // first repeat counts towards the limit.
            if (sent >= kMaxRepeatsPerPoll) {
                last = now;
                break;
            }
            repeat();
            last += interval;
        }
        lastRepeat[code] = last;
    }
}
