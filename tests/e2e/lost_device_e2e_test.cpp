// The real program in full screen on the demo module, headless: it loses the
// focus, and with it its device, presents nothing while it is away, and once
// the focus is back resets the device and draws the same view again. The
// script's waits count passes of the main loop, since no frame is presented
// meanwhile.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

TEST(LostDevice, FullScreenProgramLosesItsDeviceWithTheFocusAndDrawsAgainAfterIt) {
    testsupport::ProgramRun program;
    program.write("config.cfg", "*fullscreen 1\n*screen_width 640\n*screen_height 480\n*vsync 0\n");
    const int code = program.run("4 mouse click left\n" // past the splash
                                 "20 capture before.png\n"
                                 "21 window focus-lost\n"
                                 "+300 window focus-gained\n"
                                 // Passes without frames come fast: this ends a
                                 // run whose device never comes back.
                                 "+100000 close\n"
                                 "40 capture after.png\n"
                                 "60 close\n");
    const std::string& err = program.err();
    ASSERT_EQ(code, 0) << err;

    // Frames stopped at 21: the focus came back 300 passes later with the
    // count still there, and frames 40 and 60 were presented after it.
    const std::regex regained(R"(\[automation\] pass ([0-9]+) \(after frame 21\): line 4\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m, regained)) << err;
    EXPECT_GE(std::stoul(m[1].str()), 300u);
    const size_t lost = err.find("[automation] frame 21: line 3\n");
    const size_t back = err.find(m[0].str());
    const size_t after = err.find("[automation] frame 40: line 6\n");
    const size_t closed = err.find("[automation] frame 60: line 7\n");
    ASSERT_NE(lost, std::string::npos) << err;
    ASSERT_NE(after, std::string::npos) << err;
    ASSERT_NE(closed, std::string::npos) << err;
    EXPECT_LT(lost, back);
    EXPECT_LT(back, after);
    EXPECT_LT(after, closed);

    // The release and restore around the Reset went through: every render
    // target found and made again, nothing failed.
    const std::vector<std::string> lines = program.log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** Cleaning application: ***");
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("releaseAllObjects"), std::string::npos) << l;
        EXPECT_EQ(l.rfind("ERROR - could not create rendertarget", 0), std::string::npos) << l;
        EXPECT_EQ(l.rfind("Error::", 0), std::string::npos) << l;
    }

    testsupport::CapturedFrame before, afterImage;
    ASSERT_TRUE(before.load(program.file("before.png"))) << err;
    ASSERT_TRUE(afterImage.load(program.file("after.png"))) << err;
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
