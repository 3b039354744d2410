#include "program/RunEngine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LogLines.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/Log.h"
#include "frontend/GameKeys.h"
#include "graphics/Dx9Driver.h"
#include "program/WinMain.h"
#include "shell/Camera.h"
#include "shell/CameraController1stPerson.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "world/Player.h"
#include "zolt_platform/d3d9_testing.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/win_testing.h"

namespace {

// Each test works in a scratch folder of its own: the log goes to the
// current directory.
class InScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous_ = cwd;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_.c_str()), 0); }

    std::string logText() { return testsupport::readFile(dir_.file("zolt_log.txt")); }

    testsupport::TempDir dir_;
    std::string previous_;
};

struct ExitCalled {
    UINT code;
};
void throwOnExit(UINT code) {
    throw ExitCalled{code};
}

// "stickySettings" beside the test program: absent, or its modification time.
std::string stickyStamp() {
    struct stat st;
    if (stat((std::string(ZOLT_BINARY_DIR) + "/tests/stickySettings").c_str(), &st) != 0)
        return "absent";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

using StartUp = InScratchFolder;

TEST_F(StartUp, FailedGraphicsDriverEndsTheProcessWithCodeOne) {
    createMainWindow(nullptr);
    zoltD3d9TestFailCall("Direct3DCreate9", E_FAIL);
    zoltSetExitHook(throwOnExit);
    testing::internal::CaptureStderr();
    try {
        runEngine();
        FAIL() << "runEngine returned";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 1u);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[MessageBox] ERROR: Failed to initialize the graphics driver. Try chosing another screen "
                   "resolution.\n");
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].caption, "ERROR");
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].type, (UINT)MB_OK);

    // The driver's own line, then start-up's, and nothing after them.
    std::vector<std::string> lines = logLinesAfterFirst(logText());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "ERROR - Wrong DX version");
    EXPECT_EQ(lines.back(),
              "ERROR: Cannot initialize the graphics driver. Try chosing another screen resolution.");
    // Stored before its initialisation; nothing after it ran.
    EXPECT_NE(globalGfxDriver, nullptr);
    EXPECT_EQ(globalInputDriver, nullptr);
    EXPECT_EQ(globalConfig->frameCount, 0);
}

TEST_F(StartUp, FailedGraphicsDriverExitCodeOfTheProcess) {
    EXPECT_EXIT(
        {
            zoltD3d9TestFailCall("Direct3DCreate9", E_FAIL);
            WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        },
        ::testing::ExitedWithCode(1), "Failed to initialize the graphics driver");
}

TEST_F(StartUp, FailedInputDriverReturnsWithoutLoopOrShutdownSteps) {
    const std::string stickyBefore = stickyStamp();
    zoltDinputFailCall(ZOLT_DI_CALL_CREATE, ZOLT_DI_ANY, E_FAIL);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(this), nullptr, nullptr, SW_SHOWDEFAULT), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[MessageBox] Error: Cannot create an inputdriver\n");
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].caption, "Error");

    std::vector<std::string> lines = logLinesAfterFirst(logText());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ERROR: Failed to create input driver");
    EXPECT_EQ(globalConfig->frameCount, 0);
    EXPECT_EQ(stickyStamp(), stickyBefore) << "no stickySettings after a failed input driver";
    // WinMain closed the window and deleted both drivers.
    EXPECT_FALSE(zoltWindowState(globalWindowHandle).live);
    EXPECT_EQ(globalInputDriver, nullptr);
    EXPECT_EQ(globalGfxDriver, nullptr);
    EXPECT_EQ(zoltDinputLiveObjects(), 0);
    EXPECT_EQ(globalInstanceHandle, reinterpret_cast<HINSTANCE>(this));
}

// The settings and "stickySettings" live beside the program, so a whole
// start-up runs in a copy of this test program in a scratch folder; the copy
// runs the test's body, the original checks how it ended.
constexpr const char* kStartUpChild = "ZOLT_STARTUP_TEST_CHILD";

