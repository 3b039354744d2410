// Internal meeting point of the platform faces (never included by the engine).
// The Windows face owns the SDL windows and the event pump; the Direct3D 9
// face draws into those windows; the DirectInput face listens to the input
// events; the automation script of the Windows face runs after presented
// frames and passes of the main loop. Keeping these links here lets each face be built and tested alone.
#pragma once

#include "wintypes.h"

struct SDL_Window;
union SDL_Event;

// --- windows ---------------------------------------------------------------
// The Windows face registers each SDL window it creates under its HWND.
void zoltRegisterSdlWindow(HWND hwnd, SDL_Window* window);
void zoltUnregisterSdlWindow(HWND hwnd);
// The SDL window behind a handle; null when the handle is no live window.
SDL_Window* zoltSdlWindowFromHwnd(HWND hwnd);
// The HWND of an SDL window id (from an SDL event); null when unknown.
HWND zoltHwndFromSdlWindowId(uint32_t windowId);

// The window that has the keyboard focus, as the Windows face tracks it
// (GetForegroundWindow answers it; DirectInput gathers input only for it).
void zoltSetForegroundHwnd(HWND hwnd);
HWND zoltForegroundHwnd();

// --- events ----------------------------------------------------------------
// A hook sees every SDL event taken from the queue, in registration order.
typedef void (*ZoltSdlEventHook)(const SDL_Event& event, void* user);
void zoltAddSdlEventHook(ZoltSdlEventHook hook, void* user);
void zoltRemoveSdlEventHook(ZoltSdlEventHook hook, void* user);
// Takes every pending SDL event and hands it to the hooks. Called by the
// Windows face's message functions; safe to call when SDL video is not up.
void zoltPumpSdlEvents();
// Hands one event to the hooks directly, as if it had come from SDL
// (input injection for tests and the automation script).
void zoltDispatchSdlEvent(const SDL_Event& event);

// A mouse motion whose `which` is this puts the pointer at its (x, y) in the
// window whatever the program made of earlier motion (the automation's
// "mouse to"): the mouse device reports a motion that pins a clamped
// position at the top left corner (ZOLT_WARP_PIN to the left and up), and
// only at the read after that one the motion from there to (x, y), with the
// mouse events that came meanwhile.
constexpr uint32_t ZOLT_WARP_MOUSEID = 0x5A4F4C54u;
constexpr long ZOLT_WARP_PIN = 1L << 16;

// --- frames ----------------------------------------------------------------
// Called by the Direct3D 9 face after each successful Present; counts frames
// and runs the registered frame hook (the automation script).
void zoltOnFramePresented(HWND window);
uint64_t zoltPresentedFrameCount();
typedef void (*ZoltFrameHook)(uint64_t frameNumber, HWND window, void* user);
void zoltSetFrameHook(ZoltFrameHook hook, void* user);

// Called by the Windows face each time the message queue is asked for a
// message (PeekMessageA): a program's main loop asks once per pass, whether
// or not it presents a frame in that pass. Counts the passes and runs the
// registered pass hook (the automation script's waits).
void zoltOnMessageQueuePolled();
uint64_t zoltMessageQueuePollCount();
typedef void (*ZoltPassHook)(uint64_t passNumber, void* user);
void zoltSetPassHook(ZoltPassHook hook, void* user);

// The Direct3D 9 face registers how to save the current back buffer of the
// device drawing into a window as a PNG file; returns false when it cannot.
typedef bool (*ZoltCaptureFunction)(HWND window, const char* pngPath, void* user);
void zoltSetCaptureFunction(ZoltCaptureFunction fn, void* user);
bool zoltCaptureFrame(HWND window, const char* pngPath);

// --- run mode ----------------------------------------------------------------
// True when nothing may block on a person: tests (ZOLT_HEADLESS set) and runs
// without a display (SDL_VIDEODRIVER=offscreen or dummy).
bool zoltIsHeadless();
