// The real program, headless on the demo module, driven as a person would:
// walk forward, switch to fly mode and turn with the mouse, then Escape; and
// change level with the keypad while walking.
#include <gtest/gtest.h>

#include <cstring>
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
    // After the splash each command waits in turns of a time and a frame: the
    // player moves by the clock in steps of at most a tenth of a second, so a
    // walk counted in frames alone would be shorter the faster the frames
    // come, and one timed alone would be shorter the slower they come; four
    // turns of 100 ms walk him for 0.4 to 0.8 s. The same holds for the fall
    // onto the floor at start.
    using testsupport::afterTurns;
    const std::string script =
        "4 mouse click left\n" + // ends the splash
        afterTurns(5, 100, "capture start.png") + "+5 key down W\n" + afterTurns(4, 100, "key up W") +
        afterTurns(2, 50, "capture walked.png") + "+5 key press F5\n" + "+5 mouse move 300 0\n" +
        afterTurns(2, 50, "capture turned.png") + "+10 key press Escape\n" + afterTurns(30, 100, "close");
    const int code = program.run(script);
    const std::string& err = program.err();
    ASSERT_EQ(code, 0) << err;
    const int escape = testsupport::lineOf(script, "key press Escape");
    EXPECT_NE(err.find("): line " + std::to_string(escape) + "\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("): line " + std::to_string(testsupport::lineOf(script, "close")) + "\n"),
              std::string::npos)
        << "Escape ended the program\n"
        << err;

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
    // Walking and turning change the view. A view that stands still differs
    // in no pixel; the walk of 0.4 to 0.8 s changes a third of it on a quiet
    // machine, and has changed as little as a fifth of it on a machine that
    // many programs share.
    EXPECT_GT(start.differingPixels(walked), all / 8);
    EXPECT_GT(walked.differingPixels(turned), all / 4);
    // The welcome lines stand in the message scroll (from y 340) in game
    // mode; fly mode shows no interface.
    EXPECT_GT(start.textWhite(340, 400), 300);
    EXPECT_GT(start.textWhite(340, 400), 4 * start.textWhite(280, 340) + 100);
    EXPECT_LT(turned.textWhite(340, 400), start.textWhite(340, 400) / 4);
}

// The 3-D view of the game screen at 640 x 400.
struct Box {
    int x0, y0, x1, y1;
};
const Box VIEW{100, 30, 450, 280};

int litIn(const testsupport::CapturedFrame& f, const Box& b) {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const testsupport::Rgb p = f.at(x, y);
            n += p.r + p.g + p.b > 30;
        }
    return n;
}

float floatAt(const std::string& b, size_t offset) {
    float v = 0.0f;
    if (b.size() >= offset + 4)
        std::memcpy(&v, &b[offset], 4);
    return v;
}

// Keypad + and - while walking, from the start hall: the x and z kept on the
// other level lie in its rock, so there the player flies (and sees rock);
// back on the first level he stands where he stood, the view lit, rather
// than falling for ever through the rock below it.
TEST(Walk, KeypadLevelChangesInGameModeNeverDropThePlayerIntoTheRock) {
    testsupport::ProgramRun program;
    program.write("config.cfg",
                  "*fullscreen 0\n*screen_width 640\n*screen_height 400\n*vsync 0\n*stickySettings 1\n");
    // Each capture waits in turns of a time and a frame: the level change, the
    // fall at start and the landing back in the hall are over by then however
    // fast the frames come.
    using testsupport::afterTurns;
    const int code = program.run("4 mouse click left\n" + // ends the splash
                                 afterTurns(5, 100, "capture hall.png") + "+5 key press Keypad +\n" +
                                 afterTurns(6, 100, "capture caves.png") + "+5 key press Keypad -\n" +
                                 afterTurns(6, 100, "capture back.png") + "+5 close\n");
    const std::string& err = program.err();
    ASSERT_EQ(code, 0) << err;

    testsupport::CapturedFrame hall, caves, back;
    ASSERT_TRUE(hall.load(program.file("hall.png"))) << err;
    ASSERT_TRUE(caves.load(program.file("caves.png"))) << err;
    ASSERT_TRUE(back.load(program.file("back.png"))) << err;
    const int view = (VIEW.x1 - VIEW.x0) * (VIEW.y1 - VIEW.y0);
    EXPECT_GT(litIn(hall, VIEW), view / 2);
    EXPECT_GT(litIn(back, VIEW), view / 2) << "the hall again, not the dark below it";
    EXPECT_GT(caves.differingPixels(hall), view / 4) << "another level";

    // The place kept at exit: the first level, at the start hall's floor
    // (two steps of 62.5) and the same x and z, flying.
    const std::string kept = testsupport::readFile(program.file("zolt_settings.stk"));
    ASSERT_EQ(kept.size(), 48u);
    EXPECT_NEAR(floatAt(kept, 4), 11992.0f, 1.0f);
    EXPECT_NEAR(floatAt(kept, 8), 125.0f, 2.0f) << "fell through the floor";
    EXPECT_NEAR(floatAt(kept, 12), 845.0f, 1.0f);
    EXPECT_EQ(floatAt(kept, 40), 8000.0f) << "fly mode, where the caves had no floor";
    EXPECT_EQ(kept.substr(44, 4), std::string(4, '\0')) << "level 0";
}

} // namespace
