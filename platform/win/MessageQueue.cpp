// The thread message queue: peeking, translating, dispatching, sending and
// posting messages, the quit message, and the default window procedure.
#include "WindowRecords.h"

#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <algorithm>

using namespace zolt_win;

namespace {

// A null window takes messages of any window, and the value -1 only those that have none. The
// range is inclusive, and two zeros mean no range at all; a minimum of 5 with a maximum of 0
// therefore matches nothing.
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

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg)
        return FALSE;
    ensureHook();
    // First, so that what a script does on this pass is in the queue now.
    zoltOnMessageQueuePolled();
    zoltPumpSdlEvents();
    auto& q = queue();
    // The oldest match wins, and messages passed over keep their place and order.
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!filterMatches(*it, hWnd, wMsgFilterMin, wMsgFilterMax))
            continue;
        *lpMsg = *it;
        if (wRemoveMsg & PM_REMOVE)
            q.erase(it);
        return TRUE;
    }
    // The quit is a flag and not a queue entry, so it is reported only when no queued message
    // matches. Its record has no window, so a call filtered to one window leaves it pending.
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

// Nothing is queued here. A second call before the quit is taken replaces the code, and still only
// one quit is delivered.
VOID WINAPI PostQuitMessage(int nExitCode) {
    quitPending = true;
    quitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
    case WM_NCCREATE:
        // Creation goes on only for a nonzero answer to this message; the zero of the default case
        // would refuse the window.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SYSCOMMAND:
        // The platform keeps the low four bits for itself, so 0xF063 must still count as SC_CLOSE,
        // 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent instead of destroying directly, so the window's own procedure can decline to
            // close.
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
