// The window records, the queue, the cursor state and the shared helpers.
#include "WindowRecords.h"

#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <algorithm>
#include <cctype>

namespace zolt_win {

// Holds the window layer's shared state and the helpers that convert between outer and client
// geometry, deliver messages, and change visibility and the foreground window. Messages go two
// ways: send calls the window procedure at once and returns its result, while post appends to the
// queue. The maps and the queue are built on first use, so they do not depend on the order in
// which globals are initialised.
std::map<std::string, WindowClass>& classes() {
    static std::map<std::string, WindowClass> map;
    return map;
}

std::map<uintptr_t, std::unique_ptr<Window>>& windows() {
    static std::map<uintptr_t, std::unique_ptr<Window>> map;
    return map;
}

std::deque<MSG>& queue() {
    static std::deque<MSG> q;
    return q;
}

uintptr_t nextHandle = 0x10010;
bool quitPending = false;
int quitCode = 0;
POINT cursorPos = {0, 0};
HCURSOR currentCursor = nullptr;
bool hookInstalled = false;
SystemCursor arrowCursor = {32512};
SDL_Cursor* sdlArrow = nullptr;
unsigned char stockObjects[20];

std::string lowerCase(const char* s) {
    std::string out = s ? s : "";
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

Window* find(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    auto it = windows().find((uintptr_t)hwnd);
    return it == windows().end() ? nullptr : it->second.get();
}

int borderOf(DWORD style) {
    return (style & (WS_CAPTION | WS_THICKFRAME)) ? ZOLT_WINDOW_BORDER : 0;
}

int captionOf(DWORD style) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, and both must be set; either one alone
    // gives a border without a caption.
    return (style & WS_CAPTION) == WS_CAPTION ? ZOLT_WINDOW_CAPTION : 0;
}

void updateClientFromOuter(Window& w) {
    const int b = borderOf(w.style), c = captionOf(w.style);
    w.clientWidth = std::max(0, (int)(w.outer.right - w.outer.left) - 2 * b);
    w.clientHeight = std::max(0, (int)(w.outer.bottom - w.outer.top) - 2 * b - c);
}

POINT clientOrigin(const Window& w) {
    const int b = borderOf(w.style), c = captionOf(w.style);
    return POINT{w.outer.left + b, w.outer.top + b + c};
}

LPARAM sizeParam(int width, int height) {
    return MAKELPARAM(width, height);
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hwnd);
    if (!w || !w->proc)
        return 0;
    // The procedure may destroy the window, so w must not be used once the call has begun.
    WNDPROC proc = w->proc;
    return proc(hwnd, msg, wParam, lParam);
}

void post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m = {};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = timeGetTime();
    m.pt = cursorPos;
    queue().push_back(m);
}

WPARAM activateParam(int state, HWND hwnd) {
    const Window* w = find(hwnd);
    // The high word marks a minimised window: WA_INACTIVE for one gives 0x10000.
    return (WPARAM)(DWORD)MAKELONG(state, (w && w->minimized) ? 1 : 0);
}

void activate(HWND hwnd) {
    HWND old = zoltForegroundHwnd();
    if (old == hwnd)
        return;
    // Set before any message goes out, so a nested activate for the same window returns at once. A
    // null handle only deactivates the old window.
    zoltSetForegroundHwnd(hwnd);
    if (find(old))
        send(old, WM_ACTIVATE, activateParam(WA_INACTIVE, old), (LPARAM)hwnd);
    if (find(hwnd))
        send(hwnd, WM_ACTIVATE, activateParam(WA_ACTIVE, hwnd), (LPARAM)old);
}

void deactivateIfForeground(HWND hwnd) {
    if (zoltForegroundHwnd() != hwnd)
        return;
    zoltSetForegroundHwnd(nullptr);
    send(hwnd, WM_ACTIVATE, activateParam(WA_INACTIVE, hwnd), 0);
}

bool showIfHidden(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || w->visible())
        return false;
    // The bit is set first, so a nested show from the WM_SHOWWINDOW handler does nothing.
    w->style |= WS_VISIBLE;
    if (w->sdl)
        SDL_ShowWindow(w->sdl);
    send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    return true;
}

void tearDown(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w)
        return;
    if (zoltForegroundHwnd() == hwnd)
        zoltSetForegroundHwnd(nullptr);
    // The handle is unregistered while the SDL window still exists, and the record is erased last
    // because w points into it. No messages are sent; that is up to the callers.
    zoltUnregisterSdlWindow(hwnd);
    if (w->sdl)
        SDL_DestroyWindow(w->sdl);
    windows().erase((uintptr_t)hwnd);
}

} // namespace zolt_win
