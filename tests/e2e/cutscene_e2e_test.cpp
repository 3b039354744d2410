// The real program, headless on the demo module: the splash at start, the
// intro on left Shift + C, and the pictures that looking at a gravestone or
// a window brings up, judged from captured frames and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "OrderedLines.h"
#include "ProgramRun.h"

namespace {

using testsupport::Rgb;
using Class = std::function<bool(Rgb)>;

// The colours the generated pictures are drawn in, told apart by hue.
const Class NIGHT_BLUE = [](Rgb p) { return p.b > p.r + 15 && p.b > p.g + 15 && p.r + p.g + p.b < 300; };
const Class SKY_BLUE = [](Rgb p) { return p.b > p.r + 40 && p.b > p.g + 20; };
const Class GREEN = [](Rgb p) { return p.g > p.r + 30 && p.g > p.b + 20; };
const Class RED = [](Rgb p) { return p.r > p.g + 40 && p.r > p.b + 40; };
const Class VIOLET = [](Rgb p) { return p.r > p.g + 40 && p.b > p.g + 40; };
const Class LIT = [](Rgb p) { return p.r + p.g + p.b > 60; };
const Class WELCOME_WHITE = [](Rgb p) { return p.r == 252 && p.g == 252 && p.b == 252; };
// The gravestone's lines are printed in ink (60, 40, 32) on the scroll.
const Class INK = [](Rgb p) {
    return std::abs(p.r - 60) < 24 && std::abs(p.g - 40) < 24 && std::abs(p.b - 32) < 24;
};

// The 3-D view of the game screen at 640 x 400, where the windowed cutscene screen shows its picture.
constexpr int VIEW_X = 96, VIEW_Y = 30, VIEW_W = 358, VIEW_H = 252;

struct Frame : testsupport::CapturedFrame {
    // The share (0..1) of pixels of the rectangle in the class.
    double share(const Class& c, int x0, int y0, int x1, int y1) const {
        return static_cast<double>(count(c, x0, y0, x1, y1)) / ((x1 - x0) * (y1 - y0));
    }
    double share(const Class& c) const { return share(c, 0, 0, w, h); }
    // The picture of a windowed cutscene: the upper and the lower half of the view.
    double upperView(const Class& c) const {
        return share(c, VIEW_X, VIEW_Y, VIEW_X + VIEW_W, VIEW_Y + VIEW_H / 2);
    }
    double lowerView(const Class& c) const {
        return share(c, VIEW_X, VIEW_Y + VIEW_H / 2, VIEW_X + VIEW_W, VIEW_Y + VIEW_H);
    }
    int scroll(const Class& c) const { return count(c, 0, 340, w, 400); }
};

struct Place {
    float x, z;   // the player's feet; the height comes from the floor
    float dx, dz; // looking along
    int level;    // counted from 0
};

// A copy of the program with the demo module beside it; a place, when given,
// goes into the settings file the program starts from.
class GameRun : public testsupport::ProgramRun {
  public:
    explicit GameRun(const Place* place = nullptr) {
        std::string config = "*fullscreen 0\n*screen_width 640\n*screen_height 400\n*vsync 0\n";
        if (place) {
            config += "*stickySettings 1\n";
            std::string s;
            auto i32 = [&](int v) { s.append(reinterpret_cast<const char*>(&v), 4); };
            auto f32 = [&](float v) { s.append(reinterpret_cast<const char*>(&v), 4); };
            i32(5);
            for (float v :
                 {place->x, 800.0f, place->z, place->dx, 0.0f, place->dz, 320.0f, 200.0f, 0.0f, 2800.0f})
                f32(v);
            i32(place->level);
            write("zolt_settings.stk", s);
        }
        write("config.cfg", config);
    }

