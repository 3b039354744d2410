// Window classes, windows and the cursor over SDL2.
#include "WindowRecords.h"

#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <algorithm>

using namespace zolt_win;

namespace {

// Implements the Win32 calls that register classes and create, show, move and destroy windows,
// along with the cursor, on top of SDL2. Each window is a record found by its handle; style, outer
// rectangle and client size live there, and SDL is told of the changes. Messages raised here run
// the window procedure through send before the call returns. That procedure may destroy its own
// window, so the record is looked up again with find after such a call before it is used.
SDL_Window* createSdlWindow(const Window& w, int x, int y) {
    // The pixel format is chosen with the window, so the depth and stencil
    // buffers the Direct3D face needs are asked for here.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The window stays hidden until showIfHidden, so the procedure handles WM_NCCREATE and
    // WM_CREATE before anything appears.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (w.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (!borderOf(w.style))
        flags |= SDL_WINDOW_BORDERLESS;
    // The record may hold a client size of zero, but SDL is given at least 1 by 1.
    const int cw = std::max(1, w.clientWidth), ch = std::max(1, w.clientHeight);
    SDL_Window* sdl = SDL_CreateWindow(w.title.c_str(), x, y, cw, ch, flags | SDL_WINDOW_OPENGL);
    // A video driver without OpenGL still gets its window; drawing into it
    // then fails in the Direct3D face, where failure is reported.
    if (!sdl)
        sdl = SDL_CreateWindow(w.title.c_str(), x, y, cw, ch, flags);
    return sdl;
}

} // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || !*lpWndClass->lpszClassName)
        return 0;
    // Names are compared in lower case, so a second class whose name differs only in case is
    // refused with 0.
    std::string key = lowerCase(lpWndClass->lpszClassName);
    if (classes().count(key))
        return 0;
    static ATOM nextAtom = 0xC000;
    WindowClass c;
    c.wc = *lpWndClass;
    c.name = lpWndClass->lpszClassName;
    // The record must not keep pointers to the caller's strings, which may not outlive this call;
    // c.name holds a copy.
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    classes().emplace(key, c);
    return nextAtom++;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    // A null class name becomes an empty key, which RegisterClassA never stores, so creation fails
    // here.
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
    // WS_VISIBLE is left out until the end of creation. With it set, showIfHidden would take the
    // window as shown already and neither show the SDL window nor send WM_SHOWWINDOW.
    w.style = dwStyle & ~(DWORD)WS_VISIBLE;
    w.exStyle = dwExStyle;
    // CW_USEDEFAULT in x makes y irrelevant, and in nWidth it makes nHeight irrelevant: the size
    // is then 640 by 480.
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
    // Kept to tell later whether the procedure changed the minimum, since only a changed one is
    // passed to SDL. The default lets the client area shrink to nothing, or to 104 wide under a
    // caption.
    const POINT defaultMinTrack = POINT{2 * b + (c ? 104 : 0), 2 * b + c};
    mmi.ptMinTrackSize = defaultMinTrack;
    mmi.ptMaxTrackSize = POINT{0x7fff, 0x7fff};
    send(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    if (!find(hwnd))
        return nullptr;
    // std::clamp is undefined when the low bound exceeds the high one, so the maximum is raised to
    // the minimum first. With a minimum of 300 and a maximum of 200, the width becomes 300.
    width = std::clamp(width, (int)mmi.ptMinTrackSize.x,
                       std::max((int)mmi.ptMinTrackSize.x, (int)mmi.ptMaxTrackSize.x));
    height = std::clamp(height, (int)mmi.ptMinTrackSize.y,
                        std::max((int)mmi.ptMinTrackSize.y, (int)mmi.ptMaxTrackSize.y));

    Window* pw = find(hwnd);
    pw->outer = RECT{outerX, outerY, outerX + width, outerY + height};
    updateClientFromOuter(*pw);
    const POINT origin = clientOrigin(*pw);
    // SDL places a window by its client area, so it gets the client origin and not the outer
    // corner.
    pw->sdl = defaultPos ? createSdlWindow(*pw, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED)
                         : createSdlWindow(*pw, origin.x, origin.y);
    if (!pw->sdl) {
        tearDown(hwnd);
        return nullptr;
    }
    if (defaultPos) {
        int sx = 0, sy = 0;
        SDL_GetWindowPosition(pw->sdl, &sx, &sy);
        // SDL chose the place and reports the client corner; taking off border and caption gives
        // the outer corner.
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
    // The procedure sees the size after clamping and the real position, not CW_USEDEFAULT, while
    // the style still carries WS_VISIBLE as the caller passed it.
    cs.cx = width;
    cs.cy = height;
    cs.x = pw->outer.left;
    cs.y = pw->outer.top;
    cs.style = (LONG)dwStyle;
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
    // Zero refuses the window, which then gets WM_NCDESTROY but no WM_DESTROY. A class without a
    // procedure also ends here, because send returns 0 for it.
    if (!send(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        if (find(hwnd)) {
            send(hwnd, WM_NCDESTROY, 0, 0);
            tearDown(hwnd);
        }
        return nullptr;
    }
    if (!find(hwnd))
        return nullptr;
    // From here on the window counts as created, so a refusal goes through DestroyWindow and its
    // full set of messages.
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
        // Size and origin are copied before sending, because the WM_SIZE handler may destroy the
        // record that now points to.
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
    // The record must stay in the map until both messages have been handled, or send would not
    // find the procedure; tearDown therefore comes last.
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
    // The result tells whether the window was visible before the call, not whether the call
    // worked.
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
        // The flags change before SDL's own event arrives, so onSdlEvent finds the window already
        // minimised and posts no second WM_SIZE.
        w->minimized = true;
        w->maximized = false;
        if (w->sdl)
            SDL_MinimizeWindow(w->sdl);
        send(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
        // Comes after the flag is set, so the WM_ACTIVATE message says that the window is
        // minimised.
        deactivateIfForeground(hWnd);
        break;
    case SW_MAXIMIZE:
        showIfHidden(hWnd);
        if ((w = find(hWnd)) && !w->maximized) {
            w->maximized = true;
            w->minimized = false;
            if (w->sdl)
                SDL_MaximizeWindow(w->sdl);
            // SDL decides the maximised size, so it is read back; a size that changes later
            // arrives through onSdlEvent.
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
            w->minimized = w->maximized = false;
            if (w->sdl)
                SDL_RestoreWindow(w->sdl);
            readSdlClientSize(*w);
            send(hWnd, WM_SIZE, SIZE_RESTORED, sizeParam(w->clientWidth, w->clientHeight));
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
        // Moving keeps the size: {100, 100, 740, 580} moved to 10, 20 becomes {10, 20, 650, 500}.
        r = RECT{X, Y, X + width, Y + height};
    }
    if (!(uFlags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    // The old client values are saved before the update overwrites them; only a real difference
    // reaches SDL or sends a message.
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
    // Hiding wins when both flags are given.
    if (uFlags & SWP_HIDEWINDOW) {
        ShowWindow(hWnd, SW_HIDE);
    } else if (uFlags & SWP_SHOWWINDOW) {
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    }
    // ShowWindow may have run the procedure, so the record is looked up again and its current size
    // is reported.
    if (sized && (w = find(hWnd)))
        send(hWnd, WM_SIZE, SIZE_RESTORED, sizeParam(w->clientWidth, w->clientHeight));
    if (moved && find(hWnd))
        send(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    return TRUE;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    // IDC_ARROW is a number cast to a pointer, so the name is compared as a pointer and never read
    // as text.
    if (hInstance || lpCursorName != IDC_ARROW)
        return nullptr;
    return (HCURSOR)&arrowCursor;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    HCURSOR previous = currentCursor;
    currentCursor = hCursor;
    // Before video is up only the handle is remembered. Afterwards null hides the pointer, and any
    // other handle shows the arrow.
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
    // The position comes from mouse motion recorded by onSdlEvent, so the hook has to be
    // installed.
    ensureHook();
    *lpPoint = cursorPos;
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int i) {
    // The elements are single bytes, so sizeof equals the count and indices 0 to 19 are valid.
    // Each address is a distinct handle.
    if (i < 0 || i >= (int)sizeof(stockObjects))
        return nullptr;
    return &stockObjects[i];
}
