// The application on the demo module: the start of the game, game and fly
// mode, the frame clock, and the settings file written at exit and checked
// before anything of it is used at start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "AppTestSupport.h"
#include "core/Stream.h"
#include "frontend/TextBox.h"
#include "world/Player.h"
#include "world/World.h"

namespace {

using apptest::GameTest;

// A version-5 record as the exit writes it.
struct Settings {
    // A record that carries 4 here is refused as a whole in the table of cases further down, even
    // when its other fields are good.
    i32 version = 5;
    float feet[3] = {1875.0f, 300.0f, 2250.0f};
    float look[3] = {1.0f, 0.0f, 0.0f};
    float mouse[3] = {0.5f, 0.25f, 0.0f};
    float speed = 2800.0f;
    i32 level = 1;

    // Copies the fields one by one to fixed offsets, so padding in the struct cannot shift them:
    // version at 0, feet at 4, look at 16, mouse at 28, speed at 40, level at 44. That is 4 + 12 +
    // 12 + 12 + 4 + 4 = 48 bytes, in the byte order of the machine.
    std::string bytes() const {
        std::string b(48, '\0');
        std::memcpy(&b[0], &version, 4);
        std::memcpy(&b[4], feet, 12);
        std::memcpy(&b[16], look, 12);
        std::memcpy(&b[28], mouse, 12);
        std::memcpy(&b[40], &speed, 4);
        std::memcpy(&b[44], &level, 4);
        return b;
    }
};

// Sticky settings are not switched on here, so the start uses its built-in place, speed and level.
// The values checked below are what the other tests compare with to see that a stored record was
// not used.
TEST_F(GameTest, InitStartsOnTheFirstLevelInGameModeWithTheWelcomeLines) {
    initApplication();
    const std::vector<std::string> log = lines();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "*** Initializing application: ***"), log.end());
    EXPECT_EQ(apptest::expectOnlyMissingDataErrors(log), 0) << "the five screens";

    World* world = World::instance();
    Player* player = Player::instance();
    EXPECT_EQ(world->currentLevel, 0);
    EXPECT_EQ(player->feet.x, 11992.0f);
    EXPECT_EQ(player->feet.z, 845.0f);
    EXPECT_NE(player->feet.y, 755.0f) << "dropped onto the floor of its tile";
    Vector3 look;
    player->lookDirection(&look);
    EXPECT_NEAR(look.z, 1.0f, 1e-5f);

    Application* app = Application::instance();
    EXPECT_TRUE(app->gameMode);
    EXPECT_TRUE(globalConfig->collision);
    EXPECT_TRUE(globalConfig->gameMode);
    EXPECT_TRUE(globalConfig->showGui);
    EXPECT_TRUE(globalConfig->cursorMode);
    EXPECT_FALSE(globalConfig->hardwareCursor);
    EXPECT_EQ(player->speed, 2800.0f);
    EXPECT_EQ(player->turnRate, 9.424778f);
    // Entering game mode has pushed the cursor mode over the base mode, which makes two. Leaving
    // game mode pops it again, so the next test expects a count of one.
    EXPECT_EQ(MouseControl::modeStack.count, 2);
    EXPECT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);

    // Every addition starts with a space; an empty one is a single space.
    TextBox* scroll = FrontEnd::instance()->messageScroll;
    ASSERT_NE(scroll, nullptr);
    const std::vector<std::string> welcome = {
        " Welcome to ZOLT demo - https://zolt.example.org/",
        " ",
        " Use 'F5' to toggle between 'game mode' and 'fly mode'",
        " Navigate using ASWD (use Q and E to move up/down when in 'fly mode')",
        " Use the stairs to move between levels (or use +/- when in fly mode)",
        " Try the original UW controls for everything else - it might just work!",
        " ",
        " Refer to the readme file for further information - enjoy!!",
    };
    std::vector<std::string> got;
    // Entry i of colors belongs to entry i of lines, so both are read with the same index.
    for (int i = 0; i < scroll->lines.count; ++i) {
        got.push_back(scroll->lines[i]);
        EXPECT_EQ(scroll->colors[i].r, 252.0f);
        EXPECT_EQ(scroll->colors[i].a, 255.0f);
    }
    // A line too wide for the box would be split and give more entries than the welcome list, so
    // comparing the whole vectors checks the wrapping too.
    EXPECT_EQ(got, welcome) << "the 640-pixel box is wide enough for every line";
}

