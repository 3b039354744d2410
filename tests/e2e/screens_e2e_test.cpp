// The real program plays the screen tour (scripts/tour.txt, then its
// conversation in scripts/tour_talk.txt) headless on the demo module at
// 1024 x 768. Its pictures are read back and checked as a
// player would look at them: each text where it belongs and in enough
// contrast with what lies next to it, the automap's seen cells and marker,
// and an F5 round trip that leaves the view where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

using testsupport::Rgb;

double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(Rgb c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(Rgb a, Rgb b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Box {
    int x0, y0, x1, y1; // x1, y1 exclusive
};

using Frame = testsupport::CapturedFrame;

bool closeTo(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A text of one colour in a box: how many of its pixels there are, how far
// each stands out from the most distinct of its eight neighbours (a glyph
// reads when its outline contrasts with what touches it; the median over the
// text's pixels), and its contrast with the ground of the box (the median
// luminance of the box's other pixels).
struct TextMeasure {
    int pixels = 0;
    double edge = 0.0;
    double ground = 0.0;
};

TextMeasure measureText(const Frame& f, Box box, Rgb colour) {
    TextMeasure m;
    std::vector<double> edges, groundLum;
    for (int y = std::max(box.y0, 1); y < std::min(box.y1, f.h - 1); ++y)
        for (int x = std::max(box.x0, 1); x < std::min(box.x1, f.w - 1); ++x) {
            if (!closeTo(f.at(x, y), colour)) {
                groundLum.push_back(luminance(f.at(x, y)));
                continue;
            }
            ++m.pixels;
            double best = 0.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    Rgb n = f.at(x + dx, y + dy);
                    if (!closeTo(n, colour))
                        best = std::max(best, contrast(colour, n));
                }
            if (best > 0.0)
                edges.push_back(best);
        }
    m.edge = median(edges);
    const double g = median(groundLum);
    const double lt = luminance(colour);
    m.ground = (std::max(lt, g) + 0.05) / (std::min(lt, g) + 0.05);
    return m;
}

// One run of the program playing script; with a saved place the run starts
// from it, as run.sh does for the conversation.
int runTour(testsupport::ProgramRun& program, const char* script, const char* savedPlace) {
    program.write("config.cfg", std::string("*fullscreen 0\n*screen_width 1024\n"
                                            "*screen_height 768\n*vsync 0\n"
                                            "*compressedTextures 0\n*stickySettings ") +
                                    (savedPlace ? "1\n" : "0\n"));
    if (savedPlace)
        program.copyIn(savedPlace, "zolt_settings.stk");
    return program.runScriptFile(script);
}

// The tour runs once per process; every test reads its pictures.
class Tour : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        program = new testsupport::ProgramRun;
        exitCode = runTour(*program, ZOLT_TOUR_SCRIPT, nullptr);
        std::string err = program->err(), talkErr;
        if (exitCode == 0) {
            exitCode = runTour(*program, ZOLT_TOUR_TALK_SCRIPT, ZOLT_TOUR_TALK_PLACE);
            talkErr = program->err();
        }
        stderrText = new std::string(err + talkErr);
    }
    static void TearDownTestSuite() {
        delete program;
        delete stderrText;
    }
    void SetUp() override { ASSERT_EQ(exitCode, 0) << *stderrText; }
    static Frame frame(const std::string& name) {
        Frame f;
        EXPECT_TRUE(f.load(program->file(name))) << name << "\n" << *stderrText;
        EXPECT_EQ(f.w, 1024);
        EXPECT_EQ(f.h, 768);
        return f;
    }
    static testsupport::ProgramRun* program;
    static std::string* stderrText;
    static int exitCode;
};

testsupport::ProgramRun* Tour::program = nullptr;
std::string* Tour::stderrText = nullptr;
int Tour::exitCode = -1;

// Layout units (640 x 400) to pixels of the 1024 x 768 frames.
Box layout(double x, double y, double w, double h) {
    return {static_cast<int>(x * 1.6), static_cast<int>(y * 1.92), static_cast<int>((x + w) * 1.6),
            static_cast<int>((y + h) * 1.92)};
}

