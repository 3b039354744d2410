// The real program, run headless in a folder of its own and driven by an
// automation script, as a person trying it would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

struct RunResult {
    int exitCode = -1; // -1: did not end by itself in time
    std::string stderrText;
};

// The program is copied into the folder: it takes its settings from its own
// directory and writes its log into the current one.
class Program {
  public:
    Program() {
        exe_ = dir_.file("zolt");
        fs::copy_file(ZOLT_EXECUTABLE, exe_);
    }
    std::string file(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testsupport::writeFile(dir_.file(name), text));
    }

    RunResult run(const std::string& script) {
        write("script.txt", script);
        const std::string errPath = dir_.file("stderr.txt");
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.path().c_str()) != 0)
                _exit(101);
            if (!freopen(errPath.c_str(), "w", stderr))
                _exit(102);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("ZOLT_HEADLESS", "1", 1);
            setenv("ZOLT_AUTOMATION", dir_.file("script.txt").c_str(), 1);
            // The program keeps its singletons and drivers' devices to the
            // end by design; in sanitizer builds that is no leak to report.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(exe_.c_str(), exe_.c_str(), (char*)nullptr);
            _exit(103);
        }
        RunResult result;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        int status = 0;
        while (true) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.stderrText = testsupport::readFile(errPath);
        return result;
    }

    std::vector<std::string> logLines() const {
        return logLinesAfterFirst(testsupport::readFile(dir_.file("zolt_log.txt")));
    }

  private:
    testsupport::TempDir dir_;
    std::string exe_;
};

using testsupport::inOrder;

TEST(Program, ScriptClosesItAndItShutsDownCleanly) {
    Program p;
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*vsync 0\n");
    RunResult r = p.run("3 capture third.png\n5 close\n");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    const std::vector<std::string> lines = p.logLines();
    // Start-up order: the settings (step 2, whose reader ends at the empty
    // symbol past the end), the graphics driver (step 3), which sizes the
    // outer window to the screen size (the client area is smaller by the
    // frame, so the size test does not let the engine run), its effect
    // manager (step 4), the mouse modes configured, then the view pushed
    // (step 7).
    EXPECT_TRUE(inOrder(lines, {"WARNING: InStream::getSymbol - reading past buffer. returning empty string",
                                "not running again - expecting window of size (320,240)",
                                "NOT using compressed textures", "Creating hardware vertex processing device",
                                "Installed effectmanager 'DX9 Fixed-Function'",
                                "ViewMouseMode::calculateMouseMovementConfiguration()",
                                "MouseControl::pushMode - pushing VIEW", "empty stack, activating new mode"}));
    // The texture cache is checked only when the settings ask for it.
    for (const std::string& l : lines)
        EXPECT_NE(l.rfind("Checking compressed textures took ", 0), 0u) << l;
    EXPECT_EQ(testsupport::readFile(p.file("stickySettings")).size(), 14u);
    EXPECT_EQ(r.stderrText.find("[MessageBox]"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find("[automation] frame 5: line 2"), std::string::npos) << r.stderrText;
    const std::string png = testsupport::readFile(p.file("third.png"));
    ASSERT_GE(png.size(), 8u) << r.stderrText;
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(Program, TextureCacheIsCheckedAfterTheMouseModesWhenAskedFor) {
    Program p;
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*compressedTextures 1\n");
    RunResult r = p.run("2 close\n");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const std::vector<std::string> lines = p.logLines();
    ASSERT_TRUE(inOrder(lines, {"Using compressed textures", "Installed effectmanager 'DX9 Fixed-Function'",
                                "empty stack, activating new mode"}));
    const auto pushed = std::find(lines.begin(), lines.end(), "empty stack, activating new mode");
    const auto checked = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Checking compressed textures took ", 0) == 0 && l.size() > 42 &&
               l.compare(l.size() - 8, 8, " seconds") == 0;
    });
    ASSERT_NE(checked, lines.end()) << "no check of the texture cache";
    EXPECT_GT(checked, pushed);
    EXPECT_EQ(testsupport::readFile(p.file("stickySettings")).size(), 14u);
}

TEST(Program, FailedGraphicsDriverShowsTheBoxAndExitsWithOne) {
    Program p;
    // No adapter mode has this size: the device cannot be made.
    p.write("config.cfg", "*fullscreen 1\n*screen_width 1001\n*screen_height 701\n");
    RunResult r = p.run("100 close\n");
    EXPECT_EQ(r.exitCode, 1) << r.stderrText;
    // Debug builds add the layer's report of objects alive at exit after it.
    EXPECT_EQ(r.stderrText.substr(0, r.stderrText.find('\n') + 1),
              "[MessageBox] ERROR: Failed to initialize the graphics driver. Try chosing another screen "
              "resolution.\n");
    const std::vector<std::string> lines = p.logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "ERROR: Cannot initialize the graphics driver. Try chosing another screen resolution.");
    EXPECT_FALSE(fs::exists(p.file("stickySettings")));
}

TEST(Program, BadScriptStopsItBeforeItStarts) {
    Program p;
    RunResult r = p.run("1 jump\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.stderrText, "[automation] line 1: unknown command 'jump': 1 jump\n");
    EXPECT_FALSE(fs::exists(p.file("zolt_log.txt")));
}

} // namespace