// Follows the mouse mode stack through a failed switch. Leaving game mode takes it from two modes
// to one. The switch back is refused over rock, and its fallback to fly mode pops once more, which
// the stack refuses because one mode must remain.
TEST_F(GameTest, GameModeOverASolidTileFallsBackToFlyModeAndPopsOnce) {
    initApplication();
    Application* app = Application::instance();
    Player* player = Player::instance();
    app->setGameMode(false);
    EXPECT_FALSE(globalConfig->collision);
    EXPECT_FALSE(globalConfig->showGui);
    EXPECT_FALSE(globalConfig->cursorMode);
    EXPECT_EQ(player->speed, 8000.0f);
    EXPECT_EQ(MouseControl::modeStack.count, 1);

    // Tile (0, 0) of the demo's first level is rock.
    player->setPosition(Vector3(10.0f, 500.0f, 10.0f));
    app->setGameMode(true);
    EXPECT_FALSE(app->gameMode);
    EXPECT_FALSE(globalConfig->gameMode);
    EXPECT_EQ(MouseControl::modeStack.count, 1) << "the last mode stays";
    // The refused pop is the last thing the fallback logs, so the warning is looked for at the end
    // of the log.
    const std::vector<std::string> log = lines();
    EXPECT_EQ(log.back(), "WARNING: MouseControl - trying to pop last mode");
    EXPECT_EQ(player->feet.y, 500.0f) << "not moved";
}

TEST_F(GameTest, FrameRateIsComputedOnlyOnceMoreThanASecondIsCounted) {
    initApplication();
    Application* app = Application::instance();
    app->framesCounted = 9;
    // Half a second leaves the coming frame nearly another half before the sum passes one second.
    // Until then the old rate, 7, has to stay although the tenth frame has been counted.
    app->secondsCounted = 0.5f;
    app->framesPerSecond = 7.0f;
    // The frame time is the real time since the clock was last read; start
    // the clock now so a slow start-up (sanitizers, a busy machine) does not
    // count as this frame.
    globalConfig->startClock();
    const float before = globalConfig->time;
    app->update();
    EXPECT_EQ(app->framesCounted, 10);
    EXPECT_EQ(app->framesPerSecond, 7.0f);
    EXPECT_GE(globalConfig->frameTime, 0.0f);
    EXPECT_FLOAT_EQ(globalConfig->time, before + globalConfig->frameTime)
        << "the clock moves on by the frame";
    EXPECT_FLOAT_EQ(app->secondsCounted, 0.5f + globalConfig->frameTime);

    // Already past a second, so even a frame of almost no length brings on the computation. Ten
    // frames were counted before and this one makes 11, which gives 11 / 1.5 = 7.33. The frame's
    // own time also enters the divisor, and the tolerance of 0.05 covers about 10 ms of it.
    app->secondsCounted = 1.5f;
    globalConfig->startClock();
    app->update();
    EXPECT_EQ(app->framesCounted, 0);
    EXPECT_EQ(app->secondsCounted, 0.0f);
    EXPECT_NEAR(app->framesPerSecond, 11.0f / 1.5f, 0.05f) << "this frame included";
}

