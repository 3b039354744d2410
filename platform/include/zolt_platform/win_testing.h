// Test facilities of the Windows face: what tests (and the automation script)
// use instead of a person at the screen. Not for the engine.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

// --- message boxes ---------------------------------------------------------------
struct ZoltMessageBoxRecord {
    HWND owner;
    std::string caption;
    std::string text;
    UINT type;
};

// The boxes shown since the last clear, oldest first: the first ones, as
// long as there are at most ZOLT_MESSAGE_BOX_RECORDS_MOST of them and their
// captions and texts hold at most ZOLT_MESSAGE_BOX_RECORD_BYTES_MOST bytes;
// from the first box that does not fit on, boxes are only counted. Each box
// is also echoed on stderr ("[MessageBox] caption: text"), caption and text
// cut to ZOLT_MESSAGE_BOX_ECHO_CHARS_MOST characters together (the line
// then ends in " [cut]"), for the first ZOLT_MESSAGE_BOX_ECHOES_MOST boxes of
// the process; one more line says so, and later boxes are not echoed.
enum : size_t {
    ZOLT_MESSAGE_BOX_RECORDS_MOST = 256,
    ZOLT_MESSAGE_BOX_RECORD_BYTES_MOST = 1 << 20,
    ZOLT_MESSAGE_BOX_ECHOES_MOST = 100,
    ZOLT_MESSAGE_BOX_ECHO_CHARS_MOST = 4096,
};
const std::vector<ZoltMessageBoxRecord>& zoltRecordedMessageBoxes();
// Every box shown since the last clear, recorded or not.
size_t zoltMessageBoxCount();
// Empties the record and its count (the echo's bound is the process's).
void zoltClearRecordedMessageBoxes();

// --- process exit ----------------------------------------------------------------
// ExitProcess calls the hook first. A test hook may throw to get control back
// (the stack of the exiting code unwinds); when the hook returns, or there is
// none, the process ends with the code.
typedef void (*ZoltExitHook)(UINT exitCode);
void zoltSetExitHook(ZoltExitHook hook);

// --- clock -------------------------------------------------------------------------
// Moves QueryPerformanceCounter and timeGetTime (and so every clock of the
// engine, the DirectInput stamps and the automation script's millisecond
// waits) on by that many nanoseconds, as if the machine had been up that
// much longer. While the clocks run they keep running beside it; once frozen
// this is the only thing that moves them.
void zoltAdvanceClock(int64_t nanoseconds);
// Stops the clocks for the rest of the process, at the next whole
// millisecond (so timeGetTime ticks at every whole millisecond advanced):
// from then on they tell the same time however long the process takes, until
// zoltAdvanceClock moves them. The program itself never freezes them; a test
// does, so that what it measures is independent of the machine's speed.
void zoltFreezeClock();

// --- frame metric ----------------------------------------------------------------
// The frame around the client area of a window with a caption or sizing frame.
enum : int {
    ZOLT_WINDOW_BORDER = 4,
    ZOLT_WINDOW_CAPTION = 19,
};

// --- window state ----------------------------------------------------------------
struct ZoltWindowState {
    bool live; // false for a null, unknown or destroyed handle
    bool visible;
    bool minimized;
    bool maximized;
    RECT outer;      // screen coordinates
    int clientWidth; // size of the SDL window
    int clientHeight;
    DWORD style;
    std::string title;
    std::string className;
};
ZoltWindowState zoltWindowState(HWND hwnd);

// Number of messages waiting in the thread's queue (WM_QUIT not counted).
size_t zoltPendingMessageCount();

// --- foreground control ----------------------------------------------------------
// Makes a window the foreground window as a click on it would: the previous
// foreground window is sent WM_ACTIVATE WA_INACTIVE, then this one
// WM_ACTIVATE WA_ACTIVE (high word set when it is minimised). Null takes the
// focus away from every window of ours (WA_INACTIVE to the old one).
void zoltActivateWindow(HWND hwnd);

// --- event injection (through the bridge, as if SDL had reported them) ------------
// Window events of the SDL window behind hwnd; they become posted messages
// (focus, minimise, maximise, restore, size, move, close).
void zoltInjectWindowEvent(HWND hwnd, uint8_t sdlWindowEventId, int32_t data1 = 0, int32_t data2 = 0);
// A keyboard key by SDL scan code.
void zoltInjectKey(int sdlScancode, bool down);
// Pointer motion to (x, y) in client pixels of hwnd's window, moved by
// (dx, dy) since the last report.
void zoltInjectMouseMotion(HWND hwnd, int x, int y, int dx, int dy);
// The pointer put at (x, y) in client pixels of hwnd's window, whatever
// the program made of earlier motion: the mouse device reads it as a motion
// to the top left corner, then, at its next read, the motion from there.
void zoltInjectMouseWarp(HWND hwnd, int x, int y);
// A mouse button by SDL button number (1 left, 2 middle, 3 right, 4 and 5
// the side buttons) at the last known pointer position.
void zoltInjectMouseButton(HWND hwnd, int sdlButton, bool down);
// Wheel clicks, positive away from the user.
void zoltInjectMouseWheel(HWND hwnd, int clicks);

// --- automation ------------------------------------------------------------------
// Reads the script named by ZOLT_AUTOMATION (when set and not empty) and
// installs it as the bridge's frame and pass hooks. False when the script cannot be
// read or has a bad line: then nothing is installed and every error has been
// written to stderr. True also when the variable is not set.
bool zoltStartAutomationFromEnvironment();
// Parses and installs a script given as text, under the same rules.
bool zoltStartAutomation(const std::string& scriptText);