    Frame frame(const std::string& name) const {
        Frame f;
        EXPECT_TRUE(f.load(file(name))) << name << "\n" << err();
        EXPECT_EQ(f.w, 640);
        EXPECT_EQ(f.h, 400);
        if (f.w != 640 || f.h != 400) {
            f.w = 640;
            f.h = 400;
            f.rgba.assign(640 * 400 * 4, 0);
        }
        return f;
    }
};

using testsupport::inOrder;

int countLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A show plays by the clock (the splash 30 frames at 25 a second, the intro
// 108 at 15) but never more than one of its frames per frame of the program,
// and the player moves by the clock in steps of at most a tenth of a second,
// while the program's frames come as fast, or as slowly and unevenly, as the
// machine draws them. So after the first capture each command waits in turns
// of a time and a frame: the captures inside a show come while it plays, a
// few of its frames apart; the game screen is captured once the splash is
// surely over (each turn of 60 ms moves it on a frame) and the player has
// landed from the start's last bit of fall.
TEST(Cutscenes, SplashPlaysAtStartThenShiftCPlaysTheIntroUntilAClick) {
    using testsupport::afterTurns;
    GameRun r;
    ASSERT_EQ(0, r.run("2 capture splash_early.png\n" + afterTurns(7, 50, "capture splash_later.png") +
                       afterTurns(40, 60, "capture game.png") +
                       "+5 key down Left Shift\n"
                       "+1 key press C\n"
                       "+1 key up Left Shift\n" +
                       afterTurns(3, 100, "capture intro_early.png") +
                       afterTurns(15, 100, "capture intro_later.png") + "+10 mouse click left\n" +
                       afterTurns(5, 100, "capture back.png") + "+10 close\n"))
        << r.err();
    const std::vector<std::string> log = r.log();
    // The splash ends by itself before the intro is asked for; the intro is three files.
    EXPECT_TRUE(inOrder(log, {"*** Initializing application: ***", "playing cutscene with 1 files",
                              "Anim file: 2 pages, 30 frames, 30 records, fps=25 - size=(320,200)",
                              "ending cutscene: no more files", "playing cutscene with 3 files",
                              "Anim file: 10 pages, 36 frames, 36 records, fps=15 - size=(320,200)",
                              "*** Cleaning application: ***"}));
    for (const std::string& l : log)
        EXPECT_NE(0u, l.rfind("ERROR", 0)) << l;

    const Frame early = r.frame("splash_early.png"), later = r.frame("splash_later.png");
    const Frame game = r.frame("game.png");
    // Full screen: the title card's night blue fills the frame, no interface shows.
    EXPECT_GT(early.share(NIGHT_BLUE), 0.6);
    EXPECT_GT(later.share(NIGHT_BLUE), 0.6);
    EXPECT_EQ(0, early.scroll(WELCOME_WHITE));
    // The title rises and brightens.
    EXPECT_GT(early.differingPixels(later), 2000);
    // Then the game screen, with the welcome lines in the scroll.
    EXPECT_LT(game.share(NIGHT_BLUE), 0.1);
    EXPECT_GT(game.scroll(WELCOME_WHITE), 300);

    const Frame introEarly = r.frame("intro_early.png"), introLater = r.frame("intro_later.png");
    const Frame back = r.frame("back.png");
    // Full screen, a picture of the intro's first or second file: the dawn
    // over green hills or the gate between torches, neither of them the
    // blank picture.
    EXPECT_GT(introEarly.share(LIT), 0.6);
    EXPECT_LT(introEarly.share(NIGHT_BLUE), 0.1);
    EXPECT_EQ(0, introEarly.scroll(WELCOME_WHITE));
    EXPECT_EQ(0, introLater.scroll(WELCOME_WHITE));
    EXPECT_GT(introEarly.differingPixels(introLater), 2000) << "the intro moves";
    // A click returns to the game screen at once.
    EXPECT_GT(back.scroll(WELCOME_WHITE), 300);
    EXPECT_LT(back.differingPixels(game), 640 * 400 / 10);
}

// Each run ends the splash with a click, captures the view, looks (the
// second button on the view with no action mode chosen) and captures again.
struct Look {
    Frame before, after;
    std::vector<std::string> log;
};

Look lookAt(const Place& place, int x, int y) {
    GameRun r(&place);
    Look l;
    // After the splash each command waits in turns of a time and a frame: the
    // player falls the last bit onto the floor at start, and the look's ray
    // starts from his eye, so the look comes once he stands; the cursor is in
    // place before the click, and the picture shows by the capture, however
    // fast the frames come.
    using testsupport::afterTurns;
    EXPECT_EQ(0, r.run("3 mouse click left\n" +
                       afterTurns(10, 100, "mouse to " + std::to_string(x) + " " + std::to_string(y)) +
                       afterTurns(3, 20, "capture before.png") + afterTurns(2, 20, "mouse click right") +
                       afterTurns(5, 50, "capture after.png") + "+2 close\n"))
        << r.err();
    l.before = r.frame("before.png");
    l.after = r.frame("after.png");
    l.log = r.log();
    return l;
}

TEST(Cutscenes, LookingAtTheGravestonePrintsItsLinesAndShowsItsPicture) {
    // On the great room's dais, north of Oswin's grave and facing it.
    const Look l = lookAt({13289.0f, 7358.0f, 0.0f, 1.0f, 0}, 320, 258);
    // The list opened, then opened again by the seek that decodes the frames up to the picture.
    EXPECT_TRUE(inOrder(l.log, {"playing cutscene with 1 files", "playing cutscene with 1 files",
                                "Anim file: 3 pages, 3 frames, 3 records, fps=10 - size=(320,200)",
                                "Anim file: 3 pages, 3 frames, 3 records, fps=10 - size=(320,200)",
                                "offset for pageFrame=0 is 0, dataSize = 46205",
                                "offset for pageFrame=0 is 0, dataSize = 31475"}))
        << "the still of picture 2: two frames decoded";
    // The two lines in ink below the welcome text.
    EXPECT_GT(l.after.scroll(INK), l.before.scroll(INK) + 150);
    // Oswin's picture (the second): a blue night, not the first's green dusk
    // nor the third's red sunset.
    EXPECT_LT(l.before.upperView(SKY_BLUE), 0.05);
    EXPECT_GT(l.after.upperView(SKY_BLUE), 0.6);
    EXPECT_LT(l.after.upperView(GREEN), 0.02);
    EXPECT_LT(l.after.upperView(RED), 0.02);
    // Windowed: the interface around the view still shows.
    EXPECT_GT(l.after.scroll(WELCOME_WHITE), 100);
    EXPECT_LT(l.after.share(SKY_BLUE, 0, 0, VIEW_X, 400), 0.02);
}

TEST(Cutscenes, LookingAtAWindowShowsTheViewOfThatLevel) {
    struct Case {
        const char* what;
        Place place;
        Class sky, ground, other;
        int decoded; // frames of the "window" file decoded for the still
    };
    const Case cases[] = {
        // the start hall's west wall, from two tiles east of it
        {"level 1: a meadow under a blue sky",
         {11000.0f, 2812.0f, -1.0f, 0.0f, 0},
         SKY_BLUE,
         GREEN,
         VIOLET,
         1},
        // the arrival cave's east wall
        {"level 2: the violet crystal lake", {5125.0f, 3187.0f, 1.0f, 0.0f, 1}, VIOLET, VIOLET, GREEN, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Look l = lookAt(c.place, 275, 156);
        EXPECT_EQ(2, countLines(l.log, "playing cutscene with 1 files")) << "the splash, then the window";
        // opened by the start, then again by the seek to the picture
        EXPECT_EQ(2, countLines(l.log, "Anim file: 2 pages, 2 frames, 2 records, fps=10 - size=(320,200)"));
        int decodedAfterStart = 0;
        bool started = false;
        for (const std::string& line : l.log) {
            if (line == "Anim file: 2 pages, 2 frames, 2 records, fps=10 - size=(320,200)")
                started = true;
            else if (started && line.rfind("offset for pageFrame=", 0) == 0)
                ++decodedAfterStart;
        }
        EXPECT_EQ(c.decoded, decodedAfterStart);
        if (c.sky(Rgb{90, 150, 230})) {
            EXPECT_GT(l.after.upperView(c.sky), 0.5);
        }
        EXPECT_GT(l.after.lowerView(c.ground), 0.5);
        EXPECT_LT(l.after.upperView(c.other), 0.02);
        EXPECT_LT(l.after.lowerView(c.other), 0.02);
        EXPECT_GT(l.after.differingPixels(l.before), VIEW_W * VIEW_H / 2);
        EXPECT_GT(l.after.scroll(WELCOME_WHITE), 100) << "windowed: the scroll still shows";
    }
}

} // namespace
