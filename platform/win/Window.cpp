// Windows, window classes and the thread message queue over SDL2.
#include "winsys.h"
#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace {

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

// Handles are never reused, so a stale handle stays dead.
uintptr_t nextHandle = 0x10010;
bool quitPending = false;
int quitCode = 0;
POINT cursorPos = {0, 0};
HCURSOR currentCursor = nullptr;
bool hookInstalled = false;

struct SystemCursor {
    int id;
};
SystemCursor arrowCursor = {32512};
SDL_Cursor* sdlArrow = nullptr;

unsigned char stockObjects[20];

std::string lowerCase(const char* s) {
    std::string out = s ? s : "";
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
    return (WPARAM)(DWORD)MAKELONG(state, (w && w->minimized) ? 1 : 0);
}

// The foreground change of a click: old window first, then the new one.
void activate(HWND hwnd) {
    HWND old = zoltForegroundHwnd();
    if (old == hwnd)
        return;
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

void readSdlClientSize(Window& w) {
    if (!w.sdl)
        return;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    const int b = borderOf(w.style), c = captionOf(w.style);
    w.clientWidth = cw;
    w.clientHeight = ch;
    w.outer.right = w.outer.left + cw + 2 * b;
    w.outer.bottom = w.outer.top + ch + 2 * b + c;
}

// A foreground window activated while still minimised is, once restored,
// told that it is active as a normal window.
void reactivateRestored(HWND hwnd, bool wasMinimized, bool posted) {
    if (!wasMinimized || zoltForegroundHwnd() != hwnd)
        return;
    if (posted)
        post(hwnd, WM_ACTIVATE, activateParam(WA_ACTIVE, hwnd), 0);
    else
        send(hwnd, WM_ACTIVATE, activateParam(WA_ACTIVE, hwnd), 0);
}

// Shows a hidden window; true when it was hidden.
bool showIfHidden(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || w->visible())
        return false;
    w->style |= WS_VISIBLE;
    if (w->sdl)
        SDL_ShowWindow(w->sdl);
    send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    return true;
}

