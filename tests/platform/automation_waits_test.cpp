// The automation script's waits: commands that run after a number of passes
// of the main loop (requests for a window message) or of milliseconds, so a
// script goes on while the program presents no frame.
#include "windows.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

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

TEST_F(AutomationWaits, MillisecondsAreCountedFromTheLineBefore) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("+0 key press A\n+150ms key press B\n"));
    // Taken before the pass that runs A, so the wait measured from here is
    // never shorter than the one counted from A.
    const auto start = std::chrono::steady_clock::now();
    pass();
    EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_A}));
    while (keysDown().size() < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(keysDown().size(), 2u);
    EXPECT_GE(waited, std::chrono::milliseconds(149));
}

bool slowCapture(HWND, const char* path, void*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    captures.push_back(path);
    return true;
}

TEST_F(AutomationWaits, MillisecondsAreCountedFromTheEndOfTheLineBefore) {
    zoltSetCaptureFunction(slowCapture, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(zoltStartAutomation("+0 capture slow.png\n+100ms key press B\n"));
    pass();
    ASSERT_EQ(captures, std::vector<std::string>{"slow.png"});
    // The capture took 200 ms: a wait counted from its start would be over.
    const auto captured = std::chrono::steady_clock::now();
    pass();
    EXPECT_TRUE(keysDown().empty()) << "the wait began when the capture was done";
    while (keysDown().empty() && std::chrono::steady_clock::now() - captured < std::chrono::seconds(5)) {
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto waited = std::chrono::steady_clock::now() - captured;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(keysDown(), (std::vector<SDL_Scancode>{SDL_SCANCODE_B}));
    EXPECT_GE(waited, std::chrono::milliseconds(95));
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