const Rgb WHITE{252, 252, 252}; // the screens' texts and the welcome lines
const Rgb INK{60, 40, 32};      // looks, refusals, menus, prompts and what critters say
const Rgb REPLY{132, 68, 32};   // the player's answers in a conversation

TEST_F(Tour, EveryTextStandsWhereItBelongsInReadableContrast) {
    struct Case {
        const char* what;
        const char* picture;
        Box box;
        Rgb colour;
        int minPixels;
    };
    const Case cases[] = {
        {"welcome lines in the message scroll", "tour_01_game.png", layout(28, 340, 582, 58), WHITE, 1500},
        {"player's name above the view", "tour_01_game.png", layout(20, 4, 110, 15), WHITE, 30},
        {"player's name on the inventory panel", "tour_01_game.png", layout(462, 36, 170, 20), WHITE, 30},
        {"statistics panel labels", "tour_02_stats.png", layout(462, 56, 170, 190), WHITE, 300},
        {"look description in the message scroll", "tour_03_look.png", layout(28, 340, 582, 58), INK, 80},
        {"automap title", "tour_06_map.png", layout(290, 1, 60, 14), WHITE, 10},
        {"critter's name on the conversation plate", "tour_07_talk.png", layout(174, 51, 150, 16), WHITE, 30},
        {"greeting in the conversation scroll", "tour_07_talk.png", layout(114, 102, 328, 173), INK, 600},
        {"trace line in the conversation scroll", "tour_07_talk.png", layout(114, 102, 328, 173), WHITE, 40},
        {"answer menu in the message scroll", "tour_07_talk.png", layout(28, 340, 582, 58), INK, 300},
        {"chosen answers in the conversation scroll", "tour_08_typed.png", layout(114, 102, 328, 173), REPLY,
         150},
        {"typed-input prompt and typed text", "tour_08_typed.png", layout(28, 340, 582, 58), INK, 200},
    };
    for (const Case& c : cases) {
        const Frame f = frame(c.picture);
        if (f.w != 1024 || f.h != 768)
            continue;
        const TextMeasure m = measureText(f, c.box, c.colour);
        std::printf("%-40s %5d pixels, edge contrast %5.2f, ground contrast %5.2f\n", c.what, m.pixels,
                    m.edge, m.ground);
        EXPECT_GE(m.pixels, c.minPixels) << c.what << ": the text is not where it belongs";
        EXPECT_GE(m.edge, 4.5) << c.what;
    }
    // The message scroll's white welcome lines and its ink lines share one
    // ground: ink reads on the paper itself, white through the font's shadow.
    const TextMeasure look = measureText(frame("tour_03_look.png"), layout(28, 340, 582, 58), INK);
    EXPECT_GE(look.ground, 4.5);
    // The conversation scroll is paper as well: Grubnik's words and the
    // player's answers read on it without help.
    const Frame typed = frame("tour_08_typed.png");
    EXPECT_GE(measureText(typed, layout(114, 102, 328, 173), INK).ground, 4.5);
    EXPECT_GE(measureText(typed, layout(114, 102, 328, 173), REPLY).ground, 4.5);
}

// The automap: the frame's hole holds the map picture, 320 x 200 video pixels
// over layout (16, 16)..(624, 384), on paper.
struct MapView {
    const Frame& f;
    double px(double vx) const { return 16 * 1.6 + vx * (608 * 1.6 / 320); }
    double py(double vy) const { return 16 * 1.92 + vy * (368 * 1.92 / 200); }
    // Mean luminance of the inner part of a tile's 3 x 3 cell.
    double cell(int tx, int ty) const {
        const int x0 = static_cast<int>(std::ceil(px(25 + 3 * tx))) + 1;
        const int x1 = static_cast<int>(px(28 + 3 * tx)) - 1;
        const int y0 = static_cast<int>(std::ceil(py(196 - 3 * ty))) + 1;
        const int y1 = static_cast<int>(py(199 - 3 * ty)) - 1;
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                sum += luminance(f.at(x, y));
        return n ? sum / n : 1.0;
    }
};