// SDL reports what happened to its windows; the platform would have sent
// these as window messages, so they are posted to the window's queue. What
// this layer did itself (and SDL echoes later) changes no state and is dropped.
void onSdlEvent(const SDL_Event& e, void*) {
    if (e.type == SDL_QUIT) {
        // A termination request (a signal, or the last window closed):
        // every window is asked to close, as a person closing it would.
        for (auto& [handle, w] : windows())
            if (!w->destroying)
                post(w->hwnd, WM_CLOSE, 0, 0);
        return;
    }
    if (e.type == SDL_MOUSEMOTION) {
        Window* w = find(zoltHwndFromSdlWindowId(e.motion.windowID));
        POINT origin = w ? clientOrigin(*w) : POINT{0, 0};
        cursorPos.x = origin.x + e.motion.x;
        cursorPos.y = origin.y + e.motion.y;
        return;
    }
    if (e.type != SDL_WINDOWEVENT)
        return;
    HWND hwnd = zoltHwndFromSdlWindowId(e.window.windowID);
    Window* w = find(hwnd);
    if (!w || w->destroying)
        return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        HWND old = zoltForegroundHwnd();
        if (old == hwnd)
            break;
        zoltSetForegroundHwnd(hwnd);
        if (find(old))
            post(old, WM_ACTIVATE, activateParam(WA_INACTIVE, old), (LPARAM)hwnd);
        post(hwnd, WM_ACTIVATE, activateParam(WA_ACTIVE, hwnd), (LPARAM)old);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (zoltForegroundHwnd() != hwnd)
            break;
        zoltSetForegroundHwnd(nullptr);
        post(hwnd, WM_ACTIVATE, activateParam(WA_INACTIVE, hwnd), 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (w->minimized)
            break;
        w->minimized = true;
        w->maximized = false;
        post(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (w->maximized)
            break;
        w->maximized = true;
        w->minimized = false;
        readSdlClientSize(*w);
        post(hwnd, WM_SIZE, SIZE_MAXIMIZED, sizeParam(w->clientWidth, w->clientHeight));
        break;
    case SDL_WINDOWEVENT_RESTORED: {
        if (!w->minimized && !w->maximized)
            break;
        const bool wasMinimized = w->minimized;
        w->minimized = w->maximized = false;
        readSdlClientSize(*w);
        post(hwnd, WM_SIZE, SIZE_RESTORED, sizeParam(w->clientWidth, w->clientHeight));
        reactivateRestored(hwnd, wasMinimized, true);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED: {
        if (w->minimized)
            break;
        if (e.window.data1 == w->clientWidth && e.window.data2 == w->clientHeight)
            break;
        const int b = borderOf(w->style), c = captionOf(w->style);
        w->clientWidth = e.window.data1;
        w->clientHeight = e.window.data2;
        w->outer.right = w->outer.left + w->clientWidth + 2 * b;
        w->outer.bottom = w->outer.top + w->clientHeight + 2 * b + c;
        post(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             sizeParam(w->clientWidth, w->clientHeight));
        break;
    }
    case SDL_WINDOWEVENT_MOVED: {
        POINT origin = clientOrigin(*w);
        if (e.window.data1 == origin.x && e.window.data2 == origin.y)
            break;
        const LONG width = w->outer.right - w->outer.left, height = w->outer.bottom - w->outer.top;
        w->outer.left = e.window.data1 - borderOf(w->style);
        w->outer.top = e.window.data2 - borderOf(w->style) - captionOf(w->style);
        w->outer.right = w->outer.left + width;
        w->outer.bottom = w->outer.top + height;
        post(hwnd, WM_MOVE, 0, MAKELPARAM(e.window.data1, e.window.data2));
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        post(hwnd, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void ensureHook() {
    if (hookInstalled)
        return;
    hookInstalled = true;
    zoltAddSdlEventHook(onSdlEvent, nullptr);
}

bool ensureVideo() {
    ensureHook();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SDL_Window* createSdlWindow(const Window& w, int x, int y) {
    // The pixel format is chosen with the window, so the depth and stencil
    // buffers the Direct3D face needs are asked for here.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (w.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (!borderOf(w.style))
        flags |= SDL_WINDOW_BORDERLESS;
    const int cw = std::max(1, w.clientWidth), ch = std::max(1, w.clientHeight);
    SDL_Window* sdl = SDL_CreateWindow(w.title.c_str(), x, y, cw, ch, flags | SDL_WINDOW_OPENGL);
    // A video driver without OpenGL still gets its window; drawing into it
    // then fails in the Direct3D face, where failure is reported.
    if (!sdl)
        sdl = SDL_CreateWindow(w.title.c_str(), x, y, cw, ch, flags);
    return sdl;
}

void tearDown(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w)
        return;
    if (zoltForegroundHwnd() == hwnd)
        zoltSetForegroundHwnd(nullptr);
    zoltUnregisterSdlWindow(hwnd);
    if (w->sdl)
        SDL_DestroyWindow(w->sdl);
    windows().erase((uintptr_t)hwnd);
}

bool filterMatches(const MSG& m, HWND hwnd, UINT minMsg, UINT maxMsg) {
    if (hwnd == (HWND)(LONG_PTR)-1) {
        if (m.hwnd)
            return false;
    } else if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    if (minMsg == 0 && maxMsg == 0)
        return true;
    return m.message >= minMsg && m.message <= maxMsg;
}

} // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || !*lpWndClass->lpszClassName)
        return 0;
    std::string key = lowerCase(lpWndClass->lpszClassName);
    if (classes().count(key))
        return 0;
    static ATOM nextAtom = 0xC000;
    WindowClass c;
    c.wc = *lpWndClass;
    c.name = lpWndClass->lpszClassName;
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    classes().emplace(key, c);
    return nextAtom++;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    auto cls = classes().find(lowerCase(lpClassName));
    if (cls == classes().end())
        return nullptr;
    if (!ensureVideo())
        return nullptr;

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.hwnd = (HWND)nextHandle;
    nextHandle += 0x10;
    w.proc = cls->second.wc.lpfnWndProc;
    w.className = cls->second.name;
    w.title = lpWindowName ? lpWindowName : "";
    w.style = dwStyle & ~(DWORD)WS_VISIBLE;
    w.exStyle = dwExStyle;
    const bool defaultPos = x == CW_USEDEFAULT;
    const int outerX = defaultPos ? 0 : x, outerY = defaultPos ? 0 : y;
    int width = nWidth == CW_USEDEFAULT ? 640 : std::max(0, nWidth);
    int height = nWidth == CW_USEDEFAULT ? 480 : std::max(0, nHeight);
    HWND hwnd = w.hwnd;
    windows().emplace((uintptr_t)hwnd, std::move(owned));

    // The size limits the procedure asks for are applied to the initial size
    // and to sizing by the user.
    const int b = borderOf(dwStyle), c = captionOf(dwStyle);
    MINMAXINFO mmi = {};
    mmi.ptMaxSize = POINT{0x7fff, 0x7fff};
    mmi.ptMaxPosition = POINT{-b, -b};
    const POINT defaultMinTrack = POINT{2 * b + (c ? 104 : 0), 2 * b + c};
    mmi.ptMinTrackSize = defaultMinTrack;
    mmi.ptMaxTrackSize = POINT{0x7fff, 0x7fff};
    send(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    if (!find(hwnd))
        return nullptr;
    width = std::clamp(width, (int)mmi.ptMinTrackSize.x,
                       std::max((int)mmi.ptMinTrackSize.x, (int)mmi.ptMaxTrackSize.x));
    height = std::clamp(height, (int)mmi.ptMinTrackSize.y,
                        std::max((int)mmi.ptMinTrackSize.y, (int)mmi.ptMaxTrackSize.y));

    Window* pw = find(hwnd);
    pw->outer = RECT{outerX, outerY, outerX + width, outerY + height};
    updateClientFromOuter(*pw);
    const POINT origin = clientOrigin(*pw);
    pw->sdl = defaultPos ? createSdlWindow(*pw, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED)
                         : createSdlWindow(*pw, origin.x, origin.y);
    if (!pw->sdl) {
        tearDown(hwnd);
        return nullptr;
    }
    if (defaultPos) {
        int sx = 0, sy = 0;
        SDL_GetWindowPosition(pw->sdl, &sx, &sy);
        pw->outer = RECT{sx - b, sy - b - c, sx - b + width, sy - b - c + height};
    }
    // A limit the procedure asked for binds the user's sizing. SDL applies it
    // to every size change, the program's too, so below it a SetWindowPos
    // leaves the SDL window at the limit while WM_SIZE reports the size asked.
    if ((dwStyle & WS_THICKFRAME) &&
        (mmi.ptMinTrackSize.x != defaultMinTrack.x || mmi.ptMinTrackSize.y != defaultMinTrack.y))
        SDL_SetWindowMinimumSize(pw->sdl, std::max(1, (int)mmi.ptMinTrackSize.x - 2 * b),
                                 std::max(1, (int)mmi.ptMinTrackSize.y - 2 * b - c));
    zoltRegisterSdlWindow(hwnd, pw->sdl);

    CREATESTRUCTA cs = {};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cx = width;
    cs.cy = height;
    cs.x = pw->outer.left;
    cs.y = pw->outer.top;
    cs.style = (LONG)dwStyle;
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
    if (!send(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        if (find(hwnd)) {
            send(hwnd, WM_NCDESTROY, 0, 0);
            tearDown(hwnd);
        }
        return nullptr;
    }
    if (!find(hwnd))
        return nullptr;
    if (send(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!find(hwnd))
        return nullptr;
    if (dwStyle & WS_VISIBLE) {
        showIfHidden(hwnd);
        activate(hwnd);
    }
    if (Window* now = find(hwnd)) {
        const int cw = now->clientWidth, ch = now->clientHeight;
        const POINT o = clientOrigin(*now);
        send(hwnd, WM_SIZE, SIZE_RESTORED, sizeParam(cw, ch));
        send(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    return find(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    Window* w = find(hWnd);
    if (!w || w->destroying)
        return FALSE;
    w->destroying = true;
    if (w->visible()) {
        w->style &= ~(DWORD)WS_VISIBLE;
        if (w->sdl)
            SDL_HideWindow(w->sdl);
    }
    deactivateIfForeground(hWnd);
    send(hWnd, WM_DESTROY, 0, 0);
    send(hWnd, WM_NCDESTROY, 0, 0);
    tearDown(hWnd);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    return find(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = find(hWnd);
    if (!w)
        return FALSE;
    const BOOL wasVisible = w->visible() ? TRUE : FALSE;
    switch (nCmdShow) {
    case SW_HIDE:
        if (!w->visible())
            break;
        w->style &= ~(DWORD)WS_VISIBLE;
        if (w->sdl)
            SDL_HideWindow(w->sdl);
        send(hWnd, WM_SHOWWINDOW, FALSE, 0);
        deactivateIfForeground(hWnd);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        showIfHidden(hWnd);
        if (!(w = find(hWnd)) || w->minimized)
            break;
        w->minimized = true;
        w->maximized = false;
        if (w->sdl)
            SDL_MinimizeWindow(w->sdl);
        send(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
        deactivateIfForeground(hWnd);
        break;
    case SW_MAXIMIZE:
        showIfHidden(hWnd);
        if ((w = find(hWnd)) && !w->maximized) {
            w->maximized = true;
            w->minimized = false;
            if (w->sdl)
                SDL_MaximizeWindow(w->sdl);
            readSdlClientSize(*w);
            send(hWnd, WM_SIZE, SIZE_MAXIMIZED, sizeParam(w->clientWidth, w->clientHeight));
        }
        activate(hWnd);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        showIfHidden(hWnd);
        if ((w = find(hWnd)) && (w->minimized || w->maximized)) {
            const bool wasMinimized = w->minimized;
            w->minimized = w->maximized = false;
            if (w->sdl)
                SDL_RestoreWindow(w->sdl);
            readSdlClientSize(*w);
            send(hWnd, WM_SIZE, SIZE_RESTORED, sizeParam(w->clientWidth, w->clientHeight));
            reactivateRestored(hWnd, wasMinimized, false);
        }
        activate(hWnd);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        showIfHidden(hWnd);
        break;
    default: // SW_SHOW and anything unknown
        showIfHidden(hWnd);
        activate(hWnd);
        break;
    }
    return wasVisible;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    Window* w = find(hWnd);
    if (!w)
        return FALSE;
    RECT r = w->outer;
    if (!(uFlags & SWP_NOMOVE)) {
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        r = RECT{X, Y, X + width, Y + height};
    }
    if (!(uFlags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    const POINT oldOrigin = clientOrigin(*w);
    const int oldW = w->clientWidth, oldH = w->clientHeight;
    w->outer = r;
    updateClientFromOuter(*w);
    const POINT origin = clientOrigin(*w);
    const bool moved = origin.x != oldOrigin.x || origin.y != oldOrigin.y;
    const bool sized = w->clientWidth != oldW || w->clientHeight != oldH;
    if (w->sdl) {
        if (moved)
            SDL_SetWindowPosition(w->sdl, origin.x, origin.y);
        if (sized)
            SDL_SetWindowSize(w->sdl, std::max(1, w->clientWidth), std::max(1, w->clientHeight));
    }
    if (sized)
        w->maximized = false;
    if (uFlags & SWP_HIDEWINDOW) {
        ShowWindow(hWnd, SW_HIDE);
    } else if (uFlags & SWP_SHOWWINDOW) {
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    }
    if (sized && (w = find(hWnd)))
        send(hWnd, WM_SIZE, SIZE_RESTORED, sizeParam(w->clientWidth, w->clientHeight));
    if (moved && find(hWnd))
        send(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg)
        return FALSE;
    ensureHook();
    // First, so that what a script does on this pass is in the queue now.
    zoltOnMessageQueuePolled();
    zoltPumpSdlEvents();
    auto& q = queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!filterMatches(*it, hWnd, wMsgFilterMin, wMsgFilterMax))
            continue;
        *lpMsg = *it;
        if (wRemoveMsg & PM_REMOVE)
            q.erase(it);
        return TRUE;
    }
    if (quitPending) {
        MSG quit = {};
        quit.message = WM_QUIT;
        quit.wParam = (WPARAM)quitCode;
        quit.time = timeGetTime();
        quit.pt = cursorPos;
        if (filterMatches(quit, hWnd, wMsgFilterMin, wMsgFilterMax)) {
            *lpMsg = quit;
            if (wRemoveMsg & PM_REMOVE)
                quitPending = false;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg)
        return 0;
    return send(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return send(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hWnd);
    if (!w || w->destroying)
        return FALSE;
    post(hWnd, Msg, wParam, lParam);
    return TRUE;
}

VOID WINAPI PostQuitMessage(int nExitCode) {
    quitPending = true;
    quitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (hInstance || lpCursorName != IDC_ARROW)
        return nullptr;
    return (HCURSOR)&arrowCursor;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    HCURSOR previous = currentCursor;
    currentCursor = hCursor;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!hCursor) {
            SDL_ShowCursor(SDL_DISABLE);
        } else {
            if (!sdlArrow)
                sdlArrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
            if (sdlArrow)
                SDL_SetCursor(sdlArrow);
            SDL_ShowCursor(SDL_ENABLE);
        }
    }
    return previous;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint)
        return FALSE;
    ensureHook();
    *lpPoint = cursorPos;
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int i) {
    if (i < 0 || i >= (int)sizeof(stockObjects))
        return nullptr;
    return &stockObjects[i];
}

// --- test facilities ----------------------------------------------------------------

ZoltWindowState zoltWindowState(HWND hwnd) {
    ZoltWindowState s = {};
    const Window* w = find(hwnd);
    if (!w || w->destroying)
        return s;
    s.live = true;
    s.visible = w->visible();
    s.minimized = w->minimized;
    s.maximized = w->maximized;
    s.outer = w->outer;
    if (w->sdl)
        SDL_GetWindowSize(w->sdl, &s.clientWidth, &s.clientHeight);
    s.style = w->style;
    s.title = w->title;
    s.className = w->className;
    return s;
}

size_t zoltPendingMessageCount() {
    return queue().size();
}

void zoltActivateWindow(HWND hwnd) {
    if (hwnd && !find(hwnd))
        return;
    activate(hwnd);
}

void zoltInjectWindowEvent(HWND hwnd, uint8_t sdlWindowEventId, int32_t data1, int32_t data2) {
    ensureHook();
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = zoltSdlWindowFromHwnd(hwnd) ? SDL_GetWindowID(zoltSdlWindowFromHwnd(hwnd)) : 0;
    e.window.event = sdlWindowEventId;
    e.window.data1 = data1;
    e.window.data2 = data2;
    zoltDispatchSdlEvent(e);
}
