// The window layer's shared records: window classes and windows, the
// thread message queue and the cursor, with the helpers that every part
// of the layer (window calls, SDL events, the queue, test facilities) uses.
// Local to the Windows face.
#pragma once

#include "winsys.h"
#include "winuser.h"

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace zolt_win {

struct WindowClass {
    WNDCLASSA wc;
    std::string name;
};

struct Window {
    HWND hwnd = nullptr;
    WNDPROC proc = nullptr;
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    SDL_Window* sdl = nullptr;
    RECT outer = {};
    int clientWidth = 0;
    int clientHeight = 0;
    bool minimized = false;
    bool maximized = false;
    // Set once DestroyWindow has begun: a second destroy from inside its
    // messages is refused, and the record outlives the procedure calls.
    bool destroying = false;

    bool visible() const { return (style & WS_VISIBLE) != 0; }
};

std::map<std::string, WindowClass>& classes();
std::map<uintptr_t, std::unique_ptr<Window>>& windows();
std::deque<MSG>& queue();

struct SystemCursor {
    int id;
};

// Handles are never reused, so a stale handle stays dead.
extern uintptr_t nextHandle;
extern bool quitPending;
extern int quitCode;
extern POINT cursorPos;
extern HCURSOR currentCursor;
extern bool hookInstalled;
extern SystemCursor arrowCursor;
extern SDL_Cursor* sdlArrow;
extern unsigned char stockObjects[20];

std::string lowerCase(const char* s);
Window* find(HWND hwnd);
int borderOf(DWORD style);
int captionOf(DWORD style);
void updateClientFromOuter(Window& w);
POINT clientOrigin(const Window& w);
LPARAM sizeParam(int width, int height);
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
WPARAM activateParam(int state, HWND hwnd);
// The foreground change of a click: old window first, then the new one.
void activate(HWND hwnd);
void deactivateIfForeground(HWND hwnd);
void readSdlClientSize(Window& w);
// Shows a hidden window; true when it was hidden.
bool showIfHidden(HWND hwnd);
void ensureHook();
bool ensureVideo();
void tearDown(HWND hwnd);

} // namespace zolt_win
