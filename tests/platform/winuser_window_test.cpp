/*
 * Drives the platform's window calls (creation, showing, moving, minimising, destroying, queueing,
 * message boxes, cursors, process exit) and checks which messages reach a window procedure and in
 * what order. The procedure logs a message in a shared list, then answers it from a per-message
 * table or passes it to DefWindowProcA. A test acts, takes the list and compares it with the
 * expected sequence, often emptying the list first so that creation messages do not mix in. Sent
 * messages are in the list when the call returns; posted ones arrive only once the queue is
 * pumped.
 */
#include "windows.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// One call of the window procedure, with its four arguments kept as they came, so that whole
// sequences can be compared as vectors.
struct Msg {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Msg& o) const {
        return hwnd == o.hwnd && msg == o.msg && wParam == o.wParam && lParam == o.lParam;
    }
};

// Lets a failed comparison print readable messages. The stream is put back to decimal at the end,
// because std::hex would otherwise stick to whatever is printed next.
std::ostream& operator<<(std::ostream& os, const Msg& m) {
    return os << "{msg 0x" << std::hex << m.msg << " w 0x" << m.wParam << " l 0x" << m.lParam << std::dec
              << "}";
}

// Global because a window procedure is a plain function and cannot carry state of its own. It
// holds messages in order of arrival, across all windows of the test.
std::vector<Msg> received;
// Per-message behaviour of the recording procedure; unset messages go to
// DefWindowProcA.
std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> behaviour;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Recorded before it is handled, so a message that causes others stands ahead of them:
    // WM_CLOSE comes before the WM_DESTROY sent from inside its handler.
    received.push_back({hwnd, msg, wParam, lParam});
    auto it = behaviour.find(msg);
    if (it != behaviour.end())
        return it->second(hwnd, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The messages received, without the ones the caller does not look at.
std::vector<Msg> take(std::initializer_list<UINT> ignored = {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE}) {
    // Keeps the order of arrival and empties the list, so the next call sees only what came after
    // this one. An ignored message is dropped for good, not left for later.
    std::vector<Msg> out;
    for (const Msg& m : received)
        if (std::find(ignored.begin(), ignored.end(), m.msg) == ignored.end())
            out.push_back(m);
    received.clear();
    return out;
}

// Registration fails when the name is taken, so the assertion also requires that no class of this
// name is left when a test starts.
void registerTestClass() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = recordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Test Window";
    ASSERT_NE(RegisterClassA(&wc), 0);
}

// The sizes are outer ones. With a frame, the default 800 by 600 leaves a client area of 792 by
// 573.
HWND makeWindow(DWORD style, int x = 10, int y = 20, int w = 800, int h = 600) {
    return CreateWindowExA(0, "Test Window", "A title", style, x, y, w, h, nullptr, nullptr, nullptr,
                           nullptr);
}

// Builds the wParam of WM_ACTIVATE: the state in the low word, the minimised flag in the high
// word. WA_ACTIVE with the flag gives 0x10001. Going through DWORD keeps the widening to WPARAM
// unsigned.
WPARAM activation(int state, bool minimized = false) {
    return (WPARAM)(DWORD)MAKELONG(state, minimized ? 1 : 0);
}

// Takes and dispatches every queued message, as a message loop does.
void pumpAll() {
    // Runs until the queue is empty. PeekMessageA, unlike GetMessageA, returns true for WM_QUIT
    // too, so a quit message is taken out like the rest and does not stop the loop.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class WindowFace : public ::testing::Test {
  protected:
    // Messages and handlers are global and would carry over from the previous test, including
    // handlers that captured its local variables by reference, so both are cleared before a window
    // can exist.
    void SetUp() override {
        received.clear();
        behaviour.clear();
        registerTestClass();
    }
};

