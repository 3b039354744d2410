// The real program in full screen on the demo module, headless: it loses the
// focus, and with it its device, presents nothing while it is away, and once
// the focus is back resets the device and draws the same view again. The
// script's waits count passes of the main loop, since no frame is presented
// meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../shell/LogLines.h"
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
    // Pixels brighter than black, the colour of a frame that drew nothing.
    int lit() const {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            n += rgba[i] + rgba[i + 1] + rgba[i + 2] > 30;
        return n;
    }
    int differingPixels(const Image& o) const {
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size() && i + 3 < o.rgba.size(); i += 4)
            n += rgba[i] != o.rgba[i] || rgba[i + 1] != o.rgba[i + 1] || rgba[i + 2] != o.rgba[i + 2];
        return n;
    }
};

// Runs a copy of the program in a scratch folder holding its settings and a
// link to the generated demo module; returns its exit code (-1 when it had to
// be killed).
int runProgram(const testsupport::TempDir& dir, const std::string& config, const std::string& script,
               std::string& stderrText) {
    const std::string exe = dir.file("zolt");
    fs::copy_file(ZOLT_EXECUTABLE, exe);
    fs::create_directory_symlink(testsupport::binaryDir() + "/bin/uw1module", dir.file("uw1module"));
    EXPECT_TRUE(testsupport::writeFile(dir.file("config.cfg"), config));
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

TEST(LostDevice, FullScreenProgramLosesItsDeviceWithTheFocusAndDrawsAgainAfterIt) {
    testsupport::TempDir dir;
    std::string err;
    const int code = runProgram(dir, "*fullscreen 1\n*screen_width 640\n*screen_height 480\n*vsync 0\n",
                                // Headless, a full-screen window is never shown,
                                // so nothing gives it the focus the input needs.
                                "1 window focus-gained\n"
                                "4 mouse click left\n" // past the splash
                                "20 capture before.png\n"
                                "21 window focus-lost\n"
                                "+300 window focus-gained\n"
                                // Passes without frames come fast: this ends a
                                // run whose device never comes back.
                                "+100000 close\n"
                                "40 capture after.png\n"
                                "60 close\n",
                                err);
    ASSERT_EQ(code, 0) << err;

    // Frames stopped at 21: the focus came back 300 passes later with the
    // count still there, and frames 40 and 60 were presented after it.
    const std::regex regained(R"(\[automation\] pass ([0-9]+) \(after frame 21\): line 5\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m, regained)) << err;
    EXPECT_GE(std::stoul(m[1].str()), 300u);
    const size_t lost = err.find("[automation] frame 21: line 4\n");
    const size_t back = err.find(m[0].str());
    const size_t after = err.find("[automation] frame 40: line 7\n");
    const size_t closed = err.find("[automation] frame 60: line 8\n");
    ASSERT_NE(lost, std::string::npos) << err;
    ASSERT_NE(after, std::string::npos) << err;
    ASSERT_NE(closed, std::string::npos) << err;
    EXPECT_LT(lost, back);
    EXPECT_LT(back, after);
    EXPECT_LT(after, closed);

    // The release and restore around the Reset went through: every render
    // target found and made again, nothing failed.
    const std::vector<std::string> lines =
        logLinesAfterFirst(testsupport::readFile(dir.file("zolt_log.txt")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** Cleaning application: ***");
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("releaseAllObjects"), std::string::npos) << l;
        EXPECT_EQ(l.rfind("ERROR - could not create rendertarget", 0), std::string::npos) << l;
        EXPECT_EQ(l.rfind("Error::", 0), std::string::npos) << l;
    }

    Image before, afterImage;
    ASSERT_TRUE(before.load(dir.file("before.png"))) << err;
    ASSERT_TRUE(afterImage.load(dir.file("after.png"))) << err;
    ASSERT_EQ(before.w, 640);
    ASSERT_EQ(before.h, 480);
    ASSERT_EQ(afterImage.w, 640);
    ASSERT_EQ(afterImage.h, 480);
    const int all = before.w * before.h;
    EXPECT_GT(before.lit(), all / 2);
    EXPECT_GT(afterImage.lit(), all / 2) << "the reset device draws the game again";
    // Nobody moved: the view after the return is the view before it.
    EXPECT_LT(before.differingPixels(afterImage), all / 100);
}

} // namespace
