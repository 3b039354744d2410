// The real program, headless on the demo module, driven as a person would:
// walk forward, switch to fly mode and turn with the mouse, then Escape.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OrderedLines.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Image : testsupport::CapturedFrame {
    // Pixels in the white of the welcome text, (252, 252, 252), in a band.
    int textWhite(int y0, int y1) const {
        return count([](testsupport::Rgb p) { return p.r == 252 && p.g == 252 && p.b == 252; }, 0, y0, w, y1);
    }
};

using testsupport::inOrder;

TEST(Walk, PlayerWalksTurnsInFlyModeAndEscapeQuits) {
    testsupport::ProgramRun program;
    program.write("config.cfg", "*fullscreen 0\n*screen_width 640\n*screen_height 400\n*vsync 0\n");
    // After the splash each line waits for the one before, and the walk and
    // the turn last a set time: the player moves by the clock, so a step
    // counted in frames would be shorter the faster the frames come.
    const int code = program.run("4 mouse click left\n" // ends the splash
                                 "+50ms capture start.png\n"
                                 "+5 key down W\n"
                                 "+400ms key up W\n"
                                 "+50ms capture walked.png\n"
                                 "+5 key press F5\n"
                                 "+5 mouse move 300 0\n"
                                 "+50ms capture turned.png\n"
                                 "+10 key press Escape\n"
                                 "+3000ms close\n");
    const std::string& err = program.err();
    ASSERT_EQ(code, 0) << err;
    EXPECT_NE(err.find("): line 9\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("): line 10\n"), std::string::npos) << "Escape ended the program\n" << err;

    const std::vector<std::string> lines = program.log();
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
    EXPECT_EQ(testsupport::readFile(program.file("stickySettings")).size(), 14u);
    EXPECT_FALSE(fs::exists(program.file("zolt_settings.stk"))) << "sticky settings are off";

    Image start, walked, turned;
    ASSERT_TRUE(start.load(program.file("start.png"))) << err;
    ASSERT_TRUE(walked.load(program.file("walked.png"))) << err;
    ASSERT_TRUE(turned.load(program.file("turned.png"))) << err;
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
