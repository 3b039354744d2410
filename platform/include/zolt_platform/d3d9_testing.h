// Test switches of the Direct3D 9 face. They let a test drive the paths that
// a real machine takes only rarely: a lost device, an adapter without some
// format or stencil operation, a refused full-screen mode, a failing call.
// Every switch is process-wide, holds until changed, and is off at start;
// zoltD3d9TestResetSwitches turns them all off again.
#pragma once

#include "d3d9.h"

#include <cstddef>

void zoltD3d9TestResetSwitches();

// --- lost device -----------------------------------------------------------
// Loses every live device now. TestCooperativeLevel then answers
// D3DERR_DEVICELOST `lostAnswers` times (at least once), and
// D3DERR_DEVICENOTRESET from then on until a Reset succeeds. While lost,
// Present answers D3DERR_DEVICELOST, Reset answers D3DERR_DEVICELOST until the
// device is ready to be reset, and drawing calls succeed without drawing, as
// on the platform.
void zoltD3d9TestLoseDevice(unsigned lostAnswers = 1);
// True while a device is lost or waits for its Reset.
bool zoltD3d9TestIsDeviceLost();

// --- adapter -------------------------------------------------------------
// The current display mode of adapter 0 (GetAdapterDisplayMode). Without this
// switch: the desktop mode SDL reports, or 1024 x 768 X8R8G8B8 at 60 Hz when
// there is no display.
void zoltD3d9TestSetDisplayMode(const D3DDISPLAYMODE& mode);
// The full-screen modes adapter 0 offers (EnumAdapterModes; CreateDevice and
// Reset refuse a full-screen size or refresh rate outside the list with
// D3DERR_INVALIDCALL). A refresh rate of 0 in a request matches any entry.
// count 0 restores the built-in list (common sizes at 60, 75 and 85 Hz).
void zoltD3d9TestSetFullscreenModes(const D3DDISPLAYMODE* modes, size_t count);
// Whether CheckDeviceFormat reports a texture or render-target format as
// available; CreateTexture refuses an unavailable format with
// D3DERR_INVALIDCALL. Everything the face implements is available by default.
void zoltD3d9TestSetFormatAvailable(D3DFORMAT format, bool available);
// Called on every D3DCAPS9 the adapter or a device reports, after the face
// has filled it: a test lowers what it wants (StencilCaps = 0x7F, ...).
// Null removes the editor.
typedef void (*ZoltD3d9CapsEditor)(D3DCAPS9* caps);
void zoltD3d9TestSetCapsEditor(ZoltD3d9CapsEditor editor);

// --- failing calls -------------------------------------------------------
// Makes the call named `method` answer `result` without doing anything: after
// `skip` further successful calls, `times` times (negative: for ever). Names are
// the method names alone ("CreateDevice", "Present", "BeginScene",
// "CreateVertexBuffer", "LockRect", "Lock", ...); "Direct3DCreate9" makes that
// function return null. Each name holds one rule; a new one replaces it.
void zoltD3d9TestFailCall(const char* method, HRESULT result, int skip = 0, int times = -1);
// How many times the named method was called (failed calls included) while
// counting was on; zoltD3d9TestResetSwitches clears the counts.
void zoltD3d9TestCountCalls(bool on);
unsigned zoltD3d9TestCallCount(const char* method);

// --- time inside the face ------------------------------------------------
// While on, the face adds up the wall-clock seconds its entry points take
// (OpenGL's work included; an entry point called by another one counts once),
// so a benchmark can tell the application's own time from the driver's.
// Switching it on from off starts the sum at 0; it is not reset by
// zoltD3d9TestResetSwitches.
void zoltD3d9TestTimeCalls(bool on);
double zoltD3d9TestSecondsInCalls();

// --- event queries -------------------------------------------------------
// After each Issue, GetData of an event query answers S_FALSE this many times
// before S_OK (0 by default: the GPU is idle by the time it is asked).
void zoltD3d9TestSetQueryBusyAnswers(unsigned count);

// --- live objects --------------------------------------------------------
// Every object of the face that has not been destroyed: Direct3D objects,
// devices, textures, surfaces, buffers, shaders, queries. The visitor gets a
// one-line description ("IDirect3DTexture9 64x64 A8R8G8B8 DEFAULT refs 1").
// Debug builds print the same list to stderr at exit when it is not empty.
typedef void (*ZoltD3d9LiveObjectVisitor)(const char* description, void* user);
size_t zoltD3d9TestLiveObjects(ZoltD3d9LiveObjectVisitor visitor = nullptr, void* user = nullptr);
