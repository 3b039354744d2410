/*
 * Runs whole scripts through the automation entry points and checks what comes out. Script text
 * goes in through zoltStartAutomation, each call of zoltOnFramePresented stands for one presented
 * frame, and the effects land in three vectors shared by the tests: input events from the SDL
 * hook, file names from the capture function, and messages from the window procedure. The script
 * reports to stderr, both for refused lines and for each command it runs, so the tests capture
 * stderr around those calls, either to compare the text or to keep it out of the test output.
 */
#include "windows.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Holds events in the order the hook receives them. The first test empties it after each frame it
// checks, so its sizes and indexes there count from that frame's first event.
std::vector<SDL_Event> events;
void recordEvent(const SDL_Event& e, void*) {
    events.push_back(e);
}

std::vector<std::string> captures;
bool recordCapture(HWND, const char* path, void*) {
    captures.push_back(path);
    return true;
}

std::vector<UINT> messages;
// Each message is recorded before it is handled, so the list shows the order of arrival even if
// handling one message sends another.
LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    messages.push_back(msg);
    if (msg == WM_CLOSE)
        return 0; // stays open: the test looks at it
    return DefWindowProcA(hwnd, msg, w, l);
}

// From the second call in one process the class already exists and RegisterClassA fails. Its
// result is ignored because the first registration, with the same procedure, still serves.
HWND makeWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "Automation";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "Automation", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                           nullptr, nullptr, nullptr);
}

// PeekMessageA returns at once when the queue is empty, so the loop ends there, where GetMessageA
// would block. The null window takes messages for every window of this thread.
void dispatchAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

TEST(Automation, CommandsRunAfterTheirFrameInFileOrder) {
    HWND hwnd = makeWindow();
    ASSERT_NE(hwnd, nullptr);
    zoltAddSdlEventHook(recordEvent, nullptr);
    zoltSetCaptureFunction(recordCapture, nullptr);
    testing::internal::CaptureStderr();
    // The frame 3 capture stands above the frame 2 lines, so frames decide first and file order
    // only settles lines of the same frame. The comment, the blank line and the spaces around
    // "mouse to" must be skipped, while the spaces inside "third frame.png" and "Left Shift"
    // belong to the names.
    ASSERT_TRUE(zoltStartAutomation("# a comment\n"
                                    "\n"
                                    "3 capture shots/third frame.png\n"
                                    "2 key press Escape\n"
                                    "2 mouse move 5 -3\n"
                                    "  2 mouse to 40 50  \n"
                                    "3 mouse click right\n"
                                    "3 wheel -2\n"
                                    "4 key down Left Shift\n"
                                    "5 window minimize\n"
                                    "6 close\n"));

    zoltOnFramePresented(hwnd);
    EXPECT_TRUE(events.empty()) << "nothing belongs to frame 1";

    zoltOnFramePresented(hwnd);
    // A key press makes two events, down and up, and each mouse line makes one: 2 + 1 + 1 = 4.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, (Uint32)SDL_KEYDOWN);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(events[1].type, (Uint32)SDL_KEYUP);
    EXPECT_EQ(events[2].type, (Uint32)SDL_MOUSEMOTION);
    EXPECT_EQ(events[2].motion.xrel, 5);
    EXPECT_EQ(events[2].motion.yrel, -3);
    EXPECT_EQ(events[3].motion.x, 40);
    EXPECT_EQ(events[3].motion.y, 50);
    EXPECT_EQ(events[3].motion.which, ZOLT_WARP_MOUSEID) << "absolute, whatever came before";
    EXPECT_EQ(events[3].motion.windowID, SDL_GetWindowID(zoltSdlWindowFromHwnd(hwnd)));
    events.clear();

    zoltOnFramePresented(hwnd);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0], "shots/third frame.png");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, (Uint32)SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(events[0].button.button, SDL_BUTTON_RIGHT);
    // The click line gives no position. It takes the one that "mouse to 40 50" left behind in the
    // frame before.
    EXPECT_EQ(events[0].button.x, 40);
    EXPECT_EQ(events[1].type, (Uint32)SDL_MOUSEBUTTONUP);
    EXPECT_EQ(events[2].type, (Uint32)SDL_MOUSEWHEEL);
    // The amount travels in a single wheel event, not as one event for each notch.
    EXPECT_EQ(events[2].wheel.y, -2);
    events.clear();

    zoltOnFramePresented(hwnd);
    // Unlike press, "down" sends no matching release, so one event is all there is.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.keysym.scancode, SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(events[0].type, (Uint32)SDL_KEYDOWN);

    // The whole list is compared below, so whatever was recorded earlier has to go first.
    messages.clear();
    zoltOnFramePresented(hwnd);
    dispatchAll();
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SIZE, WM_ACTIVATE})) << "minimised, and so deactivated";
    EXPECT_TRUE(zoltWindowState(hwnd).minimized);

    messages.clear();
    zoltOnFramePresented(hwnd);
    dispatchAll();
    // The close command arrives as an ordinary WM_CLOSE that the program may decline. The
    // procedure here does, so the window is still there for the last frame.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_CLOSE}));

    // Nothing is left to run.
    events.clear();
    messages.clear();
    zoltOnFramePresented(hwnd);
    dispatchAll();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(messages.empty());
    testing::internal::GetCapturedStderr();
}

