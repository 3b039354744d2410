/*
 * Checks how WndProc reacts to window messages by what it leaves behind: the running and quit
 * flags, the keyboard and mouse acquire counts, the log and its return value. A table hands single
 * messages straight to the procedure, while the close, minimise and message-box tests let the
 * platform deliver whole sequences. WndProc finds its collaborators through globals, so a test
 * points these at its own objects and clears them again before those objects go away. Device call
 * counts add up, so they are reset after setup, just before the step being measured.
 */
#include "program/WinMain.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "graphics/Dx9Driver.h"
#include "program/RunEngine.h"
#include "shell/Dx9InputDriver.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/win_testing.h"

namespace {

// What the log received since the last call, without its first line.
class LogCapture {
  public:
    LogCapture() { restart(); }
    // Moves the global log to a new file, so earlier text cannot appear in the next reading: the
    // constructor opens log1.txt, the first lines() call log2.txt.
    void restart() {
        path_ = dir_.file("log" + std::to_string(++count_) + ".txt");
        delete globalLog;
        globalLog = new Log(path_.c_str());
    }
    std::string lines() {
        // Reads the file before restart() replaces path_. With "first\r\nsecond\r\n", end is 5 and
        // the cut at 7 leaves "second\r\n"; a file with no line end gives an empty string.
        std::string text = testsupport::readFile(path_);
        const size_t end = text.find("\r\n");
        text = end == std::string::npos ? "" : text.substr(end + 2);
        restart();
        return text;
    }

  private:
    testsupport::TempDir dir_;
    std::string path_;
    int count_ = 0;
};

HWND makeMainWindow(DWORD style) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = "D3D Window";
    // Registering the same name again fails on Win32, but the class from the first call still
    // serves, so only the window handle tells the caller of a failure.
    RegisterClassA(&wc);
    // 800 by 600 is the outer size, frame included, so the client area that WM_SIZE reports is
    // smaller; the minimise test builds on that.
    return CreateWindowExA(0, "D3D Window", "ZOLT - Cavernwright", style, CW_USEDEFAULT, CW_USEDEFAULT, 800,
                           600, nullptr, nullptr, nullptr, nullptr);
}

int calls(ZoltDinputCall call, ZoltDinputDevice device) {
    return zoltDinputCallCount(call, device);
}

// One message with the state it meets and the state it must leave. The running values live in the
// test's own Config even where config is false, so those rows prove the flag was left alone.
struct Row {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool gfx;        // a graphics driver exists (1024 x 768)
    bool fullscreen; // ... in full screen
    bool input;      // an input driver exists
    bool config;     // the settings exist
    bool runningBefore;
    bool runningAfter;
    // The one number is checked for keyboard and mouse alike, so a row cannot describe only one of
    // them being touched.
    int acquires;   // per device
    int unacquires; // per device
    const char* log;
    LRESULT result;
};