// Level, place, look and speed are all moved off their starting values first, so a record filled
// with defaults would not pass.
TEST_F(GameTest, CleanupWritesTheFortyEightByteRecordIntoTheProgramsFolder) {
    globalConfig->stickySettings = true;
    initApplication();
    World::instance()->setLevel(1);
    Player* player = Player::instance();
    player->setPosition(Vector3(1000.5f, 200.25f, 3000.75f));
    player->setLookDirection(Vector3(0.0f, 0.0f, -1.0f));
    player->speed = 1234.5f;
    double mouse[3];
    // Taken before the cleanup, to have the position that the record is compared with.
    globalInputDriver->getMousePosition(mouse);
    Application::instance()->cleanup();

    const std::string b = testsupport::readFile(dir.file("zolt_settings.stk"));
    ASSERT_EQ(b.size(), 48u);
    // Reads through memcpy because a string's bytes have no alignment guarantee for an int or a
    // float, and a pointer cast would break the aliasing rules.
    auto i32At = [&](size_t o) {
        i32 v;
        std::memcpy(&v, &b[o], 4);
        return v;
    };
    auto f32At = [&](size_t o) {
        float v;
        std::memcpy(&v, &b[o], 4);
        return v;
    };
    // The offsets are written out here and not taken from Settings, so this test pins the file
    // layout on its own. The place and the speed can be compared exactly because values such as
    // 200.25 have an exact float form; the look gets a tolerance.
    EXPECT_EQ(i32At(0), 5);
    EXPECT_EQ(f32At(4), 1000.5f);
    EXPECT_EQ(f32At(8), 200.25f);
    EXPECT_EQ(f32At(12), 3000.75f);
    EXPECT_NEAR(f32At(16), 0.0f, 1e-5f);
    EXPECT_NEAR(f32At(24), -1.0f, 1e-5f);
    // The driver reports doubles and the record holds floats, so the expected value is narrowed in
    // the same way before the comparison.
    EXPECT_EQ(f32At(28), static_cast<float>(mouse[0]));
    EXPECT_EQ(f32At(32), static_cast<float>(mouse[1]));
    EXPECT_EQ(f32At(36), static_cast<float>(mouse[2]));
    EXPECT_EQ(f32At(40), 1234.5f);
    EXPECT_EQ(i32At(44), 1);
    const std::vector<std::string> log = lines();
    EXPECT_EQ(log.back(), "*** Cleaning application: ***");
}

// The flag stays off, as the fixture leaves it. Opening the file for reading is the test for its
// existence.
TEST_F(GameTest, NoSettingsFileWithoutStickySettings) {
    initApplication();
    Application::instance()->cleanup();
    EXPECT_FALSE(std::ifstream(dir.file("zolt_settings.stk")).good());
}

