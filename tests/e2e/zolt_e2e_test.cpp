// The real program, run headless in a folder of its own and driven by an
// automation script, as a person trying it would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../shell/LogLines.h"
#include "OrderedLines.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// An empty material and level list: a data folder start-up can use.
void writeEmptyLists(const std::string& folder) {
    fs::create_directories(folder);
    ASSERT_TRUE(testsupport::writeFile(folder + "/materials.dat", std::string(4, '\0')));
    ASSERT_TRUE(testsupport::writeFile(folder + "/levels.dat", std::string(4, '\0')));
}

// No demo module beside the program: start-up and its failures need only
// the two lists in the data folder.
class Program : public testsupport::ProgramRun {
  public:
    explicit Program(bool withLists = true) : ProgramRun(false) {
        if (withLists)
            writeEmptyLists(file("uw1module"));
    }
    int run(const std::string& script) { return ProgramRun::run(script, std::chrono::seconds(90)); }
};

using testsupport::inOrder;

TEST(Program, ScriptClosesItAndItShutsDownCleanly) {
    Program p;
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*vsync 0\n");
    const int code = p.run("3 capture third.png\n5 close\n");
    ASSERT_EQ(code, 0) << p.err();

    const std::vector<std::string> lines = p.log();
    // Start-up order: the settings read (whose reader ends at the empty
    // symbol past the end), the graphics driver made, which sizes the outer
    // window to the screen size (the client area is smaller by the frame,
    // so the size test does not let the engine run), its effect manager
    // installed, the mouse modes configured, then the view mode pushed.
    EXPECT_TRUE(inOrder(
        lines, {"WARNING: InStream::getSymbol - reading past buffer. returning empty string",
                "not running again - expecting window of size (320,240)", "NOT using compressed textures",
                "Creating hardware vertex processing device", "Installed effectmanager 'DX9 Fixed-Function'",
                "ViewMouseMode::calculateMouseMovementConfiguration()",
                "MouseControl::pushMode - pushing VIEW", "empty stack, activating new mode"}));
    // The texture cache is checked only when the settings ask for it.
    for (const std::string& l : lines)
        EXPECT_NE(l.rfind("Checking compressed textures took ", 0), 0u) << l;
    EXPECT_EQ(testsupport::readFile(p.file("stickySettings")).size(), 14u);
    EXPECT_EQ(p.err().find("[MessageBox]"), std::string::npos) << p.err();
    EXPECT_NE(p.err().find("[automation] frame 5: line 2"), std::string::npos) << p.err();
    const std::string png = testsupport::readFile(p.file("third.png"));
    ASSERT_GE(png.size(), 8u) << p.err();
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(Program, TextureCacheIsCheckedAfterTheMouseModesWhenAskedFor) {
    Program p;
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*compressedTextures 1\n");
    const int code = p.run("2 close\n");
    ASSERT_EQ(code, 0) << p.err();
    const std::vector<std::string> lines = p.log();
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

// Started twice from a folder of the player's, not the program's: the first
// start compresses the module's image into the program's data folder, where
// the second finds it fresh; the player's folder gets only the log.
TEST(Program, TextureCacheIsReusedWhenStartedFromAnotherFolder) {
    Program p;
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*compressedTextures 1\n");
    p.copyIn(testsupport::binaryDir() + "/bin/uw1module/water_1.tga", "uw1module/water_1.tga");
    testsupport::TempDir elsewhere;
    p.startIn(elsewhere.path());
    const std::string cache = p.file("data/compressedTextures/water_1.dds");
    const std::string registered = "lookup name: water_1.dds  -  full name: " + cache;
    auto log = [&elsewhere] {
        return logLinesAfterFirst(testsupport::readFile(elsewhere.file("zolt_log.txt")));
    };

    ASSERT_EQ(p.run("2 close\n"), 0) << p.err();
    std::vector<std::string> lines = log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), registered), 1) << "compressed and registered";
    ASSERT_EQ(testsupport::readFile(cache).substr(0, 4), "DDS ");
    const fs::file_time_type written = fs::last_write_time(cache);

    ASSERT_EQ(p.run("2 close\n"), 0) << p.err();
    lines = log();
    ASSERT_TRUE(inOrder(lines, {"Using compressed textures"})) << "the second start's log";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), registered), 0) << "found at the scan, not compressed";
    EXPECT_EQ(fs::last_write_time(cache), written) << "not written again";
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(elsewhere.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"zolt_log.txt"});
}

TEST(Program, FailedGraphicsDriverShowsTheBoxAndExitsWithOne) {
    Program p;
    // No adapter mode has this size: the device cannot be made.
    p.write("config.cfg", "*fullscreen 1\n*screen_width 1001\n*screen_height 701\n");
    const int code = p.run("100 close\n");
    EXPECT_EQ(code, 1) << p.err();
    // Debug builds add the layer's report of objects alive at exit after it.
    EXPECT_EQ(p.err().substr(0, p.err().find('\n') + 1),
              "[MessageBox] ERROR: Failed to initialize the graphics driver. Try chosing another screen "
              "resolution.\n");
    const std::vector<std::string> lines = p.log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "ERROR: Cannot initialize the graphics driver. Try chosing another screen resolution.");
    EXPECT_FALSE(fs::exists(p.file("stickySettings")));
}

