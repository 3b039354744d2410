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
    // After the first line the commands wait in turns of a time and a pass:
    // the player falls the last bit onto the floor at start by the clock, in
    // steps of at most a tenth of a second, so the view before is taken once
    // he stands, whether the frames come fast or a few a second; after the
    // focus is back the capture waits so that the reset device has drawn by
    // then. A device that never came back still reaches the capture and the
    // end, as passes go on without frames.
    using testsupport::afterTurns;
    const std::string script = "4 mouse click left\n" + // past the splash
                               afterTurns(15, 100, "capture before.png") + "+1 window focus-lost\n" +
                               "+300 window focus-gained\n" + afterTurns(4, 100, "capture after.png") +
                               "+100ms close\n";
    const int code = program.run(script);
    const std::string& err = program.err();
    ASSERT_EQ(code, 0) << err;

    // Frames stopped with the focus: it came back 300 passes later with the
    // frame count where it was, and frames were presented again after it.
    auto noted = [&](int line, unsigned long long& pass, unsigned long long& frame) {
        const std::regex note("\\[automation\\] pass ([0-9]+) \\(after frame ([0-9]+)\\): line " +
                              std::to_string(line) + "\n");
        std::smatch m;
        if (!std::regex_search(err, m, note))
            return false;
        pass = std::stoull(m[1].str());
        frame = std::stoull(m[2].str());
        return true;
    };
    unsigned long long lostPass = 0, lostFrame = 0, backPass = 0, backFrame = 0, afterPass = 0,
                       afterFrame = 0;
    unsigned long long closePass = 0, closeFrame = 0;
    using testsupport::lineOf;
    ASSERT_TRUE(noted(lineOf(script, "window focus-lost"), lostPass, lostFrame)) << err;
    ASSERT_TRUE(noted(lineOf(script, "window focus-gained"), backPass, backFrame)) << err;
    ASSERT_TRUE(noted(lineOf(script, "capture after.png"), afterPass, afterFrame)) << err;
    ASSERT_TRUE(noted(lineOf(script, "close"), closePass, closeFrame)) << err;
    EXPECT_GE(backPass - lostPass, 300u);
    EXPECT_EQ(backFrame, lostFrame) << "no frame is presented while the focus is away";
    EXPECT_GT(afterFrame, backFrame) << "frames are presented again after the focus came back";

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