// The expected messages are compared with the handle CreateWindowExA returned, so the window must
// already have its final handle while it is still being created.
TEST_F(WindowFace, VisibleCreationActivatesAndReportsClientSize) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    // A copy, because take() below empties the list and drops the three creation messages checked
    // here.
    std::vector<Msg> all = received;
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0].msg, (UINT)WM_GETMINMAXINFO);
    EXPECT_EQ(all[1].msg, (UINT)WM_NCCREATE);
    EXPECT_EQ(all[2].msg, (UINT)WM_CREATE);
    // With the border of 4 and the caption of 19 this is 792 by 573. The client origin below is 10
    // + 4 = 14 and 20 + 4 + 19 = 43; WM_SIZE and WM_MOVE report these client values, not the outer
    // ones.
    const int cw = 800 - 2 * ZOLT_WINDOW_BORDER, ch = 600 - 2 * ZOLT_WINDOW_BORDER - ZOLT_WINDOW_CAPTION;
    const int ox = 10 + ZOLT_WINDOW_BORDER, oy = 20 + ZOLT_WINDOW_BORDER + ZOLT_WINDOW_CAPTION;
    std::vector<Msg> expected = {
        {hwnd, WM_SHOWWINDOW, TRUE, 0},
        {hwnd, WM_ACTIVATE, activation(WA_ACTIVE), 0},
        {hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch)},
        {hwnd, WM_MOVE, 0, MAKELPARAM(ox, oy)},
    };
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(GetForegroundWindow(), hwnd);

    ZoltWindowState s = zoltWindowState(hwnd);
    EXPECT_TRUE(s.live);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.clientWidth, cw);
    EXPECT_EQ(s.clientHeight, ch);
    EXPECT_EQ(s.title, "A title");
    EXPECT_EQ(s.className, "Test Window");
    // Asserted rather than expected, since the next line passes the window on to SDL.
    ASSERT_NE(zoltSdlWindowFromHwnd(hwnd), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(zoltSdlWindowFromHwnd(hwnd)) & SDL_WINDOW_SHOWN);
}