TEST(Program, BadScriptStopsItBeforeItStarts) {
    Program p;
    const int code = p.run("1 jump\n");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(p.err(), "[automation] line 1: unknown command 'jump': 1 jump\n");
    EXPECT_FALSE(fs::exists(p.file("zolt_log.txt")));
}

// A data folder without the material or the level list gives a game with
// nothing in it: start-up ends, saying what to mend, with exit code 3.
TEST(Program, UnusableDataFolderEndsStartUpNamingTheSettingAndTheFolder) {
    struct Case {
        const char* name;
        std::string config; // after the window settings
        const char* lists;  // the folder (under the program's) holding the lists, or ""
        bool levelList;     // whether the level list is among them
        std::string message;
    };
    const std::string window = "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*vsync 0\n";
    const Case cases[] = {
        {"no data folder", "", "", false,
         "Cannot use the data folder '<dir>/uw1module' (\"*datapath\" in <dir>/config.cfg): no "
         "materials.dat and no levels.dat found"},
        {"unquoted path", "*datapath <dir>/module\n", "module", true,
         "Cannot use the data folder: the value of \"*datapath\" in <dir>/config.cfg must stand in double "
         "quotes, as "
         "in: *datapath \"<dir>/module\""},
        {"unquoted path with a space", "*datapath <dir>/my module\n", "my module", true,
         "Cannot use the data folder: the value of \"*datapath\" in <dir>/config.cfg must stand in double "
         "quotes, as in: *datapath \"<dir>/my module\""},
        {"path without its end quote", "*datapath \"<dir>/module\n", "module", true,
         "Cannot use the data folder: the value of \"*datapath\" in <dir>/config.cfg has no closing double "
         "quote; write it as in: *datapath \"<dir>/module\""},
        {"no level list", "*datapath \"<dir>/module\"\n", "module", false,
         "Cannot use the data folder '<dir>/module/' (\"*datapath\" in <dir>/config.cfg): no levels.dat "
         "found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p(false);
        const std::string dir = p.file("");
        auto fill = [&dir](std::string text) {
            for (size_t at = text.find("<dir>/"); at != std::string::npos; at = text.find("<dir>/"))
                text.replace(at, 6, dir);
            return text;
        };
        p.write("config.cfg", window + fill(c.config));
        if (*c.lists) {
            writeEmptyLists(p.file(c.lists));
            if (!c.levelList)
                fs::remove(p.file(std::string(c.lists) + "/levels.dat"));
        }
        const int code = p.run("100 close\n");
        EXPECT_EQ(code, 3) << p.err();
        const std::string message = fill(c.message);
        // The line, then the box (the platform notes each box on stderr).
        EXPECT_EQ(p.err().substr(0, p.err().find("[MessageBox]")), "ERROR: " + message + "\n") << p.err();
        EXPECT_NE(p.err().find("[MessageBox] ERROR: " + message + "\n"), std::string::npos) << p.err();
        const std::vector<std::string> lines = p.log();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ERROR: " + message);
        for (const std::string& l : lines)
            EXPECT_NE(l, "*** Initializing application: ***") << "the game did not start";
        EXPECT_FALSE(fs::exists(p.file("stickySettings")));
    }
}

// The same copy of the game, with a data folder beside it named relatively,
// starts from its own folder and from any other.
TEST(Program, RelativeDataPathStartsFromAnyFolder) {
    Program p(false);
    writeEmptyLists(p.file("module"));
    p.write("config.cfg",
            "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*vsync 0\n*datapath \"module\"\n");
    EXPECT_EQ(p.run("3 close\n"), 0) << p.err();
    testsupport::TempDir elsewhere;
    p.startIn(elsewhere.path());
    EXPECT_EQ(p.run("3 close\n"), 0) << p.err();
    EXPECT_EQ(p.err().find("[MessageBox]"), std::string::npos) << p.err();
}

TEST(Program, QuotedDataPathToAUsableFolderStarts) {
    Program p(false);
    writeEmptyLists(p.file("module"));
    p.write("config.cfg", "*fullscreen 0\n*screen_width 320\n*screen_height 240\n*vsync 0\n*datapath \"" +
                              p.file("module") + "\"\n");
    const int code = p.run("3 close\n");
    EXPECT_EQ(code, 0) << p.err();
    EXPECT_EQ(p.err().find("[MessageBox]"), std::string::npos) << p.err();
    EXPECT_EQ(testsupport::readFile(p.file("stickySettings")).size(), 14u);
}

} // namespace