// Runs one test of this binary in a copy of it beside a windowed 320 x 256
// config.cfg in programDir, with childMarker set so that the test does the
// real work there, and expects it to pass.
void runInCopyOfTheProgram(const testsupport::TempDir& programDir, const char* childMarker,
                           const std::string& testName) {
    namespace fs = std::filesystem;
    const std::string copy = programDir.file("runengine_test");
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);
    ASSERT_TRUE(testsupport::writeFile(programDir.file("config.cfg"),
                                       "*fullscreen 0\n*screen_width 320\n*screen_height 256\n*vsync 0\n"));
    // A data folder start-up can use: an empty material and level list.
    fs::create_directory(programDir.file("uw1module"));
    ASSERT_TRUE(testsupport::writeFile(programDir.file("uw1module/materials.dat"), std::string(4, '\0')));
    ASSERT_TRUE(testsupport::writeFile(programDir.file("uw1module/levels.dat"), std::string(4, '\0')));
    const std::string filter = "--gtest_filter=" + testName;
    pid_t pid = fork();
    if (pid == 0) {
        setenv(childMarker, "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!freopen(programDir.file("out.txt").c_str(), "w", stdout))
            _exit(101);
        execl(copy.c_str(), copy.c_str(), filter.c_str(), (char*)nullptr);
        _exit(102);
    }
    // A copy that hangs is ended rather than holding up the whole run.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << testName << " did not end within 120 s";
    }
    ASSERT_EQ(done, pid);
    const std::string out = testsupport::readFile(programDir.file("out.txt"));
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

void runWholeStartUpAndLoop() {
    createMainWindow(nullptr);
    // Taken once start-up's own messages are drained: the loop runs a few
    // passes, then the shutdown steps.
    PostQuitMessage(0);
    runEngine();

    ASSERT_NE(globalGfxDriver, nullptr);
    EXPECT_EQ(globalGfxDriver->width, 320);
    EXPECT_EQ(globalGfxDriver->height, 256);
    // The input driver, the view mode's range in it, the game's table.
    ASSERT_NE(globalInputDriver, nullptr);
    ASSERT_EQ(MouseControl::modeStack.count, globalConfig->cursorMode ? 2 : 1);
    EXPECT_EQ(MouseControl::modeStack[0], MouseControl::ViewMouseMode::instance());
    EXPECT_EQ(globalInputDriver->getMouseRange(), &MouseControl::modeStack.back()->range);
    EXPECT_EQ(globalInputDriver->getBindings(), gameKeyBindings);
    // The clock started; the start camera was applied, then the application
    // placed the player and made his camera the current one.
    EXPECT_GT(globalConfig->time, 0.0f);
    ASSERT_NE(globalCurrentCamera, nullptr);
    EXPECT_EQ(globalCurrentCamera, Player::instance()->cameraController->camera);
    EXPECT_NE(globalCurrentCamera->position, Vector3(0, 0, 0)) << "at the player's eye, not the origin";
    EXPECT_EQ(globalCurrentCamera->fovY, globalConfig->fieldOfView);
    EXPECT_EQ(globalCurrentCamera->farPlane, (float)globalConfig->viewDistance);
    EXPECT_FLOAT_EQ(globalCurrentCamera->aspect, 0.8f) << "from the driver's back buffer";
    EXPECT_TRUE(globalConfig->quit);
    EXPECT_GE(globalConfig->frameCount, 1);

    const std::vector<std::string> lines =
        logLinesAfterFirst(testsupport::readFile(std::filesystem::current_path().string() + "/zolt_log.txt"));
    const std::vector<std::string> wanted = {
        "WARNING: InStream::getSymbol - reading past buffer. returning empty string",
        "Creating hardware vertex processing device",
        "Installed effectmanager 'DX9 Fixed-Function'",
        "ViewMouseMode::calculateMouseMovementConfiguration()",
        "MouseControl::pushMode - pushing VIEW",
        "empty stack, activating new mode"};
    auto at = lines.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, lines.end(), w);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << w;
    }
}

TEST_F(StartUp, EveryBuiltStepIsWiredInOrderAndTheShutdownStepsRun) {
    if (std::getenv(kStartUpChild)) {
        runWholeStartUpAndLoop();
        return;
    }
    testsupport::TempDir programDir;
    runInCopyOfTheProgram(programDir, kStartUpChild,
                          "StartUp.EveryBuiltStepIsWiredInOrderAndTheShutdownStepsRun");
    EXPECT_EQ(testsupport::readFile(programDir.file("stickySettings")).size(), 14u)
        << "the sticky settings saved at shutdown";
}