TEST_F(Tour, AutomapShowsTheSeenTilesAndThePlayersMarkerOnPaper) {
    const Frame f = frame("tour_06_map.png");
    ASSERT_EQ(f.w, 1024);
    const MapView map{f};
    // The paper: the median of the hole.
    std::vector<double> lum;
    for (int y = 40; y < 720; y += 7)
        for (int x = 40; x < 990; x += 7)
            lum.push_back(luminance(f.at(x, y)));
    const double paper = median(lum);
    EXPECT_GT(paper, 0.5) << "the map lies on light paper";

    // The player's marker: the black pixels of the hole, away from the cursor
    // (the mouse stands at (440, 330)).
    int minX = f.w, maxX = -1, minY = f.h, maxY = -1;
    for (int y = 32; y < 736; ++y)
        for (int x = 27; x < 997; ++x) {
            if (x > 410 && x < 480 && y > 300 && y < 370)
                continue;
            const Rgb c = f.at(x, y);
            if (c.r < 24 && c.g < 24 && c.b < 24) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    ASSERT_GE(maxX, 0) << "no player marker";
    EXPECT_LE(maxX - minX, 12) << "one marker of 3 x 3 video pixels";
    EXPECT_LE(maxY - minY, 13);
    const double vx = ((minX + maxX) / 2.0 - map.px(0)) / (map.px(1) - map.px(0));
    const double vy = ((minY + maxY) / 2.0 - map.py(0)) / (map.py(1) - map.py(0));
    const int tileX = static_cast<int>(std::floor((vx - 25) / 3));
    const int tileY = static_cast<int>(std::floor((198.99 - vy) / 3));
    // The player starts on tile (31, 2) looking north and walks a few tiles.
    EXPECT_EQ(tileX, 31);
    EXPECT_GT(tileY, 2) << "the walk moved the marker north";
    EXPECT_LT(tileY, 12);

    // Seen cells are darker than the paper; the start tile and the tile under
    // the marker are seen, a far corner of the level is not.
    EXPECT_LT(map.cell(31, 2), paper * 0.93);
    int seen = 0;
    for (int ty = 0; ty < 64; ++ty)
        for (int tx = 0; tx < 64; ++tx)
            seen += map.cell(tx, ty) < paper * 0.93;
    EXPECT_GE(seen, 6);
    EXPECT_LT(seen, 64 * 64 / 4);
    EXPECT_GT(map.cell(2, 60), paper * 0.95);
}

// Fraction of the 3-D view's pixels that differ clearly between two pictures.
double viewDifference(const Frame& a, const Frame& b) {
    const Box view = layout(96, 30, 358, 252);
    int differ = 0, all = 0;
    for (int y = view.y0; y < view.y1; ++y)
        for (int x = view.x0; x < view.x1; ++x, ++all) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            differ += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 40;
        }
    return static_cast<double>(differ) / all;
}

TEST_F(Tour, F5ToFlyModeAndBackKeepsTheLookDirection) {
    const Frame before = frame("tour_03_look.png");
    const Frame fly = frame("tour_04_fly.png");
    const Frame after = frame("tour_05_game.png");
    ASSERT_EQ(after.w, 1024);
    ASSERT_EQ(before.w, 1024);
    // Fly mode shows no interface: the message scroll's paper is gone.
    auto paper = [](const Frame& f) {
        const Box scroll = layout(28, 340, 582, 58);
        return f.count(
            [](Rgb c) {
                return c.r >= 230 && c.r <= 252 && c.g >= 218 && c.g <= 246 && c.b >= 188 && c.b <= 228;
            },
            scroll.x0, scroll.y0, scroll.x1, scroll.y1);
    };
    EXPECT_GT(paper(before), 50000);
    EXPECT_LT(paper(fly), paper(before) / 10);
    EXPECT_LT(viewDifference(before, after), 0.03);
}

} // namespace
