/*
 * Checks how Config gets and keeps its values: the defaults, the text of config.cfg, the search
 * for a relative data folder, the fallback to the file database, the game clock and the bytes of
 * stickySettings. The tests of loading and saving share one path: makeConfig puts a fresh Config
 * into globalConfig with its basePath in a scratch folder, the test writes what it needs there,
 * makes the call, then compares fields, files or log lines. Where the log is compared, the
 * CapturedLog has to exist before the call. globalConfig, globalLog, the current directory and the
 * clock belong to the whole process, so one test's changes can reach the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Platform.h"
#include "zolt_platform/win_testing.h"

namespace {

// Expected at the end of the log for each text in LoadTable, well formed or not: reading on until
// no symbol is left is what logs it. A key at the very end logs it twice, once for its missing
// value and once for the end.
const std::string SYMBOL_PAST = "WARNING: InStream::getSymbol - reading past buffer. returning empty string";
const std::string START_QUOTE =
    "WARNING: InStream::getStringSymbol - Expected start quote. returning empty string";

TEST(Config, ConstructionSetsOnlyTheControlDefaults) {
    Config c;
    EXPECT_TRUE(c.basePath.empty());
    EXPECT_TRUE(c.dataPath.empty());
    EXPECT_TRUE(c.enginePath.empty());
    EXPECT_EQ(c.mouseSpeed, 3);
    EXPECT_TRUE(c.hardwareCursor);
    EXPECT_FALSE(c.cursorMode);
    EXPECT_FALSE(c.invertMouse);
    EXPECT_FALSE(c.spareControlFlag);
    // Compared for equality, not nearness, so a default changed in Config has to be changed here
    // to the same float.
    const float tuning[5] = {0.005f, 5.0f, 5.0f, 650.0f, 10000.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.controlTuning[i], tuning[i]);
}

TEST(Config, Defaults) {
    Config c;
    // Both values differ from the defaults, so the checks below can tell a field that setDefaults
    // writes (1 becomes 1024) from one it leaves alone (9 does not go back to 3).
    c.mouseSpeed = 9;
    c.screenWidth = 1;
    c.setDefaults();
    EXPECT_EQ(c.basePath, getApplicationDirectory());
    // The name is appended with no separator, so basePath has to end in one already. This default
    // has no '/' at its end, unlike a path read from config.cfg.
    EXPECT_EQ(c.dataPath, c.basePath + "uw1module");
    EXPECT_EQ(c.enginePath, "");
    EXPECT_TRUE(c.running);
    EXPECT_FALSE(c.quit);
    EXPECT_EQ(c.screenWidth, 1024);
    EXPECT_EQ(c.screenHeight, 768);
    EXPECT_TRUE(c.fullscreen);
    EXPECT_TRUE(c.vsync);
    EXPECT_FALSE(c.compressedTextures);
    EXPECT_FALSE(c.useTemporaryRenderTarget);
    EXPECT_TRUE(c.frameFence);
    EXPECT_EQ(c.frameFenceMode, 1);
    EXPECT_EQ(c.viewDistance, 20000);
    EXPECT_EQ(c.fieldOfViewDegrees, 85.0f);
    // The 85 degrees above in radians, 85 * pi / 180 = 1.48353. The two defaults have to change
    // together.
    EXPECT_EQ(c.fieldOfView, 1.4835298f);
    EXPECT_EQ(c.frameCount, 0);
    EXPECT_EQ(c.time, 0.0f);
    EXPECT_EQ(c.frameTime, 0.0f);
    EXPECT_EQ(c.timeMs, 0u);
    EXPECT_EQ(c.physicsRate, 60.0f);
    EXPECT_FALSE(c.collision);
    EXPECT_FALSE(c.gameMode);
    EXPECT_TRUE(c.spareModeFlag);
    EXPECT_TRUE(c.showGui);
    EXPECT_FALSE(c.stickySettings);
    EXPECT_FALSE(c.debugOutput);
    EXPECT_EQ(c.mouseSpeed, 9); // the control fields are left alone
}

// The fields a load is expected to leave. The initial values repeat those of setDefaults, so a
// case names only what its text changes; a default changed there has to be changed here too.
// "<default>" stands for the dataPath from before the load, which depends on the scratch folder
// and can't be written as a constant.
struct Settings {
    int width = 1024, height = 768;
    bool fullscreen = true, vsync = true, compressed = false, sticky = false, debug = false;
    std::string dataPath = "<default>", enginePath = "";
    // The text of a *datapath value with no start quote, kept as written: backslashes stay and no
    // '/' is added, while dataPath itself becomes empty. A quoted *datapath later in the text
    // empties this again.
    std::string unquotedDataPath = "";
    // The same for a value that has a start quote but no end quote; it stops at the end of its
    // line, so the keys on the next line are still read.
    std::string unterminatedDataPath = "";
};

struct LoadCase {
    const char* name;
    std::string text;
    Settings expected;
    std::vector<std::string> warnings; // every line logged by the load
};

// Gives the default Settings with f's changes applied. It takes a plain function pointer, so the
// lambdas passed in can't capture anything.
Settings with(void (*f)(Settings&)) {
    Settings s;
    f(s);
    return s;
}

// Each text is loaded into a fresh Config, and all fields are compared, so a key that changes a
// field it shouldn't fails too. Numbers that aren't numbers read as 0, and a flag is on for a
// value other than 0 (-1 and 7 both set it). A value is taken whatever it looks like: in
// "*screen_width *vsync 0" the width takes "*vsync" and becomes 0, and vsync stays on.
TEST(Config, LoadTable) {
    const LoadCase cases[] = {
        {"size",
         "*screen_width 800\n*screen_height 600\n",
         with([](Settings& s) { s.width = 800, s.height = 600; }),
         {SYMBOL_PAST}},
        {"flags off",
         "*fullscreen 0 *vsync 0",
         with([](Settings& s) { s.fullscreen = s.vsync = false; }),
         {SYMBOL_PAST}},
        {"flag words parse as 0",
         "*fullscreen yes\t*vsync 2",
         with([](Settings& s) { s.fullscreen = false; }),
         {SYMBOL_PAST}},
        {"flags on",
         "*compressedTextures 1\r\n*stickySettings -1\r\n*debugOutput 7\r\n",
         with([](Settings& s) { s.compressed = s.sticky = s.debug = true; }),
         {SYMBOL_PAST}},
        {"paths",
         "*datapath \"C:\\My Games\\uw1\" *enginepath \"engine dir\"",
         with([](Settings& s) { s.dataPath = "C:/My Games/uw1/", s.enginePath = "engine dir/"; }),
         {SYMBOL_PAST}},
        {"empty quoted path stays empty",
         "*datapath \"\"",
         with([](Settings& s) { s.dataPath = ""; }),
         {SYMBOL_PAST}},
        {"unquoted path",
         "*datapath C:\\x *screen_width 640",
         with([](Settings& s) { s.dataPath = "", s.width = 640, s.unquotedDataPath = "C:\\x"; }),
         {START_QUOTE, SYMBOL_PAST}},
        {"unquoted path with spaces, to the end of its line",
         "*datapath   C:\\My Games\\uw1 \t\r\n*screen_width 640",
         with([](Settings& s) { s.dataPath = "", s.width = 640, s.unquotedDataPath = "C:\\My Games\\uw1"; }),
         {START_QUOTE, SYMBOL_PAST}},
        {"unquoted path with spaces, up to the next key",
         "*datapath /home/my games/uw1 *vsync 0",
         with([](Settings& s) {
             // The value runs over the space in "my games" and ends before " *vsync", without the
             // space between; *vsync is then read as a key of its own.
             s.dataPath = "", s.vsync = false, s.unquotedDataPath = "/home/my games/uw1";
         }),
         {START_QUOTE, SYMBOL_PAST}},
        {"unquoted path, then a quoted one",
         "*datapath some/where\n*datapath \"there\"",
         with([](Settings& s) { s.dataPath = "there/"; }),
         {START_QUOTE, SYMBOL_PAST}},
        {"path without its end quote",
         "*datapath \"/my games/uw1\r\n*screen_width 640",
         with([](Settings& s) { s.dataPath = "", s.width = 640, s.unterminatedDataPath = "/my games/uw1"; }),
         {"WARNING: InStream::getStringSymbol - Expected end quote. returning empty string", SYMBOL_PAST}},
        {"unknown key skips as symbols",
         "*unknown 5 *screen_height 5",
         with([](Settings& s) { s.height = 5; }),
         {SYMBOL_PAST}},
        {"keys are case-sensitive", "*Screen_Width 800 *FULLSCREEN 0", Settings(), {SYMBOL_PAST}},
        {"comments are plain symbols",
         "screen width: *screen_width 320 // note",
         with([](Settings& s) { s.width = 320; }),
         {SYMBOL_PAST}},
        {"key at the very end",
         "*screen_width",
         with([](Settings& s) { s.width = 0; }),
         {SYMBOL_PAST, SYMBOL_PAST}},
        {"path key at the very end",
         "*enginepath   ",
         Settings(),
         {"WARNING: InStream::getStringSymbol - reading past buffer. returning empty string", SYMBOL_PAST}},
        {"last value wins",
         "*screen_width 1 *screen_width 2",
         with([](Settings& s) { s.width = 2; }),
         {SYMBOL_PAST}},
        {"value that is a key",
         "*screen_width *vsync 0",
         with([](Settings& s) { s.width = 0; }),
         {SYMBOL_PAST}},
    };
    for (const LoadCase& c : cases) {
        // Made anew for each case, so that lines() holds the warnings of this one load and no
        // others.
        coretest::CapturedLog log;
        testsupport::TempDir dir;
        // Owned by globalConfig, not by the test: the next makeConfig deletes it, so it must not
        // be deleted here nor used after that call.
        Config* cfg = coretest::makeConfig(dir.path() + "/");
        // Taken before the load, which may overwrite dataPath.
        const std::string defaultData = cfg->dataPath;
        testsupport::writeFile(dir.file("config.cfg"), c.text);
        cfg->load(cfg->basePath + "config.cfg");
        const Settings& e = c.expected;
        EXPECT_EQ(cfg->screenWidth, e.width) << c.name;
        EXPECT_EQ(cfg->screenHeight, e.height) << c.name;
        EXPECT_EQ(cfg->fullscreen, e.fullscreen) << c.name;
        EXPECT_EQ(cfg->vsync, e.vsync) << c.name;
        EXPECT_EQ(cfg->compressedTextures, e.compressed) << c.name;
        EXPECT_EQ(cfg->stickySettings, e.sticky) << c.name;
        EXPECT_EQ(cfg->debugOutput, e.debug) << c.name;
        EXPECT_EQ(cfg->dataPath, e.dataPath == "<default>" ? defaultData : e.dataPath) << c.name;
        EXPECT_EQ(cfg->enginePath, e.enginePath) << c.name;
        EXPECT_EQ(cfg->unquotedDataPath, e.unquotedDataPath) << c.name;
        EXPECT_EQ(cfg->unterminatedDataPath, e.unterminatedDataPath) << c.name;
        // Compares the whole list in order, so an extra, missing or repeated warning fails the
        // case.
        EXPECT_EQ(log.lines(), c.warnings) << c.name;
        EXPECT_TRUE(cfg->running) << c.name;
    }
}

// A relative data folder is the current folder's when it is there, else the
// one beside the program (where config.cfg is), else left as written.
TEST(Config, RelativeDataPathMissingFromTheCurrentFolderIsTakenFromTheProgramsFolder) {
    // dir plays the program's folder, through basePath, and elsewhere the current one. Only "both"
    // exists in each of them.
    testsupport::TempDir dir, elsewhere;
    std::filesystem::create_directories(dir.file("beside only"));
    std::filesystem::create_directories(dir.file("both"));
    std::filesystem::create_directories(elsewhere.file("both"));
    // The current directory is shared by the whole process, so it is kept here and put back at the
    // end.
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(elsewhere.path());
    // "beside only" becomes a full path in the program's folder, while "both" stays relative
    // because the current folder has it. An empty value stays empty instead of turning into "/" or
    // the program's folder.
    struct Case {
        const char* value;
        std::string expected;
    } cases[] = {
        {"beside only", dir.file("beside only") + "/"}, {"both", "both/"}, {"nowhere", "nowhere/"}, {"", ""}};
    for (const Case& c : cases) {
        Config* cfg = coretest::makeConfig(dir.path() + "/");
        testsupport::writeFile(dir.file("config.cfg"), std::string("*datapath \"") + c.value + "\"");
        cfg->load(cfg->basePath + "config.cfg");
        EXPECT_EQ(cfg->dataPath, c.expected) << c.value;
    }
    // Reached even when a check above fails, because EXPECT goes on where ASSERT would return and
    // leave the later tests in this folder.
    std::filesystem::current_path(before);
}

// With no config.cfg beside the program, load builds the file database from the data folder and
// basePath's "data/", then reads the config.cfg found in it. A missing "data/" only logs a
// warning.
TEST(Config, MissingConfigBuildsTheDatabaseAndReadsOneFoundThere) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    Config* cfg = coretest::makeConfig(dir.path() + "/");
    // One folder below the data folder and spelled with a capital, so the file is found only if
    // the search goes into subfolders and the look-up ignores case.
    std::filesystem::create_directories(dir.file("uw1module/settings"));
    testsupport::writeFile(dir.file("uw1module/settings/Config.cfg"),
                           "*screen_width 640 *datapath \"elsewhere\"");
    cfg->load(cfg->basePath + "config.cfg");
    EXPECT_EQ(cfg->screenWidth, 640);
    EXPECT_EQ(cfg->dataPath, "elsewhere/"); // read, but too late for the database
    EXPECT_EQ(FileDatabase::instance()->getFullName("config.cfg"), dir.file("uw1module/settings/Config.cfg"));
    const std::vector<std::string> expected = {
        "Initializing file database",
        "getting files from path: '" + dir.file("uw1module") + "'",
        "getting files from path: '" + dir.file("data/") + "'",
        "WARNING: Failed to find directory '" + dir.file("data/") + "'",
        SYMBOL_PAST,
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(Config, MissingOrEmptyConfigChangesNothing) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    Config* cfg = coretest::makeConfig(dir.path() + "/");
    // Not the default of 1024, so a load that reset the fields would show as well as one that read
    // something.
    cfg->screenWidth = 333;
    cfg->load(dir.file("nothing.cfg"));
    testsupport::writeFile(dir.file("empty.cfg"), "");
    cfg->load(dir.file("empty.cfg"));
    EXPECT_EQ(cfg->screenWidth, 333);
    // Only the last line is compared, since the load of the missing file before it may log lines
    // of its own.
    EXPECT_EQ(log.lines().back(), "ERROR: File '" + dir.file("empty.cfg") + "' seems to have length 0");
}

// Takes ints so that values such as 0x80 need no cast at the call; each one gives a single char,
// so a wider number has to be split into its bytes by the caller.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s += (char)b;
    return s;
}

// The game's clock at 60 frames a second, on a machine up for a few minutes
// or for two weeks, in a game just started or 18 hours old: every frame
// time is the frame's own, and the float clock moves on by the frame. The
// clocks are frozen, so a frame lasts what the test advances and nothing of
// the machine's own time comes between.
TEST(Config, GameClockKeepsItsPrecisionHoweverLongTheMachineAndTheGameRun) {
    zoltFreezeClock();
    const int64_t HOUR = 3600LL * 1000000000LL;
    const int64_t FRAME = 16666667; // nanoseconds
    struct Case {
        int64_t up, game;
    } cases[] = {{0, 0}, {14 * 24 * HOUR, 0}, {0, 18 * HOUR}, {14 * 24 * HOUR, 18 * HOUR}};
    for (const Case& c : cases) {
        // The clock isn't set back between cases, so up adds to what the earlier ones advanced:
        // the third case, with 0, still runs on a clock moved two weeks on.
        zoltAdvanceClock(c.up);
        // Has to come between the two advances: the game's time counts from here, so up must not
        // appear in config.time while the 18 hours of game must, as 64800 seconds.
        Config config; // the program starts
        zoltAdvanceClock(c.game);
        config.startClock();
        EXPECT_NEAR(config.time, c.game / 1e9, 0.004) << c.up << " " << c.game;
        for (int frame = 0; frame < 60; ++frame) {
            const float before = config.time;
            zoltAdvanceClock(FRAME);
            config.tickClock();
            // Much tighter than the steps of the float clock, so at 18 hours frameTime can't pass
            // as the difference of two values of config.time: steps of 1/256 s would give about
            // 0.0156 or 0.0195 for a frame of 0.0167.
            EXPECT_NEAR(config.frameTime, FRAME / 1e9, 1e-6) << c.up << " " << c.game << " " << frame;
            // A float of 18 hours of seconds holds steps of 1/256 s.
            EXPECT_NEAR(config.time - before, FRAME / 1e9, 0.004) << c.up << " " << c.game << " " << frame;
        }
        EXPECT_NEAR(config.time, c.game / 1e9 + 60 * FRAME / 1e9, 0.004) << c.up << " " << c.game;
    }
}

TEST(Config, StickySettingsBytes) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    Config* cfg = coretest::makeConfig(dir.path() + "/");
    cfg->saveStickySettings();
    EXPECT_EQ(testsupport::readFile(dir.file("stickySettings")),
              bytes({1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0}));

    cfg->frameFence = false;
    // Four different bytes, so the file shows their order: the lowest comes first, 4, 3, 2, 1.
    cfg->frameFenceMode = 0x01020304;
    cfg->compressedTextures = true;
    cfg->hardwareCursor = false;
    cfg->invertMouse = true;
    cfg->spareControlFlag = true;
    cfg->cursorMode = true;
    cfg->stickySettings = false; // written whatever it says
    cfg->saveStickySettings();
    EXPECT_EQ(testsupport::readFile(dir.file("stickySettings")),
              bytes({1, 0, 0, 0, 0, 4, 3, 2, 1, 1, 0, 1, 1, 1}));
    EXPECT_TRUE(log.lines().empty());
}

TEST(Config, StickySettingsRewrittenThreeTimesKeepTheLast) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    Config* cfg = coretest::makeConfig(dir.path() + "/");
    // Each save replaces the file the save before left there.
    for (int mode : {7, 8, 9}) {
        cfg->frameFenceMode = mode;
        cfg->saveStickySettings();
        // The mode fills only the lowest of its four bytes, which holds for values up to 255. The
        // exact length also shows that a save replaces the file and doesn't append to it.
        EXPECT_EQ(testsupport::readFile(dir.file("stickySettings")),
                  bytes({1, 0, 0, 0, 1, mode, 0, 0, 0, 0, 1, 0, 0, 0}))
            << "after the save with mode " << mode;
    }
    EXPECT_TRUE(log.lines().empty());
    // No temporary file of this name may stay beside the saved one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("stickySettings.tmp")));
}

TEST(Config, StickySettingsThatCannotBeCreatedWarn) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    // The folder "missing" is never created, and saving doesn't create it either: the failed open
    // is logged first, then the warning that the settings weren't saved.
    Config* cfg = coretest::makeConfig(dir.file("missing") + "/");
    cfg->saveStickySettings();
    const std::vector<std::string> expected = {
        "ERROR: Failed to open file '" + dir.file("missing/stickySettings") + "' for writing",
        "WARNING: Failed to save sticky settings.",
    };
    EXPECT_EQ(log.lines(), expected);
}

} // namespace