// Rows that look alike differ in one detail that decides the outcome. With a 1024 by 768 driver, a
// restore to 1024 by 749 sets running, while 1016 by 741 only logs and leaves running as it was,
// false or true. MAKELONG(WA_ACTIVE, 1) is 0x10001: the activation sits in the low word, so
// comparing the whole wParam would miss it. SC_MOVE | 2 is 0xF012 and is not swallowed in full
// screen, so there the low bits must not be masked off. The log texts are compared exactly,
// spelling included.
const Row kRows[] = {
    {"destroy", WM_DESTROY, 0, 0, true, false, true, true, true, false, 0, 0, "", 0},
    {"minimised", WM_SIZE, SIZE_MINIMIZED, 0, true, false, true, true, true, false, 0, 0,
     "Stopping engine frop running..\r\n", 0},
    {"max hide", WM_SIZE, SIZE_MAXHIDE, 0, true, false, true, true, true, false, 0, 0,
     "Stopping engine frop running..\r\n", 0},
    {"restored, no driver", WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 749), false, false, true, true, false,
     false, 0, 0, "", 0},
    {"restored, driver size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 749), true, false, true, true, false,
     true, 0, 0, "size matches that of driver - letting engine run again\r\n", 0},
    {"restored, frame size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(1016, 741), true, false, true, true, false,
     false, 0, 0, "not running again - expecting window of size (1024,768)\r\n", 0},
    {"restored, frame size, running", WM_SIZE, SIZE_RESTORED, MAKELPARAM(1016, 741), true, false, true, true,
     true, true, 0, 0, "not running again - expecting window of size (1024,768)\r\n", 0},
    {"maximised", WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 749), true, false, true, true, true, true, 0, 0,
     "MESSAGE - size - unknown\r\n", 0},
    {"max show", WM_SIZE, SIZE_MAXSHOW, 0, true, false, true, true, false, false, 0, 0,
     "MESSAGE - size - unknown\r\n", 0},
    {"active", WM_ACTIVATE, WA_ACTIVE, 0, true, false, true, true, false, true, 1, 0, "", 0},
    {"click active", WM_ACTIVATE, WA_CLICKACTIVE, 0, true, false, true, true, false, true, 1, 0, "", 0},
    {"inactive", WM_ACTIVATE, WA_INACTIVE, 0, true, false, true, true, true, false, 0, 1, "", 0},
    {"other activation", WM_ACTIVATE, 3, 0, true, false, true, true, true, true, 0, 0,
     "MESSAGE - Other activate message\r\n", 0},
    {"active while minimised", WM_ACTIVATE, (WPARAM)MAKELONG(WA_ACTIVE, 1), 0, true, false, true, true, false,
     true, 1, 0, "", 0},
    {"click active while minimised", WM_ACTIVATE, (WPARAM)MAKELONG(WA_CLICKACTIVE, 1), 0, true, false, true,
     true, false, true, 1, 0, "", 0},
    {"active, no input driver", WM_ACTIVATE, WA_ACTIVE, 0, false, false, false, true, false, true, 0, 0, "",
     0},
    {"active, no settings", WM_ACTIVATE, WA_ACTIVE, 0, false, false, true, false, false, false, 1, 0, "", 0},
    {"inactive, nothing yet", WM_ACTIVATE, WA_INACTIVE, 0, false, false, false, false, true, true, 0, 0, "",
     0},
    {"cursor, full screen, running", WM_SETCURSOR, 0, 0, true, true, true, true, true, true, 0, 0, "", 1},
    {"cursor, full screen, stopped", WM_SETCURSOR, 0, 0, true, true, true, true, false, false, 0, 0, "", 0},
    {"cursor, windowed", WM_SETCURSOR, 0, 0, true, false, true, true, true, true, 0, 0, "", 0},
    {"cursor, no settings", WM_SETCURSOR, 0, 0, true, true, true, false, false, false, 0, 0, "", 0},
    {"hit test, full screen", WM_NCHITTEST, 0, 0, true, true, true, true, true, true, 0, 0, "", HTCLIENT},
    {"move, full screen", WM_SYSCOMMAND, SC_MOVE, 0, true, true, true, true, true, true, 0, 0, "", 1},
    {"size, full screen", WM_SYSCOMMAND, SC_SIZE, 0, true, true, true, true, true, true, 0, 0, "", 1},
    {"monitor power, full screen", WM_SYSCOMMAND, SC_MONITORPOWER, 0, true, true, true, true, true, true, 0,
     0, "", 1},
    {"title-bar drag, full screen", WM_SYSCOMMAND, SC_MOVE | 2, 0, true, true, true, true, true, true, 0, 0,
     "", 0},
    {"move, windowed", WM_SYSCOMMAND, SC_MOVE, 0, true, false, true, true, true, true, 0, 0, "", 0},
    {"suspend query", WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0, true, false, true, true, true, false, 0, 0,
     "MESSAGE - PBT_APMQUERYSUSPEND. Stopping engine from running.\r\n", 1},
    {"resume", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, true, false, true, true, false, true, 0, 0,
     "MESSAGE - PBT_APMRESUMESUSPEND. Letting engine run again..\r\n", 1},
    {"other power event", WM_POWERBROADCAST, 10, 0, true, false, true, true, false, false, 0, 0, "", 0},
    {"enter size-move", WM_ENTERSIZEMOVE, 0, 0, true, false, true, true, true, false, 0, 1,
     "stopping engine..\r\n", 0},
    {"exit size-move", WM_EXITSIZEMOVE, 0, 0, true, false, true, true, false, true, 1, 0,
     "letting engine run again..\r\n", 0},
};

