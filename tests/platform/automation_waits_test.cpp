// The automation script's waits: commands that run after a number of passes
// of the main loop (requests for a window message) or of milliseconds, so a
// script goes on while the program presents no frame. The milliseconds are
// the clocks' own, which these tests freeze and move themselves.
#include "windows.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int64_t MILLISECOND = 1000000; // nanoseconds

std::vector<SDL_Event> events;
void recordEvent(const SDL_Event& e, void*) {
    events.push_back(e);
}

std::vector<std::string> captures;
bool recordCapture(HWND, const char* path, void*) {
    captures.push_back(path);
    return true;
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CLOSE)
        return 0;
    return DefWindowProcA(hwnd, msg, w, l);
}

HWND makeWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "AutomationWaits";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "AutomationWaits", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                           nullptr, nullptr, nullptr, nullptr);
}

// One pass of a main loop that presents nothing: one request for a message.
void pass() {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

std::vector<SDL_Scancode> keysDown() {
    std::vector<SDL_Scancode> keys;
    for (const SDL_Event& e : events)
        if (e.type == SDL_KEYDOWN)
            keys.push_back(e.key.keysym.scancode);
    return keys;
}

class AutomationWaits : public ::testing::Test {
  protected:
    void SetUp() override {
        hwnd = makeWindow();
        ASSERT_NE(hwnd, nullptr);
        zoltAddSdlEventHook(recordEvent, nullptr);
        zoltSetCaptureFunction(recordCapture, nullptr);
        events.clear();
        captures.clear();
    }
    void TearDown() override {
        zoltRemoveSdlEventHook(recordEvent, nullptr);
        zoltSetCaptureFunction(nullptr, nullptr);
        // An empty script stops whatever the test left waiting.
        testing::internal::CaptureStderr();
        zoltStartAutomation("");
        testing::internal::GetCapturedStderr();
        DestroyWindow(hwnd);
    }
    HWND hwnd = nullptr;
};

TEST_F(AutomationWaits, PassesAreCountedFromTheLineBeforeWithoutFrames) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("+2 key press A\n"     // two passes after the start
                                    "2 key press B\n"      // after frame 2
                                    "+3 key press C\n"     // three passes after B ran
                                    "+0 key press D\n"     // right after C
                                    "4 capture late.png\n" // frames still count when they come back
                                    "+1 key press E\n"));  // one pass after the capture
    pass();
    EXPECT_TRUE(keysDown().empty());
    pass();
    EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_A})) << "no frame was presented";

    zoltOnFramePresented(hwnd);
    zoltOnFramePresented(hwnd);
    EXPECT_EQ(keysDown().size(), 2u) << "B after frame 2";
    // No frame from here on, as while the device is lost.
    pass();
    pass();
    EXPECT_EQ(keysDown().size(), 2u);
    pass();
    EXPECT_EQ(keysDown(),
              (std::vector<SDL_Scancode>{SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D}));
    for (int i = 0; i < 20; ++i)
        pass();
    EXPECT_TRUE(captures.empty()) << "a frame command waits for its frame";
    EXPECT_EQ(keysDown().size(), 4u) << "and the line after it waits for it";

    zoltOnFramePresented(hwnd);
    zoltOnFramePresented(hwnd);
    EXPECT_EQ(captures, std::vector<std::string>{"late.png"});
    EXPECT_EQ(keysDown().size(), 4u);
    pass();
    EXPECT_EQ(keysDown().back(), SDL_SCANCODE_E);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[automation] frame 2: line 2\n"), std::string::npos) << err;
    EXPECT_NE(err.find(" (after frame 2): line 3\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[automation] frame 4: line 5\n"), std::string::npos) << err;
}

// The script's milliseconds are the clock's: frozen, only the test moves
// them, and the wait ends at its very millisecond however long the passes
// take.
TEST_F(AutomationWaits, MillisecondsAreCountedFromTheLineBefore) {
    zoltFreezeClock();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("+0 key press A\n+150ms key press B\n+0ms key press C\n"));
    zoltAdvanceClock(3 * MILLISECOND);
    pass();
    EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_A}));
    // A ran 3 ms into the script: B's wait counts from there.
    for (int ms = 1; ms < 150; ++ms) {
        zoltAdvanceClock(MILLISECOND);
        pass();
        pass();
        ASSERT_EQ(keysDown().size(), 1u) << ms << " ms after A";
    }
    zoltAdvanceClock(MILLISECOND);
    pass();
    EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C}))
        << "150 ms after A, and C at once after B";
    testing::internal::GetCapturedStderr();
}

// A capture that takes the clock 200 ms on.
bool slowCapture(HWND, const char* path, void*) {
    zoltAdvanceClock(200 * MILLISECOND);
    captures.push_back(path);
    return true;
}

TEST_F(AutomationWaits, MillisecondsAreCountedFromTheEndOfTheLineBefore) {
    zoltFreezeClock();
    zoltSetCaptureFunction(slowCapture, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("+0 capture slow.png\n+100ms key press B\n"));
    pass();
    ASSERT_EQ(captures, std::vector<std::string>{"slow.png"});
    // A wait counted from the capture's start would be over.
    pass();
    EXPECT_TRUE(keysDown().empty()) << "the wait began when the capture was done";
    zoltAdvanceClock(99 * MILLISECOND);
    pass();
    EXPECT_TRUE(keysDown().empty()) << "99 ms after the capture";
    zoltAdvanceClock(MILLISECOND);
    pass();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_B}));
}

// The script reads the clock itself, not the passes: the same wait ends
// after one pass or after thousands, at the same millisecond.
TEST_F(AutomationWaits, MillisecondWaitsEndByTheClockWhateverThePasses) {
    zoltFreezeClock();
    const int passesPerStep[] = {1, 1000};
    for (int passes : passesPerStep) {
        events.clear();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(zoltStartAutomation("+40ms key press A\n"));
        int reached = 0;
        for (int ms = 1; ms <= 40 && keysDown().empty(); ++ms) {
            zoltAdvanceClock(MILLISECOND);
            for (int i = 0; i < passes; ++i)
                pass();
            reached = ms;
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_A})) << passes;
        EXPECT_EQ(reached, 40) << passes << " passes a millisecond";
    }
}

TEST_F(AutomationWaits, BadWaitsAreRefused) {
    const char* const lines[] = {"+ close",   "+x close",          "+-3 close", "+5s close",
                                 "+ms close", "+86400001ms close", "+3.5 close"};
    for (const char* line : lines) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(zoltStartAutomation(std::string(line) + "\n")) << line;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("[automation] line 1: a wait must be + and a whole number of passes, or of "
                              "milliseconds with ms: ") +
                      line + "\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(zoltStartAutomation("+86400000ms close\n+0 close\n"));
    testing::internal::GetCapturedStderr();
}

} // namespace
