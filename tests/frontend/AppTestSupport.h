// The game as start-up leaves it, headless on the demo module: WinMain's
// hidden main window, then start-up with the real graphics and input drivers,
// the mouse modes and the game's bindings, up to the application's init,
// which runs when the test asks for it. Each test works in a scratch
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
#include "program/RunEngine.h"
#include "program/WinMain.h"
#include "shell/InputInterface.h"
#include "shell/MouseControl.h"
#include "tests/shell/LogLines.h"

namespace apptest {

class GameTest : public ::testing::Test {
  protected:
    // All of start-up but the application's init; the test decides when
    // that runs.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        createMainWindow(nullptr);
        EngineStart start;
        start.settings = [this](Config& config) {
            config.basePath = dir.path() + "/";
            config.dataPath = testsupport::binaryDir() + "/bin/uw1module";
            config.fullscreen = false;
            config.screenWidth = screenWidth;
            config.screenHeight = screenHeight;
        };
        start.application = false;
        ASSERT_TRUE(startEngine(start));
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }

    void initApplication() { startApplication(); }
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