TEST_F(WindowFace, CreationPassesCreateStructAndHonoursMinimumTrackSize) {
    int marker = 0;
    // The minimum is asked for before WM_CREATE, which is why the create structure below already
    // shows the enlarged size: 50 by 40 is requested and 100 by 100 is seen.
    behaviour[WM_GETMINMAXINFO] = [](HWND, WPARAM, LPARAM l) {
        reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{100, 100};
        return (LRESULT)0;
    };
    behaviour[WM_CREATE] = [&marker](HWND, WPARAM, LPARAM l) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(l);
        EXPECT_EQ(cs->lpCreateParams, &marker);
        EXPECT_STREQ(cs->lpszName, "Small");
        EXPECT_EQ(cs->cx, 100);
        EXPECT_EQ(cs->cy, 100);
        return (LRESULT)0;
    };
    // The class name differs in case from the registered one, and the last argument must come back
    // unchanged as lpCreateParams.
    HWND hwnd = CreateWindowExA(0, "test window", "Small", WS_OVERLAPPEDWINDOW, 0, 0, 50, 40, nullptr,
                                nullptr, nullptr, &marker);
    ASSERT_NE(hwnd, nullptr);
    ZoltWindowState s = zoltWindowState(hwnd);
    EXPECT_EQ(s.outer.right - s.outer.left, 100);
    EXPECT_EQ(s.outer.bottom - s.outer.top, 100);
    int minW = 0, minH = 0;
    // SDL counts the client area only, so the outer minimum of 100 by 100 has to arrive there as
    // 92 by 73.
    SDL_GetWindowMinimumSize(zoltSdlWindowFromHwnd(hwnd), &minW, &minH);
    EXPECT_EQ(minW, 100 - 2 * ZOLT_WINDOW_BORDER);
    EXPECT_EQ(minH, 100 - 2 * ZOLT_WINDOW_BORDER - ZOLT_WINDOW_CAPTION);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowFace, RefusedCreationGivesNoWindow) {
    // FALSE from WM_NCCREATE stops creation before WM_CREATE, so the window gets WM_NCDESTROY but
    // no WM_DESTROY.
    behaviour[WM_NCCREATE] = [](HWND, WPARAM, LPARAM) { return (LRESULT)FALSE; };
    EXPECT_EQ(makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    // Only WM_GETMINMAXINFO is ignored here, because the default list would also hide the
    // WM_NCCREATE this case is about.
    std::vector<Msg> seen = take({WM_GETMINMAXINFO});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, (UINT)WM_NCCREATE);
    EXPECT_EQ(seen[1].msg, (UINT)WM_NCDESTROY);

    behaviour.clear();
    // A refusal at WM_CREATE comes one stage later, so the window goes through both WM_DESTROY and
    // WM_NCDESTROY. It is never shown or activated, although WS_VISIBLE was asked for.
    behaviour[WM_CREATE] = [](HWND, WPARAM, LPARAM) { return (LRESULT)-1; };
    EXPECT_EQ(makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    seen = take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, (UINT)WM_DESTROY);
    EXPECT_EQ(seen[1].msg, (UINT)WM_NCDESTROY);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

// Registration and creation must use the same caseless comparison, so that a name counted as taken
// is also one that can be found.
TEST_F(WindowFace, ClassesAreFoundByNameIgnoringCase) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "TEST WINDOW";
    EXPECT_EQ(RegisterClassA(&wc), 0) << "the name is taken";
    wc.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_NE(CreateWindowExA(0, "tEsT wInDoW", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(WindowFace, SetWindowPosSendsClientSizeOfTheOuterSize) {
    // Client sizes are written out rather than computed: 1024 - 8 = 1016 and 768 - 27 = 741. A
    // popup has no frame and keeps its size. A window smaller than its frame gets a client area of
    // 0 by 0, never a negative one.
    struct Case {
        DWORD style;
        int outerW, outerH;
        int clientW, clientH;
    };
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, 1024, 768, 1016, 741},
        {WS_OVERLAPPEDWINDOW, 640, 480, 632, 453},
        {WS_POPUP, 640, 480, 640, 480},
        {WS_OVERLAPPEDWINDOW, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        HWND hwnd = makeWindow(c.style);
        ASSERT_NE(hwnd, nullptr);
        // Drops the creation messages and, from the second round on, the destruction messages of
        // the previous window.
        received.clear();
        EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, c.outerW, c.outerH, SWP_NOZORDER));
        const int b = c.style == WS_POPUP ? 0 : ZOLT_WINDOW_BORDER;
        const int cap = c.style == WS_POPUP ? 0 : ZOLT_WINDOW_CAPTION;
        // The window moves from (10, 20) to (0, 0), so WM_MOVE follows WM_SIZE. Its client origin
        // is (4, 23) with a frame and (0, 0) for the popup.
        std::vector<Msg> expected = {
            {hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.clientW, c.clientH)},
            {hwnd, WM_MOVE, 0, MAKELPARAM(b, b + cap)},
        };
        EXPECT_EQ(take(), expected) << c.outerW << "x" << c.outerH;
        int sw = 0, sh = 0;
        SDL_GetWindowSize(zoltSdlWindowFromHwnd(hwnd), &sw, &sh);
        // The SDL window stays at least one pixel in each direction, so for the 5 by 5 case it is
        // 1 by 1 while WM_SIZE reports 0 by 0.
        EXPECT_EQ(sw, std::max(1, c.clientW));
        EXPECT_EQ(sh, std::max(1, c.clientH));

        // Same place and size again: nothing changes, nothing is sent.
        EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, c.outerW, c.outerH, SWP_NOZORDER));
        EXPECT_TRUE(take().empty());
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowFace, ShowAndHideMoveTheActivation) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    received.clear();
    // ShowWindow returns whether the window was visible before, not whether the call worked: true
    // for the first hide, false for the second and for the show that follows.
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    std::vector<Msg> expected = {{hwnd, WM_SHOWWINDOW, FALSE, 0},
                                 {hwnd, WM_ACTIVATE, activation(WA_INACTIVE), 0}};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_TRUE(take().empty());

    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    expected = {{hwnd, WM_SHOWWINDOW, TRUE, 0}, {hwnd, WM_ACTIVATE, activation(WA_ACTIVE), 0}};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(GetForegroundWindow(), hwnd);

    // A second window shown takes the activation from the first.
    HWND other = makeWindow(WS_OVERLAPPEDWINDOW);
    received.clear();
    ShowWindow(other, SW_SHOW);
    // The loser is deactivated before the winner is activated, and each lParam names the other
    // window. It is 0 where no other window is involved, as in the cases above.
    expected = {{other, WM_SHOWWINDOW, TRUE, 0},
                {hwnd, WM_ACTIVATE, activation(WA_INACTIVE), (LPARAM)other},
                {other, WM_ACTIVATE, activation(WA_ACTIVE), (LPARAM)hwnd}};
    EXPECT_EQ(take(), expected);

    // Shown without activation: the foreground stays.
    ShowWindow(hwnd, SW_HIDE);
    received.clear();
    ShowWindow(hwnd, SW_SHOWNA);
    expected = {{hwnd, WM_SHOWWINDOW, TRUE, 0}};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(GetForegroundWindow(), other);
}

