// The game as start-up leaves it, headless on the demo module: a hidden main
// window, the real graphics and input drivers, the mouse modes, the game's
// bindings and, when asked, Application::init. Each test works in a scratch
// folder that is also the program's folder, so the log and the settings file
// land there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "frontend/Application.h"
#include "frontend/FrontEnd.h"
#include "frontend/GameKeys.h"
#include "graphics/GfxDriver.h"
#include "overlay/FontManager.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "shell/RunEngine.h"
#include "shell/WinMain.h"
#include "tests/shell/LogLines.h"

namespace apptest {

class GameTest : public ::testing::Test {
  protected:
    // Up to start-up's step 12; the test decides when step 13 runs.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        globalLog = new Log("zolt_log.txt");
        globalConfig = new Config();
        globalConfig->setDefaults();
        globalConfig->basePath = dir.path() + "/";
        globalConfig->dataPath = testsupport::binaryDir() + "/bin/uw1module";
        globalConfig->fullscreen = false;
        globalConfig->screenWidth = screenWidth;
        globalConfig->screenHeight = screenHeight;

        WNDCLASSA wc = {};
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = "D3D Window";
        RegisterClassA(&wc);
        globalWindowHandle =
            CreateWindowExA(0, "D3D Window", "ZOLT - Cavernwright", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(globalWindowHandle, SW_HIDE);
        createGraphicsDriver();
        createGameKeyBindings();
        bool ok = false;
        globalInputDriver = createInputDriver(ok);
        ASSERT_TRUE(ok);
        MouseControl::init();
        MouseControl::pushMode(MOUSE_MODE_VIEW);
        globalInputDriver->setBindings(gameKeyBindings, 0);
        globalFontManager = FontManager::instance();
        globalConfig->time = static_cast<float>(getTimeSeconds());
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }

    void initApplication() { Application::instance()->init(); }
    // The demo's splash plays from start-up on; a click ends it, as a player's would.
    void skipSplash() {
        FrontEnd* fe = FrontEnd::instance();
        ASSERT_EQ(fe->mode, MODE_CUTSCENE) << "the splash plays from start-up";
        fe->onFirstButton(true);
        ASSERT_EQ(fe->mode, MODE_GAME);
        ASSERT_EQ(fe->cutscene.cutscenePlayer, nullptr);
    }

    std::vector<std::string> lines() {
        return logLinesAfterFirst(testsupport::readFile(dir.file("zolt_log.txt")));
    }

    testsupport::TempDir dir;
    std::string previous;
    // The back buffer; a test may change them before SetUp runs.
    int screenWidth = 640;
    int screenHeight = 400;
};

// A start on the demo module logs no failure. Returns how many screens
// failed to load, for the caller to compare.
inline int expectOnlyMissingDataErrors(const std::vector<std::string>& log) {
    int missingScreens = 0;
    for (const std::string& l : log) {
        if (l == "ERROR: Gui::loadScreen - could not parse the XML file")
            ++missingScreens;
        else
            EXPECT_TRUE(l.rfind("ERROR", 0) != 0 && l.rfind("Error", 0) != 0) << l;
    }
    return missingScreens;
}

} // namespace apptest