TEST(WndProc, MessageTable) {
    LogCapture log;
    HWND window = makeMainWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(window, nullptr);
    bool ok = false;
    Dx9InputDriver input(ok, window, nullptr);
    ASSERT_TRUE(ok);
    Dx9Driver gfx;
    gfx.width = 1024;
    gfx.height = 768;
    Config config;
    // Throws away anything logged while the window and the input driver were made, so that the
    // first row sees only its own lines.
    log.lines();

    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        globalGfxDriver = r.gfx ? &gfx : nullptr;
        gfx.fullscreen = r.fullscreen;
        globalInputDriver = r.input ? &input : nullptr;
        globalConfig = r.config ? &config : nullptr;
        // Set afresh for each row because one Config serves them all. quit is not set again, so
        // its check below also covers the rows before.
        config.running = r.runningBefore;
        zoltDinputResetCallCounts();

        // Called directly rather than sent, so the WM_DESTROY row leaves the window itself
        // standing for the rows after it.
        EXPECT_EQ(WndProc(window, r.message, r.wParam, r.lParam), r.result);

        EXPECT_EQ(config.running, r.runningAfter);
        // This holds for WM_DESTROY too: in the close test quit turns true at pumpMessage(), which
        // no row calls.
        EXPECT_FALSE(config.quit);
        EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_KEYBOARD), r.acquires);
        EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_MOUSE), r.acquires);
        EXPECT_EQ(calls(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_KEYBOARD), r.unacquires);
        EXPECT_EQ(calls(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_MOUSE), r.unacquires);
        // Reading also starts a new file, so a row begins with an empty log even when the one
        // before it failed.
        EXPECT_EQ(log.lines(), r.log);
    }
    globalGfxDriver = nullptr;
    globalInputDriver = nullptr;
    globalConfig = nullptr;
}

