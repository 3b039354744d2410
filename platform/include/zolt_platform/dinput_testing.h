// Test facilities of the DirectInput face. Injected input takes the same road
// as real input: a synthesized SDL event handed to the bridge's hooks
// (zoltDispatchSdlEvent), so the devices gather it only while acquired and
// while their window has the focus, exactly as they gather SDL's own events.
#pragma once

#include "dinput.h"

enum ZoltDinputDevice {
    ZOLT_DI_ANY,      // either device (and DirectInput8Create)
    ZOLT_DI_KEYBOARD, // CreateDevice of GUID_SysKeyboard, calls on the keyboard
    ZOLT_DI_MOUSE
};

// --- input -------------------------------------------------------------------
// A key by its DIK code; false when no SDL scancode produces that code.
bool zoltDinputInjectKey(unsigned dikCode, bool down);
// A key by its SDL scancode (as the automation script names keys).
void zoltDinputInjectScancode(int sdlScancode, bool down);
// Mouse button 0 (left), 1 (right), 2 (middle) or 3 (first extra button).
void zoltDinputInjectMouseButton(int button, bool down);
// Relative motion in mouse counts.
void zoltDinputInjectMouseMotion(int dx, int dy);
// Wheel notches; positive away from the user. One record per call.
void zoltDinputInjectMouseWheel(int notches);

// A record of any offset and data for every device of one kind, gathered
// under the same rules (acquired, window focused): offsets no real device
// produces, such as keyboard offsets from 238 up.
void zoltDinputInjectRecord(ZoltDinputDevice device, DWORD offset, DWORD data);

// The DIK code an SDL scancode produces; 0 when it produces none.
unsigned zoltDikFromSdlScancode(int sdlScancode);

// --- failures ----------------------------------------------------------------
enum ZoltDinputCall {
    ZOLT_DI_CALL_CREATE, // DirectInput8Create
    ZOLT_DI_CALL_CREATE_DEVICE,
    ZOLT_DI_CALL_SET_DATA_FORMAT,
    ZOLT_DI_CALL_SET_COOPERATIVE_LEVEL,
    ZOLT_DI_CALL_SET_PROPERTY,
    ZOLT_DI_CALL_ACQUIRE,
    ZOLT_DI_CALL_UNACQUIRE,
    ZOLT_DI_CALL_GET_DEVICE_STATE,
    ZOLT_DI_CALL_GET_DEVICE_DATA,
    ZOLT_DI_CALL_COUNT
};

// The next `times` matching calls (all of them when times < 0) return result
// and do nothing else. A later call for the same pair replaces the earlier.
void zoltDinputFailCall(ZoltDinputCall call, ZoltDinputDevice device, HRESULT result, int times = 1);
void zoltDinputClearFailures();

// How often a call was made on a device since the process started or the
// last reset (failed calls included); ZOLT_DI_ANY counts both devices.
int zoltDinputCallCount(ZoltDinputCall call, ZoltDinputDevice device);
void zoltDinputResetCallCounts();

// --- objects and time --------------------------------------------------------
// DirectInput objects and devices alive (not yet released to zero).
int zoltDinputLiveObjects();

// The clock that stamps records; timeGetTime unless replaced (null restores).
void zoltDinputSetClock(DWORD (*clock)());