TEST_F(WindowFace, MinimisingDeactivatesAndMarksActivationMinimised) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    received.clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    // WM_SIZE comes first and carries no size. The deactivation after it already has the minimised
    // flag set, because the window is minimised by then.
    std::vector<Msg> expected = {{hwnd, WM_SIZE, SIZE_MINIMIZED, 0},
                                 {hwnd, WM_ACTIVATE, activation(WA_INACTIVE, true), 0}};
    EXPECT_EQ(take(), expected);
    // Activation alone does not restore: the window becomes the foreground one while still
    // minimised, so the flag is set here as well.
    zoltActivateWindow(hwnd);
    expected = {{hwnd, WM_ACTIVATE, activation(WA_ACTIVE, true), 0}};
    EXPECT_EQ(take(), expected);
    // Already the foreground window: the restore activates nothing more.
    ShowWindow(hwnd, SW_RESTORE);
    expected = {{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(792, 573)}};
    EXPECT_EQ(take(), expected);

    // Restored while another window has the focus: no activation.
    HWND other = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(hwnd, SW_MINIMIZE);
    zoltActivateWindow(other);
    received.clear();
    // The call restores the window. The event injected next reports a state the window already
    // has, so it must add neither a second WM_SIZE nor an activation.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    zoltInjectWindowEvent(hwnd, SDL_WINDOWEVENT_RESTORED);
    pumpAll();
    expected = {{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(792, 573)}};
    EXPECT_EQ(take(), expected);
}

TEST_F(WindowFace, DestroyDeactivatesThenDestroysAndTheHandleDies) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    received.clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    std::vector<Msg> expected = {{hwnd, WM_ACTIVATE, activation(WA_INACTIVE), 0},
                                 {hwnd, WM_DESTROY, 0, 0},
                                 {hwnd, WM_NCDESTROY, 0, 0}};
    // An empty ignore list, so that no creation message could slip in unseen.
    EXPECT_EQ(take({}), expected);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_FALSE(zoltWindowState(hwnd).live);
    EXPECT_EQ(zoltSdlWindowFromHwnd(hwnd), nullptr);

    // Every call on a dead handle must fail quietly: it returns 0 or FALSE and the procedure hears
    // nothing.
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_FALSE(SetWindowPos(hwnd, nullptr, 0, 0, 10, 10, 0));
    EXPECT_FALSE(UpdateWindow(hwnd));
    EXPECT_TRUE(received.empty());

    // An inactive window gets no deactivation.
    HWND hidden = makeWindow(WS_OVERLAPPEDWINDOW);
    received.clear();
    DestroyWindow(hidden);
    expected = {{hidden, WM_DESTROY, 0, 0}, {hidden, WM_NCDESTROY, 0, 0}};
    EXPECT_EQ(take({}), expected);
}