TEST(Automation, FramesAlreadyPassedRunAtTheNextFrame) {
    HWND hwnd = makeWindow();
    zoltAddSdlEventHook(recordEvent, nullptr);
    // Starting a script does not restart the frame count. If it did, the next frame would be frame
    // 1 and a line for frame 2 would still be waiting.
    for (int i = 0; i < 5; ++i)
        zoltOnFramePresented(hwnd);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("2 key press Space\n"));
    zoltOnFramePresented(hwnd);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(events.size(), 2u);
}

TEST(Automation, BadScriptsAreRefusedWithEveryErrorReported) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The frame number must be at least 1 and stand alone, so 0, -4 and 3x all fail alike.
    // 999999999 is a whole number but too large to be taken as a mouse distance, and it gets the
    // same message as a missing one.
    const Case cases[] = {
        {"key press Escape", "a frame number (1 or more) must come first"},
        {"0 close", "a frame number (1 or more) must come first"},
        {"-4 close", "a frame number (1 or more) must come first"},
        {"3x close", "a frame number (1 or more) must come first"},
        {"3 jump", "unknown command 'jump'"},
        {"3 key press", "unknown key name ''"},
        {"3 key press NoSuchKey", "unknown key name 'NoSuchKey'"},
        {"3 key tap Escape", "key needs down, up or press"},
        {"3 mouse move 1", "mouse move needs two whole numbers"},
        {"3 mouse to 1 y", "mouse to needs two whole numbers"},
        {"3 mouse move 999999999 0", "mouse move needs two whole numbers"},
        {"3 mouse click thumb", "unknown mouse button 'thumb'"},
        {"3 mouse wiggle", "mouse needs move, to, down, up or click"},
        {"3 wheel many", "wheel needs a whole number"},
        {"3 capture", "capture needs a file name"},
        {"3 window shake", "unknown window event 'shake'"},
    };
    HWND hwnd = makeWindow();
    zoltAddSdlEventHook(recordEvent, nullptr);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The bad line comes second, after a good one. That checks the line number in the report,
        // and that one error refuses the whole script, good lines included.
        EXPECT_FALSE(zoltStartAutomation(std::string("1 key press Space\n") + c.line + "\n")) << c.line;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string("[automation] line 2: ") + c.error + ": " + c.line + "\n");
    }
    // Two bad lines: both reported.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zoltStartAutomation("1 nope\n2 close\n3 nope\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 1:"), std::string::npos);
    EXPECT_NE(err.find("line 3:"), std::string::npos);

    // None of the refused scripts was installed.
    zoltOnFramePresented(hwnd);
    // Each script in the table began with a key press for frame 1, so an installed one would have
    // left events here.
    EXPECT_TRUE(events.empty());
}

TEST(Automation, ScriptFromTheEnvironment) {
    testsupport::TempDir dir;
    // The variable may be set in the environment the tests run in.
    unsetenv("ZOLT_AUTOMATION");
    EXPECT_TRUE(zoltStartAutomationFromEnvironment()) << "no script named: nothing to do";

    setenv("ZOLT_AUTOMATION", dir.file("missing.txt").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zoltStartAutomationFromEnvironment());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[automation] cannot read the script '" + dir.file("missing.txt") + "'\n");

    // The line ends in a carriage return and a line feed. The carriage return must not become part
    // of the key name, or Space would be unknown.
    ASSERT_TRUE(testsupport::writeFile(dir.file("script.txt"), "1 key press Space\r\n"));
    setenv("ZOLT_AUTOMATION", dir.file("script.txt").c_str(), 1);
    // The script is started before the window is made: starting needs no window, only the
    // presented frame brings one.
    EXPECT_TRUE(zoltStartAutomationFromEnvironment());
    HWND hwnd = makeWindow();
    zoltAddSdlEventHook(recordEvent, nullptr);
    testing::internal::CaptureStderr();
    zoltOnFramePresented(hwnd);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(events.size(), 2u);
    unsetenv("ZOLT_AUTOMATION");
}

TEST(Automation, FailedCaptureIsReported) {
    HWND hwnd = makeWindow();
    // Without a capture function the capture cannot succeed. The line is reported as run first and
    // its failure after it.
    zoltSetCaptureFunction(nullptr, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("1 capture out.png\n"));
    zoltOnFramePresented(hwnd);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[automation] frame 1: line 1\n[automation] frame 1: could not capture 'out.png'\n");
}

} // namespace