// A refused record must leave no trace: the place, the speed and the caller's level are checked
// after each refusal. That rules out a reader that applies fields while it is still reading.
TEST_F(GameTest, SettingsRecordsAreUsedOnlyWhenWholeAndSane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::string bytes;
        bool used;
    };
    Settings good;
    Settings v4 = good;
    v4.version = 4;
    Settings nanFeet = good;
    nanFeet.feet[1] = nan;
    Settings infLook = good;
    infLook.look[2] = inf;
    // The default look is (1, 0, 0), so clearing x leaves a vector of length zero, which points
    // nowhere.
    Settings zeroLook = good;
    zeroLook.look[0] = 0.0f;
    Settings nanMouse = good;
    nanMouse.mouse[0] = nan;
    Settings nanSpeed = good;
    nanSpeed.speed = nan;
    // The short records stop at telling places. 47 bytes lack the last byte of the level, 20 bytes
    // hold the version and the feet but end inside the look, and 3 bytes do not even hold the
    // version. Extra bytes after the 48th do no harm.
    const Case cases[] = {
        {"whole", good.bytes(), true},
        {"trailing bytes ignored", good.bytes() + "xyz", true},
        {"version 4", v4.bytes(), false},
        {"47 bytes", good.bytes().substr(0, 47), false},
        {"20 bytes", good.bytes().substr(0, 20), false},
        {"3 bytes", good.bytes().substr(0, 3), false},
        {"NaN height", nanFeet.bytes(), false},
        {"infinite look", infLook.bytes(), false},
        {"zero look", zeroLook.bytes(), false},
        {"NaN mouse", nanMouse.bytes(), false},
        {"NaN speed", nanSpeed.bytes(), false},
    };
    Player* player = Player::instance();
    for (const Case& c : cases) {
        // Put back before each case, because an accepted record moves the player to (1875, 300,
        // 2250) and the refused cases after it compare with this place.
        player->setPosition(Vector3(11992.0f, 755.0f, 845.0f));
        player->speed = 2800.0f;
        InStream stream(c.bytes.data(), static_cast<u32>(c.bytes.size()));
        // Filled in by readSettings only when the record is accepted; after a refusal it must
        // still be 0.
        int level = 0;
        EXPECT_EQ(Application::readSettings(stream, level), c.used) << c.name;
        if (c.used) {
            EXPECT_EQ(player->feet, Vector3(1875.0f, 300.0f, 2250.0f)) << c.name;
            EXPECT_EQ(level, 1) << c.name;
            double mouse[3];
            globalInputDriver->getMousePosition(mouse);
            // 0.5 and 0.25 survive the way from float to double unchanged, so an exact comparison
            // works.
            EXPECT_EQ(mouse[0], 0.5) << c.name;
            EXPECT_EQ(mouse[1], 0.25) << c.name;
        } else {
            EXPECT_EQ(player->feet, Vector3(11992.0f, 755.0f, 845.0f)) << c.name;
            EXPECT_EQ(player->speed, 2800.0f) << c.name;
            EXPECT_EQ(level, 0) << c.name;
        }
    }
}

// The stored level decides where the game starts; one outside the level
// list starts the first level.
class StoredLevel : public GameTest, public ::testing::WithParamInterface<std::pair<i32, i32>> {};

// The parameter is a pair of the level stored and the level started. The feet come from the record
// in every case, so a bad level number does not throw the stored place away.
TEST_P(StoredLevel, StartsOnTheStoredLevelWhenItExists) {
    Settings s;
    s.level = GetParam().first;
    // Has to be on disk before initApplication, which reads it during the start.
    ASSERT_TRUE(testsupport::writeFile(dir.file("zolt_settings.stk"), s.bytes()));
    globalConfig->stickySettings = true;
    initApplication();
    EXPECT_EQ(World::instance()->currentLevel, GetParam().second);
    EXPECT_EQ(Player::instance()->feet.x, 1875.0f);
    EXPECT_EQ(Player::instance()->feet.z, 2250.0f);
}

// 1 and 0 exist and are kept. 2 and -1 lie just past either end of the level list and both lead to
// level 0.
INSTANTIATE_TEST_SUITE_P(Levels, StoredLevel,
                         ::testing::Values(std::make_pair(1, 1), std::make_pair(0, 0), std::make_pair(2, 0),
                                           std::make_pair(-1, 0)));

// The game writes its settings into the program's folder; a file of that
// name in the current folder, where the player happened to start it, is
// not the game's and must not win over it.
TEST_F(GameTest, SettingsAreReadFromTheProgramsFolderWhereTheyAreWritten) {
    testsupport::TempDir programDir;
    globalConfig->basePath = programDir.path() + "/";
    Settings kept;
    // The two records differ in x and in level, so the values found after the start tell which
    // file was read. Both hold z = 2250, which therefore says nothing about the choice.
    kept.feet[0] = 1500.0f;
    kept.level = 1;
    Settings stale;
    stale.feet[0] = 2625.0f;
    stale.level = 0;
    ASSERT_TRUE(testsupport::writeFile(programDir.file("zolt_settings.stk"), kept.bytes()));
    ASSERT_TRUE(testsupport::writeFile(dir.file("zolt_settings.stk"), stale.bytes()));
    globalConfig->stickySettings = true;
    initApplication();
    EXPECT_EQ(World::instance()->currentLevel, 1);
    EXPECT_EQ(Player::instance()->feet.x, 1500.0f);
    EXPECT_EQ(Player::instance()->feet.z, 2250.0f);

    // The write at exit has to pick the same folder as the read did: the other file must keep its
    // bytes exactly.
    Application::instance()->cleanup();
    EXPECT_EQ(testsupport::readFile(programDir.file("zolt_settings.stk")).size(), 48u);
    EXPECT_EQ(testsupport::readFile(dir.file("zolt_settings.stk")), stale.bytes()) << "not the game's file";
}