// One WM_CLOSE runs through nested calls: its handler destroys the window, and the WM_DESTROY
// handler posts the quit. All this ends before SendMessageA returns, but the quit message has to
// wait behind the two messages posted earlier.
TEST_F(WindowFace, CloseChainEndsInQuitAfterPostedMessages) {
    int destroyCalls = 0;
    behaviour[WM_CLOSE] = [](HWND h, WPARAM, LPARAM) {
        DestroyWindow(h);
        return (LRESULT)0;
    };
    behaviour[WM_DESTROY] = [&destroyCalls](HWND h, WPARAM, LPARAM) {
        ++destroyCalls;
        // The window is already being destroyed, so the inner call is refused. Otherwise
        // WM_DESTROY would be sent again and the count would pass 1.
        EXPECT_FALSE(DestroyWindow(h)) << "no second destroy from inside the first";
        PostQuitMessage(7);
        return (LRESULT)0;
    };
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND other = makeWindow(WS_OVERLAPPEDWINDOW);
    // Posted to the other window first, so that filtering by window and plain queue order can be
    // told apart below.
    EXPECT_TRUE(PostMessageA(other, WM_USER + 1, 1, 2));
    EXPECT_TRUE(PostMessageA(hwnd, WM_USER + 2, 3, 4));
    received.clear();
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(destroyCalls, 1);
    EXPECT_FALSE(zoltWindowState(hwnd).live);

    MSG m;
    // Peeking without removing leaves the message; a window filter keeps the
    // quit message out.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, other, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    // The quit message is pending but belongs to no window, so a window filter finds nothing.
    EXPECT_FALSE(PeekMessageA(&m, other, 0, 0, PM_REMOVE));
    // The message to the dead window still comes out, and goes nowhere.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 2);
    EXPECT_EQ(m.hwnd, hwnd);
    // The close chain filled the list, so it is emptied to show that dispatching to the dead
    // window adds nothing.
    received.clear();
    EXPECT_EQ(DispatchMessageA(&m), 0);
    EXPECT_TRUE(received.empty());

    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(DispatchMessageA(&m), 0);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowFace, QuitMessageFollowsThreadFilterAndRange) {
    PostQuitMessage(0);
    MSG m;
    // WM_QUIT lies below WM_USER, so the range keeps it out, and the failed peek must leave it
    // pending.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    // The handle -1 selects messages that belong to the thread and to no window, which includes
    // the quit. It is not removed, so the next peek can find it by its exact range.
    EXPECT_TRUE(PeekMessageA(&m, (HWND)(LONG_PTR)-1, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowFace, SdlWindowEventsBecomePostedMessages) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    received.clear();
    // An SDL event with its two data values, and the messages it must lead to. An empty list means
    // that the event tells the window nothing new.
    struct Step {
        uint8_t event;
        int data1, data2;
        std::vector<Msg> expected;
    };
    // The steps run on one window and depend on each other's state, so their order matters. A
    // repeated event posts nothing. The maximise step expects the window's 792 by 573, not the 500
    // by 400 that the resize event before it reported.
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {}}, // already the foreground window
        {SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {{hwnd, WM_ACTIVATE, activation(WA_INACTIVE), 0}}},
        {SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {{hwnd, WM_ACTIVATE, activation(WA_ACTIVE), 0}}},
        // Minimised, the foreground window is deactivated (flagged minimised).
        {SDL_WINDOWEVENT_MINIMIZED,
         0,
         0,
         {{hwnd, WM_SIZE, SIZE_MINIMIZED, 0}, {hwnd, WM_ACTIVATE, activation(WA_INACTIVE, true), 0}}},
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0, {}},
        // Restored, it is the foreground window again.
        {SDL_WINDOWEVENT_RESTORED,
         0,
         0,
         {{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(792, 573)},
          {hwnd, WM_ACTIVATE, activation(WA_ACTIVE), 0}}},
        {SDL_WINDOWEVENT_RESTORED, 0, 0, {}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {}},
        // Minimised, then brought back by the focus alone.
        {SDL_WINDOWEVENT_MINIMIZED,
         0,
         0,
         {{hwnd, WM_SIZE, SIZE_MINIMIZED, 0}, {hwnd, WM_ACTIVATE, activation(WA_INACTIVE, true), 0}}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {{hwnd, WM_ACTIVATE, activation(WA_ACTIVE, true), 0}}},
        {SDL_WINDOWEVENT_RESTORED, 0, 0, {{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(792, 573)}}},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 792, 573, {}},
        {SDL_WINDOWEVENT_RESIZED, 500, 400, {{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 400)}}},
        {SDL_WINDOWEVENT_MAXIMIZED, 0, 0, {{hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(792, 573)}}},
        {SDL_WINDOWEVENT_CLOSE, 0, 0, {{hwnd, WM_CLOSE, 0, 0}}},
    };
    behaviour[WM_CLOSE] = [](HWND, WPARAM, LPARAM) { return (LRESULT)0; }; // stays open
    int index = 0;
    for (const Step& s : steps) {
        zoltInjectWindowEvent(hwnd, s.event, s.data1, s.data2);
        EXPECT_TRUE(received.empty()) << "posted, not sent: step " << index;
        // Checked before pumping, as removing the messages brings the count back to zero. It also
        // shows that nothing beyond the expected messages was queued.
        EXPECT_EQ(zoltPendingMessageCount(), s.expected.size()) << "step " << index;
        pumpAll();
        EXPECT_EQ(take(), s.expected) << "step " << index;
        ++index;
    }
}

