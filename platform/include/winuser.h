// The Windows face: window classes, windows, the thread message queue,
// cursors, stock objects and message boxes. Our own declarations over SDL2,
// with the platform's names, types and values; only what the engine uses.
//
// How it behaves where the engine relies on it:
// - Window procedures run synchronously where the platform runs them: during
//   CreateWindowExA, inside ShowWindow, SetWindowPos, DestroyWindow and
//   SendMessageA. A send to a window that no longer exists does nothing.
// - One message queue for the (one) thread. PostQuitMessage makes WM_QUIT
//   pending; as on the platform it is taken only once no posted message is
//   left. PeekMessageA first takes in what SDL has to say (window events
//   become posted messages), then removes at most one message per call.
// - Activation: a window that is shown (without a no-activate flag) becomes
//   the foreground window and is sent WM_ACTIVATE WA_ACTIVE at once, whether
//   or not a display gives focus events; hiding, minimising or destroying the
//   foreground window sends it WM_ACTIVATE WA_INACTIVE. Focus changes that a
//   real display reports later are posted, and only when they change the
//   foreground window. A minimised window activated carries the minimised
//   flag in the high word of wParam; restoring a window that is already the
//   foreground window sends it no activation, only its WM_SIZE
//   SIZE_RESTORED.
// - Keyboard and mouse produce no window messages (the DirectInput face
//   reads them from SDL directly), so neither does WM_SETCURSOR come. SDL
//   reports no move or size loop either: WM_ENTERSIZEMOVE and
//   WM_EXITSIZEMOVE come only from SendMessageA, and the user's sizing
//   arrives as WM_SIZE. A termination request (SDL_QUIT: a signal, or the
//   last window closed) posts WM_CLOSE to every window.
// - Frame metric: a window with a caption or a sizing frame has a 4-pixel
//   border on every side and a 19-pixel caption above its client area (the
//   platform's classic look), so the client area of an outer W x H window is
//   (W - 8) x (H - 27). Positions and sizes given to CreateWindowExA and
//   SetWindowPos are outer ones; WM_SIZE carries the client size. The SDL
//   window behind a handle is its client area. Popup windows have no frame.
#pragma once

#include "wintypes.h"

typedef WORD ATOM;
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// --- messages ----------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_SYSCOMMAND 0x0112
#define WM_POWERBROADCAST 0x0218
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_USER 0x0400

// WM_SIZE wParam
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_ACTIVATE: low word of wParam; the high word is nonzero when the window
// is minimised.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SYSCOMMAND wParam
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define SC_MONITORPOWER 0xF170

// WM_POWERBROADCAST wParam
#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMRESUMESUSPEND 0x0007

// WM_NCHITTEST results
#define HTCLIENT 1

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

// --- window classes and windows ------------------------------------------------
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

#define WS_OVERLAPPED 0x00000000
#define WS_POPUP 0x80000000
#define WS_VISIBLE 0x10000000
#define WS_MINIMIZE 0x20000000
#define WS_CAPTION 0x00C00000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
#define WS_OVERLAPPEDWINDOW                                                                                  \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos flags
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// Registers a class by (case-insensitive) name; 0 when the name is missing or
// taken.
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);

// Creates the window and its SDL window (with OpenGL, so the Direct3D face can
// draw into it), sending WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, then, for
// WS_VISIBLE, WM_SHOWWINDOW and WM_ACTIVATE, and last WM_SIZE and WM_MOVE.
// Null for an unknown class, when the procedure refuses creation, or when no
// video is available at all.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x,
                            int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);

// Sends WM_ACTIVATE WA_INACTIVE when the window is the foreground window,
// then WM_DESTROY and WM_NCDESTROY; afterwards the handle is dead.
BOOL WINAPI DestroyWindow(HWND hWnd);

// Nothing is painted by the platform here; true for a live window.
BOOL WINAPI UpdateWindow(HWND hWnd);

// Returns whether the window was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);

// Outer position and size; sends WM_MOVE and WM_SIZE (client size) when they
// change.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);

// --- messages ----------------------------------------------------------------
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// No key messages are produced, so there is never anything to translate.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// Calls the procedure of the message's window; 0 for a dead or null window.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Posts to a live window's queue; false for a dead one.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VOID WINAPI PostQuitMessage(int nExitCode);

// The default handling: WM_NCCREATE accepts, WM_CLOSE destroys the window,
// WM_NCHITTEST answers HTCLIENT, WM_SYSCOMMAND closes, minimises, maximises
// and restores; everything else gives 0.
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// --- cursors and stock objects -------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// System cursors only (null instance); null for anything else.
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
// Null hides the system cursor; returns the previous cursor.
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
// The last known pointer position in screen pixels.
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);

#define WHITE_BRUSH 0
#define BLACK_BRUSH 4

HGDIOBJ WINAPI GetStockObject(int i);

// --- message boxes -------------------------------------------------------------
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Shows a modal message box and returns the button pressed. While it is up,
// the foreground window is inactive: it is sent WM_ACTIVATE WA_INACTIVE before
// and WM_ACTIVATE WA_ACTIVE after. In headless runs (tests, no display) it
// never blocks: it writes caption and text to stderr, records them for tests,
// and answers with the box's first button.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// The window with the keyboard focus, or null when none of ours has it.
HWND WINAPI GetForegroundWindow(void);

// --- process -------------------------------------------------------------------
// Ends the process with the code (tests can observe it, see win_testing.h).
[[noreturn]] VOID WINAPI ExitProcess(UINT uExitCode);

// The program's entry, defined by the program and called by the platform's
// start-up code with an instance handle and the arguments after the program
// name.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