// WinMain's own window, seen at the moment start-up gives up: before the
// graphics driver has touched it (Direct3D missing) and after the driver sized
// and showed it (the device refused). Runs in a copy of this program beside a
// windowed 320 x 256 config.cfg, as the whole start-up above.
constexpr const char* kWinMainChild = "ZOLT_WINMAIN_TEST_CHILD";

ZoltWindowState windowAtExit;
void recordWindowAndThrow(UINT code) {
    windowAtExit = zoltWindowState(globalWindowHandle);
    throw ExitCalled{code};
}

ZoltWindowState winMainUntilTheDriverFails(const char* call) {
    // The process a start-up ends at ExitProcess goes on here to another
    // start-up, which sets the globals anew: what the earlier one made stays
    // reachable, as it would to the end of its own process.
    static std::vector<const void*>* earlierRuns = new std::vector<const void*>();
    earlierRuns->insert(earlierRuns->end(), {globalLog, globalConfig, globalGfxDriver});
    zoltD3d9TestResetSwitches();
    zoltD3d9TestFailCall(call, E_FAIL);
    zoltSetExitHook(recordWindowAndThrow);
    windowAtExit = ZoltWindowState();
    try {
        WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
        ADD_FAILURE() << "WinMain returned";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 1u);
    }
    zoltSetExitHook(nullptr);
    return windowAtExit;
}