TEST_F(WindowFace, TerminationRequestClosesEveryWindow) {
    HWND a = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = makeWindow(WS_OVERLAPPEDWINDOW);
    received.clear();
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    // No handler is set for WM_CLOSE, so DefWindowProcA gets it and destroys the window. The
    // hidden window has to go as well as the visible one.
    zoltDispatchSdlEvent(quit);
    pumpAll();
    EXPECT_FALSE(zoltWindowState(a).live);
    EXPECT_FALSE(zoltWindowState(b).live);
}

TEST_F(WindowFace, MessageBoxTakesAndReturnsTheActivation) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    received.clear();
    testing::internal::CaptureStderr();
    // The owner is read before the box takes the activation, so it is still this window; the
    // record checked below depends on that.
    EXPECT_EQ(MessageBoxA(GetForegroundWindow(), "text", "caption", MB_OK), IDOK);
    testing::internal::GetCapturedStderr();
    std::vector<Msg> expected = {{hwnd, WM_ACTIVATE, activation(WA_INACTIVE), 0},
                                 {hwnd, WM_ACTIVATE, activation(WA_ACTIVE), 0}};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    // Exactly one record, so boxes recorded by earlier tests must not be left over. The assertion
    // also guards the index used next.
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].owner, hwnd);

    // Without a foreground window nothing is sent.
    ShowWindow(hwnd, SW_HIDE);
    received.clear();
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "text", "caption", MB_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowFace, DefaultProcedure) {
    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(DefWindowProcA(hwnd, WM_NCHITTEST, 0, 0), HTCLIENT);
    // The lParam is 0 rather than a MINMAXINFO, so the default answer must not write through it.
    EXPECT_EQ(DefWindowProcA(hwnd, WM_GETMINMAXINFO, 0, 0), 0);
    received.clear();
    // The low four bits of a system command are the platform's own.
    DefWindowProcA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE | 2, 0);
    EXPECT_TRUE(zoltWindowState(hwnd).minimized);
    DefWindowProcA(hwnd, WM_SYSCOMMAND, SC_CLOSE | 1, 0);
    std::vector<Msg> seen = take({WM_SIZE, WM_ACTIVATE, WM_SYSCOMMAND, WM_NCDESTROY});
    // SC_CLOSE leads to WM_CLOSE, whose default handling destroys the window. The messages of the
    // minimising and WM_NCDESTROY are filtered out to leave this pair.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, (UINT)WM_CLOSE);
    EXPECT_EQ(seen[1].msg, (UINT)WM_DESTROY);
    EXPECT_FALSE(zoltWindowState(hwnd).live);
}

TEST_F(WindowFace, CursorAndStockObjects) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)), nullptr);
    // SetCursor returns the cursor that was set before, so each line checks the effect of the one
    // above it. No cursor is set at the start.
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(SetCursor(nullptr), nullptr);

    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(1000), nullptr);

    HWND hwnd = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50);
    // The motion is in client coordinates, whereas GetCursorPos answers in screen coordinates: 100
    // + 4 + 30 = 134 and 50 + 4 + 19 + 40 = 113.
    zoltInjectMouseMotion(hwnd, 30, 40, 30, 40);
    POINT p = {};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 100 + ZOLT_WINDOW_BORDER + 30);
    EXPECT_EQ(p.y, 50 + ZOLT_WINDOW_BORDER + ZOLT_WINDOW_CAPTION + 40);
    EXPECT_FALSE(GetCursorPos(nullptr));
}

struct ExitSeen {
    UINT code;
};
// Leaves ExitProcess by an exception, so the test goes on running and can read the code. A hook
// that returned would not get control back to the test this way.
void throwingExitHook(UINT code) {
    throw ExitSeen{code};
}

TEST(ProcessExit, HookSeesTheCodeAndWithoutOneTheProcessEnds) {
    zoltSetExitHook(throwingExitHook);
    try {
        ExitProcess(3);
        FAIL() << "ExitProcess returned";
    } catch (const ExitSeen& e) {
        EXPECT_EQ(e.code, 3u);
    }
    // Without this the hook would still be in place in the child process that EXPECT_EXIT starts,
    // and it would throw instead of exiting with code 5.
    zoltSetExitHook(nullptr);
    EXPECT_EXIT(ExitProcess(5), ::testing::ExitedWithCode(5), "");
}

} // namespace