// With nothing in the program's folder the start is the same as without a settings file: level 0
// at x = 11992, not the 1875 of the stale record.
TEST_F(GameTest, SettingsInTheCurrentFolderAloneAreNotTheGames) {
    testsupport::TempDir programDir;
    globalConfig->basePath = programDir.path() + "/";
    Settings stale;
    ASSERT_TRUE(testsupport::writeFile(dir.file("zolt_settings.stk"), stale.bytes()));
    globalConfig->stickySettings = true;
    initApplication();
    EXPECT_EQ(World::instance()->currentLevel, 0);
    EXPECT_EQ(Player::instance()->feet.x, 11992.0f);
}

// The record is a good one and lies where the game looks for it, so the flag alone decides that it
// is not used.
TEST_F(GameTest, StoredFileIsIgnoredWhenStickySettingsAreOff) {
    Settings s;
    ASSERT_TRUE(testsupport::writeFile(dir.file("zolt_settings.stk"), s.bytes()));
    initApplication();
    EXPECT_EQ(World::instance()->currentLevel, 0);
    EXPECT_EQ(Player::instance()->feet.x, 11992.0f);
}

// Draws the same view twice, with the overlay and without it, and compares the triangle counts.
// The difference is the overlay's text, since nothing else changes between the two renders.
TEST_F(GameTest, DebugOverlayInFlyModeDrawsItsSixLines) {
    globalConfig->debugOutput = true;
    initApplication();
    Application* app = Application::instance();
    app->setGameMode(false);
    ASSERT_TRUE(globalGfxDriver->beginScene());
    // The counter is set to zero inside each scene, so that it holds the triangles of this one
    // render.
    globalGfxDriver->triangleCount = 0;
    app->render();
    const int withOverlay = globalGfxDriver->triangleCount;
    globalGfxDriver->endScene();
    globalConfig->debugOutput = false;
    ASSERT_TRUE(globalGfxDriver->beginScene());
    globalGfxDriver->triangleCount = 0;
    app->render();
    const int without = globalGfxDriver->triangleCount;
    globalGfxDriver->endScene();
    // Two triangles a glyph: "FPS: 0" alone is five glyphs and a space.
    EXPECT_GT(withOverlay - without, 2 * 60);
}

// A saved place far outside any level (feet at 3e38) puts the overlay's tile
// far outside the range of int: it saturates instead (the sanitizer build
// checks the conversion).
TEST_F(GameTest, DebugOverlayOfAPlaceFarOffTheLevelSaturatesItsTile) {
    globalConfig->debugOutput = true;
    initApplication();
    Application* app = Application::instance();
    app->setGameMode(false);
    // 3e38 is still a finite float, the largest being about 3.4e38. The positive x goes past the
    // upper end of int and the negative z past the lower one, so both ends of the saturation are
    // exercised.
    Player::instance()->setPosition(Vector3(3e38f, 100.0f, -3e38f));
    ASSERT_TRUE(globalGfxDriver->beginScene());
    globalGfxDriver->triangleCount = 0;
    app->render();
    globalGfxDriver->endScene();
    EXPECT_GT(globalGfxDriver->triangleCount, 2 * 60);
    globalConfig->debugOutput = false;
}

} // namespace