void checkWinMainsWindow() {
    const ZoltWindowState made = winMainUntilTheDriverFails("Direct3DCreate9");
    ASSERT_TRUE(made.live);
    EXPECT_EQ(made.className, "D3D Window");
    EXPECT_EQ(made.title, "ZOLT - Cavernwright");
    EXPECT_EQ(made.style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(made.outer.right - made.outer.left, 800);
    EXPECT_EQ(made.outer.bottom - made.outer.top, 600);
    EXPECT_FALSE(made.visible) << "hidden until the driver shows it";

    const ZoltWindowState shown = winMainUntilTheDriverFails("CreateDevice");
    ASSERT_TRUE(shown.live);
    EXPECT_EQ(shown.title, "ZOLT - Cavernwright");
    EXPECT_TRUE(shown.visible) << "the windowed driver shows it";
    EXPECT_EQ(shown.outer.right - shown.outer.left, 320) << "at the settings' size";
    EXPECT_EQ(shown.outer.bottom - shown.outer.top, 256);
}

TEST_F(StartUp, WinMainsWindowIsHiddenUntilTheDriverSizesAndShowsIt) {
    if (std::getenv(kWinMainChild)) {
        checkWinMainsWindow();
        return;
    }
    testsupport::TempDir programDir;
    runInCopyOfTheProgram(programDir, kWinMainChild,
                          "StartUp.WinMainsWindowIsHiddenUntilTheDriverSizesAndShowsIt");
}

// The loop with a real, windowed graphics driver and the application never
// initialised; the settings are the caller's so that "stickySettings" lands
// in the scratch folder.
class MainLoop : public InScratchFolder {
  protected:
    void SetUp() override {
        InScratchFolder::SetUp();
        createMainWindow(nullptr);
        EngineStart start;
        start.settings = [this](Config& config) {
            config.basePath = dir_.path() + "/";
            config.fullscreen = false;
            config.screenWidth = 320;
            config.screenHeight = 240;
        };
        start.application = false;
        ASSERT_TRUE(startEngine(start));
        ASSERT_NE(globalGfxDriver, nullptr);
        zoltD3d9TestCountCalls(true);
        // The driver showed the window, which made it active.
        ASSERT_TRUE(globalConfig->running);
        // Drain what start-up left in the queue, so every pass below is
        // counted from an empty queue.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    unsigned presents() { return zoltD3d9TestCallCount("Present"); }
    // The loop over that many posted messages and the quit after them; the
    // frames it presented.
    unsigned loopOver(int messages) {
        for (int i = 0; i < messages; ++i)
            PostMessageA(globalWindowHandle, WM_USER, 0, 0);
        PostQuitMessage(0);
        const unsigned before = presents();
        runMainLoop();
        return presents() - before;
    }
};

TEST_F(MainLoop, RunningPassesUpdateAndDrawOneMessageEach) {
    const unsigned presented = loopOver(2);
    // Two passes for the two messages, a third that took WM_QUIT.
    EXPECT_EQ(globalConfig->frameCount, 3);
    EXPECT_EQ(presented, 3u);
    EXPECT_TRUE(globalConfig->quit);
}

TEST_F(MainLoop, StoppedPassesOnlyPumpMessages) {
    SendMessageA(globalWindowHandle, WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_FALSE(globalConfig->running);
    EXPECT_EQ(loopOver(1), 0u);
    EXPECT_EQ(globalConfig->frameCount, 0);
}

TEST_F(MainLoop, FrameThatCannotBeginDrawsNothing) {
    zoltD3d9TestLoseDevice(1000);
    EXPECT_EQ(loopOver(1), 0u);
    EXPECT_EQ(globalConfig->frameCount, 2) << "the update side of both passes ran";
}

TEST_F(MainLoop, ClosingWhileStoppedEndsTheLoop) {
    ShowWindow(globalWindowHandle, SW_MINIMIZE);
    ASSERT_FALSE(globalConfig->running);
    zoltInjectWindowEvent(globalWindowHandle, SDL_WINDOWEVENT_CLOSE);
    runMainLoop();
    EXPECT_TRUE(globalConfig->quit);
    EXPECT_EQ(globalConfig->frameCount, 0);
    EXPECT_FALSE(zoltWindowState(globalWindowHandle).live);
    const std::vector<std::string> lines = logLinesAfterFirst(logText());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Stopping engine frop running.."), lines.end());
}

// Minimised, then activated from the task bar while still minimised, then
// restored: the one activation, with the minimised flag, is all that comes,
// and the size the restore reports is not the driver's; the engine updates
// and draws again all the same.
TEST_F(MainLoop, RestoredAfterAnActivationWhileMinimisedRunsAgain) {
    ShowWindow(globalWindowHandle, SW_MINIMIZE);
    ASSERT_FALSE(globalConfig->running);
    zoltDinputResetCallCounts();
    zoltActivateWindow(globalWindowHandle);
    ShowWindow(globalWindowHandle, SW_RESTORE);
    EXPECT_EQ(zoltDinputCallCount(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_KEYBOARD), 1) << "one activation";
    EXPECT_EQ(zoltDinputCallCount(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_MOUSE), 1);
    const std::vector<std::string> lines = logLinesAfterFirst(logText());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "not running again - expecting window of size (320,240)"),
              lines.end());

    EXPECT_EQ(loopOver(1), 2u);
    EXPECT_EQ(globalConfig->frameCount, 2);
}

// What SDL reports when a window manager minimises and restores the window,
// in the orders window managers send it: each time the engine draws again,
// though no restore reports the driver's size.
TEST_F(MainLoop, MinimisedAndRestoredBySdlEventsDrawsAgain) {
    const std::vector<std::vector<uint8_t>> orders = {
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED},
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
         SDL_WINDOWEVENT_FOCUS_GAINED},
    };
    for (size_t i = 0; i < orders.size(); ++i) {
        const std::vector<uint8_t>& order = orders[i];
        // Minimised (and maybe deactivated) first: the loop stops drawing.
        const size_t stopping = order[0] == SDL_WINDOWEVENT_FOCUS_LOST ? 2 : 1;
        for (size_t k = 0; k < stopping; ++k)
            zoltInjectWindowEvent(globalWindowHandle, order[k]);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        globalConfig->quit = false;
        EXPECT_EQ(loopOver(2), 0u) << "order " << i;
        ASSERT_FALSE(globalConfig->running) << "order " << i;
        for (size_t k = stopping; k < order.size(); ++k)
            zoltInjectWindowEvent(globalWindowHandle, order[k]);
        globalConfig->quit = false;
        EXPECT_GE(loopOver(2), 2u) << "order " << i;
        EXPECT_TRUE(globalConfig->running) << "order " << i;
        // Back to a restored, active window for the next order.
        zoltInjectWindowEvent(globalWindowHandle, SDL_WINDOWEVENT_RESTORED);
        zoltInjectWindowEvent(globalWindowHandle, SDL_WINDOWEVENT_FOCUS_GAINED);
        globalConfig->quit = false;
        loopOver(0);
    }
}

TEST_F(MainLoop, ShowStatusMessageDrawsOneFrameWhenItCanBegin) {
    const unsigned before = presents();
    showStatusMessage("Compressing textures");
    EXPECT_EQ(presents() - before, 1u);
    zoltD3d9TestLoseDevice(1000);
    showStatusMessage("Compressing textures");
    EXPECT_EQ(presents() - before, 1u);
}

} // namespace
