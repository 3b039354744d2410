// The real program, headless on the demo module, driven as a person would:
// walk forward, switch to fly mode and turn with the mouse, then Escape.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../shell/LogLines.h"
#include "OrderedLines.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    bool load(const std::string& path) {
        int n = 0;
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!px)
            return false;
        rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
        stbi_image_free(px);
        return true;
    }
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    // Pixels brighter than black (the clear colour) in the whole frame.
    int lit() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 30;
        return n;
    }
    // Pixels in the white of the welcome text, (252, 252, 252), in a band.
    int textWhite(int y0, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                n += at(x, y)[0] == 252 && at(x, y)[1] == 252 && at(x, y)[2] == 252;
        return n;
    }
    int differingPixels(const Image& o) const {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size() && i + 3 < o.rgba.size(); i += 4)
            n += rgba[i] != o.rgba[i] || rgba[i + 1] != o.rgba[i + 1] || rgba[i + 2] != o.rgba[i + 2];
        return n;
    }
};

// Runs a copy of the program in a scratch folder that holds its settings and
// a link to the generated demo module beside it.
int runProgram(const testsupport::TempDir& dir, const std::string& script, std::string& stderrText) {
    const std::string exe = dir.file("zolt");
    fs::copy_file(ZOLT_EXECUTABLE, exe);
    fs::create_directory_symlink(testsupport::binaryDir() + "/bin/uw1module", dir.file("uw1module"));
    EXPECT_TRUE(testsupport::writeFile(dir.file("config.cfg"),
                                       "*fullscreen 0\n*screen_width 640\n*screen_height 400\n*vsync 0\n"));
    EXPECT_TRUE(testsupport::writeFile(dir.file("script.txt"), script));
    const std::string errPath = dir.file("stderr.txt");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(101);
        if (!freopen(errPath.c_str(), "w", stderr))
            _exit(102);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ZOLT_HEADLESS", "1", 1);
        setenv("ZOLT_AUTOMATION", dir.file("script.txt").c_str(), 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(103);
    }
    int exitCode = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    while (true) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stderrText = testsupport::readFile(errPath);
    return exitCode;
}

using testsupport::inOrder;

TEST(Walk, PlayerWalksTurnsInFlyModeAndEscapeQuits) {
    testsupport::TempDir dir;
    std::string err;
    const int code = runProgram(dir,
                                "4 mouse click left\n" // ends the splash
                                "5 capture start.png\n"
                                "10 key down W\n"
                                "40 key up W\n"
                                "45 capture walked.png\n"
                                "50 key press F5\n"
                                "55 mouse move 300 0\n"
                                "60 capture turned.png\n"
                                "70 key press Escape\n"
                                "400 close\n",
                                err);
    ASSERT_EQ(code, 0) << err;
    EXPECT_NE(err.find("[automation] frame 70: line 9"), std::string::npos) << err;
    EXPECT_EQ(err.find("[automation] frame 400"), std::string::npos) << "Escape ended the program\n" << err;

    const std::vector<std::string> lines =
        logLinesAfterFirst(testsupport::readFile(dir.file("zolt_log.txt")));
    // Start-up through its last step, the application's: the world, the
    // player's level, game mode pushing the cursor, the front end's scroll.
    EXPECT_TRUE(inOrder(lines, {"Installed effectmanager 'DX9 Fixed-Function'",
                                "MouseControl::pushMode - pushing VIEW", "empty stack, activating new mode",
                                "*** Initializing application: ***", "Loading 14 materials",
                                "Loading names of 2 levels", "MouseControl::pushMode - switching to new type",
                                "Loaded font 'font5x6p' successfully", "*** Cleaning application: ***"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** Cleaning application: ***");
    // The eight screens and the four weapons load; nothing fails.
    int missingScreens = 0, missingAttacks = 0;
    for (const std::string& l : lines) {
        if (l == "ERROR: Gui::loadScreen - could not parse the XML file")
            ++missingScreens;
        else if (l.rfind("ERROR - could not open file '", 0) == 0 && l.size() > 5 &&
                 l.compare(l.size() - 5, 5, ".atk'") == 0)
            ++missingAttacks;
        else
            EXPECT_TRUE(l.rfind("ERROR", 0) != 0 && l.rfind("Error", 0) != 0) << l;
    }
    EXPECT_EQ(missingScreens, 0);
    EXPECT_EQ(missingAttacks, 0);
    EXPECT_EQ(testsupport::readFile(dir.file("stickySettings")).size(), 14u);
    EXPECT_FALSE(fs::exists(dir.file("zolt_settings.stk"))) << "sticky settings are off";

    Image start, walked, turned;
    ASSERT_TRUE(start.load(dir.file("start.png"))) << err;
    ASSERT_TRUE(walked.load(dir.file("walked.png"))) << err;
    ASSERT_TRUE(turned.load(dir.file("turned.png"))) << err;
    ASSERT_EQ(start.w, 640);
    ASSERT_EQ(start.h, 400);
    const int all = start.w * start.h;
    // The level fills the view: most of every frame is lit.
    EXPECT_GT(start.lit(), all / 2);
    EXPECT_GT(walked.lit(), all / 2);
    EXPECT_GT(turned.lit(), all / 2);
    // Walking and turning change the view.
    EXPECT_GT(start.differingPixels(walked), all / 4);
    EXPECT_GT(walked.differingPixels(turned), all / 4);
    // The welcome lines stand in the message scroll (from y 340) in game
    // mode; fly mode shows no interface.
    EXPECT_GT(start.textWhite(340, 400), 300);
    EXPECT_GT(start.textWhite(340, 400), 4 * start.textWhite(280, 340) + 100);
    EXPECT_LT(turned.textWhite(340, 400), start.textWhite(340, 400) / 4);
}

} // namespace