TEST(WndProc, MinimumTrackSizeAndUnswallowedCommands) {
    HWND window = makeMainWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    MINMAXINFO info = {};
    // Filling in the minimum must not overwrite this. The minimum itself starts at 0, so the 100s
    // below can only come from WndProc.
    info.ptMaxTrackSize = POINT{5000, 4000};
    EXPECT_EQ(WndProc(window, WM_GETMINMAXINFO, 0, (LPARAM)&info), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
    EXPECT_EQ(info.ptMaxTrackSize.x, 5000);

    // Windowed, the commands reach the platform's default handling.
    Dx9Driver gfx;
    globalGfxDriver = &gfx;
    // With WndProc called directly, the window changes state only if the command is passed on; a
    // swallowed one would leave it as it was.
    WndProc(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(zoltWindowState(window).maximized);
    WndProc(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(zoltWindowState(window).minimized);
    globalGfxDriver = nullptr;
}

TEST(WndProc, CloseChainEndsInTheQuitFlag) {
    LogCapture log;
    Config config;
    globalConfig = &config;
    HWND window = makeMainWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    bool ok = false;
    Dx9InputDriver input(ok, window, nullptr);
    globalInputDriver = &input;
    config.running = true;
    zoltDinputResetCallCounts();

    // SendMessageA returns once the handling is done, so the effects can be checked before any
    // message is pumped.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(zoltWindowState(window).live);
    EXPECT_FALSE(config.running);
    // The window was active: it was deactivated on its way out.
    EXPECT_EQ(calls(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_KEYBOARD), 1);
    EXPECT_FALSE(config.quit);

    // The quit request is still waiting after the window is destroyed. Checking the flag on both
    // sides of this call pins that order.
    pumpMessage();
    EXPECT_TRUE(config.quit);

    // The window is gone: a second close does nothing.
    config.running = true;
    // running was put back to true, so a second run of the destroy handling would show as false.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(config.running);
    // Nothing was discarded earlier in this test, so the empty text covers the window's creation
    // as well as both closes.
    EXPECT_EQ(log.lines(), "");
    globalInputDriver = nullptr;
    globalConfig = nullptr;
}

// It is the activation that sets running again; the failed size test on the restore must not undo
// it.
TEST(WndProc, MinimiseStopsAndRestoreResumesThoughTheSizeDiffers) {
    LogCapture log;
    Config config;
    globalConfig = &config;
    HWND window = makeMainWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    bool ok = false;
    Dx9InputDriver input(ok, window, nullptr);
    ASSERT_TRUE(ok);
    globalInputDriver = &input;
    // The outer window is the driver's size, so its client area is not.
    Dx9Driver gfx;
    gfx.width = 800;
    gfx.height = 600;
    globalGfxDriver = &gfx;
    config.running = true;
    log.lines();
    // The counts are not reset again in this test, so the later checks for 1 are totals: the
    // restore adds no second acquire.
    zoltDinputResetCallCounts();

    // Two messages work together here: the deactivation releases the devices, and the minimised
    // WM_SIZE writes the log line. Either one clears running.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_FALSE(config.running);
    EXPECT_EQ(calls(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_KEYBOARD), 1);
    EXPECT_EQ(log.lines(), "Stopping engine frop running..\r\n");

    // Activated from the task bar while still minimised, as the platform
    // does before it restores the window: the engine runs, both devices are
    // acquired.
    zoltActivateWindow(window);
    EXPECT_TRUE(config.running);
    EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_KEYBOARD), 1);
    EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_MOUSE), 1);

    // The restore itself brings no activation, and its size test fails.
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(log.lines(), "not running again - expecting window of size (800,600)\r\n");
    EXPECT_TRUE(config.running) << "still running after the restore";
    EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_KEYBOARD), 1);
    EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_MOUSE), 1);
    EXPECT_TRUE(input.poll(0)) << "both devices read again";

    globalGfxDriver = nullptr;
    globalInputDriver = nullptr;
    globalConfig = nullptr;
}

TEST(WndProc, HalfMadeInputDriverSurvivesMessageBoxAndDestroy) {
    LogCapture log;
    Config config;
    globalConfig = &config;
    HWND window = makeMainWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The message box has to take activation from this window and give it back, so the window must
    // be in the foreground first.
    ASSERT_EQ(GetForegroundWindow(), window);
    // Leaves a driver without a mouse device. ok starts as true so that the constructor has to
    // clear it.
    zoltDinputFailCall(ZOLT_DI_CALL_CREATE_DEVICE, ZOLT_DI_MOUSE, E_FAIL);
    bool ok = true;
    globalInputDriver = new Dx9InputDriver(ok, window, nullptr);
    ASSERT_FALSE(ok);
    zoltDinputResetCallCounts();

    testing::internal::CaptureStderr();
    messageBox("Error", "Cannot create an inputdriver");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(config.running) << "active again once the box is gone";
    EXPECT_EQ(calls(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_MOUSE), 0) << "no mouse device to call";
    EXPECT_EQ(calls(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_MOUSE), 0);

    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(zoltWindowState(window).live);
    // The driver is deleted only after the close, because closing deactivates the window and
    // WndProc then still reaches the driver through the global.
    delete globalInputDriver;
    globalInputDriver = nullptr;
    globalConfig = nullptr;
}

} // namespace
