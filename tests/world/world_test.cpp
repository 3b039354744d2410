// The world: loading the demo module and small fixtures (materials with
// animation frames, the level list, item qualities), corrupt list files,
// level switching and teleports.
#include <sys/stat.h>

#include <memory>

#include "WorldObjects.h"
#include "WorldTeardown.h"
#include "WorldTestSupport.h"
#include "core/FileDatabase.h"
#include "graphics/TextureHandle.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/objects/ObjectRecords.h"
#include "world/Map.h"
#include "world/World.h"

#include "world/Player.h"

namespace {

using worldtest::Bytes;
using worldtest::LevelBuilder;
using worldtest::RecordingObject;

// Gives each test an empty module directory of its own and a captured log. The World is one shared
// instance, so a test that changes a budget on it has to put the default back.
class WorldFixture : public ::testing::Test {
  protected:
    // The base path ends in a slash because file and directory names are appended to it directly.
    // Both directories exist before the configuration is made from that path.
    void SetUp() override {
        base = root.path() + "/";
        mkdir((base + "uw1module").c_str(), 0755);
        mkdir((base + "data").c_str(), 0755);
        config = coretest::makeConfig(base);
    }
    // What was logged after the file database had been built.
    std::vector<std::string> linesAfterDatabase() {
        std::vector<std::string> all = log.lines();
        size_t from = 0;
        // The loop runs on past the first match, so the result starts after the last database
        // line. With no such line, from stays 0 and the whole log is returned.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind("getting files from path: ", 0) == 0 || all[i] == "Initializing file database" ||
                all[i].rfind("WARNING: Failed to find directory '", 0) == 0)
                from = i + 1;
        return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
    }
    // A failed ASSERT here returns from this helper alone; the calling test runs on with the
    // failure recorded.
    void add(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(base + "uw1module/" + name, bytes));
    }
    // Warnings add up over a test's loads. A test that loads more than once has to note the count
    // before a load and look at what comes after it. The cast is there because linesAfterDatabase
    // is not const.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const std::string& l : const_cast<WorldFixture*>(this)->linesAfterDatabase())
            if (l.rfind("WARNING", 0) == 0)
                out.push_back(l);
        return out;
    }
    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
    Config* config = nullptr;
};

TEST_F(WorldFixture, DemoModuleLoadsEveryMaterialLevelAndWord) {
    // Turns the configuration from the temporary directory to the demo module beside the test
    // binary. This has to come before load, which reads the files.
    config->basePath = testsupport::binaryDir() + "/bin/";
    config->dataPath = testsupport::binaryDir() + "/bin/uw1module";
    World* world = World::instance();
    world->load();

    ASSERT_EQ(world->materials.count, 14);
    // A sample of the 14 materials: still ones with a single frame, the two animated ones, and the
    // last index, 13.
    struct Expected {
        int index;
        const char* description;
        int flags;
        int frames;
    } expected[] = {{0, "a rough stone wall", 0, 1}, {1, "a wall of red bricks", 0, 1},
                    {5, "a cobbled floor", 0, 1},    {11, "dark, cold water", 16, 4},
                    {12, "glowing lava", 32, 3},     {13, "a window", 9, 1}};
    for (const Expected& e : expected) {
        AnimatedTexture* m = world->getMaterial(e.index);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->description, e.description);
        EXPECT_EQ(m->flags, e.flags);
        EXPECT_EQ(m->frames.count, e.frames) << e.description;
        EXPECT_EQ(m->framePeriod, 0.25f);
    }
    // Frame 0 has the name given in the material list; frame n after it has the suffix _n, so the
    // fourth water frame is water_3.tga.
    EXPECT_EQ(world->getMaterial(11)->frames[0]->name, "water.tga");
    EXPECT_EQ(world->getMaterial(11)->frames[3]->name, "water_3.tga");
    EXPECT_EQ(world->getMaterial(12)->frames[1]->name, "lava_1.tga");
    // Index 14 is the first past the end. Both it and a negative index give null rather than
    // reading outside the list.
    EXPECT_EQ(world->getMaterial(14), nullptr);
    EXPECT_EQ(world->getMaterial(-1), nullptr);

    ASSERT_EQ(world->levelFiles.count, 2);
    EXPECT_EQ(world->levelFiles[0], "demo_level1.lev");
    ASSERT_EQ(world->maps.count, 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(world->maps[i], nullptr);
        EXPECT_GT(world->maps[i]->width, 0);
        EXPECT_GT(world->maps[i]->getTile(1, 1)->pieces.count, 0);
    }
    // Loading builds the levels but makes none of them current: the index stays -1 and the map
    // null until setLevel is called.
    EXPECT_EQ(world->currentLevel, -1);
    EXPECT_EQ(world->currentMap, nullptr);
    ASSERT_EQ(world->qualityWords.count, 96);
    EXPECT_EQ(world->qualityName(1, 0), "broken");

    const std::vector<std::string> lines = linesAfterDatabase();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Loading 14 materials");
    EXPECT_EQ(lines[1], "Loading names of 2 levels");
    // rfind with position 0 tests for a prefix; the measured time that follows differs from run to
    // run.
    EXPECT_EQ(lines.back().rfind("Time for initialization of all maps: ", 0), 0u);
    // Only the object classes are missing: each level stops at its first object.
    for (size_t i = 2; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("ERROR: Could not create object of type '", 0), 0u) << lines[i];
    EXPECT_TRUE(warnings().empty());
}

// Further frames are looked for by number, _1, _2 and so on, and the first missing number ends the
// search. Water has _1 and _3 but no _2, so it gets two frames and water_3.tga is not used. Rock
// has _1 and _2 and gets three.
TEST_F(WorldFixture, FramesFollowFrameZeroUntilTheFirstGap) {
    Bytes m;
    m.i32v(2).str("water.tga").str("water").i32v(16).str("rock.bmp").str("rock").i32v(0);
    add("materials.dat", m.data);
    add("water.tga", "");
    add("water_1.tga", "");
    add("water_3.tga", "");
    add("rock_1.tga", "");
    add("rock_2.tga", "");
    // The clock is set before loading because a material takes its start time from it; the times
    // below are measured from 10.
    config->time = 10.0f;
    ASSERT_TRUE(World::instance()->loadMaterials());
    AnimatedTexture* water = World::instance()->getMaterial(0);
    ASSERT_EQ(water->frames.count, 2);
    EXPECT_EQ(water->frames[1]->name, "water_1.tga");
    EXPECT_EQ(water->startTime, 10.0f);
    // (11.3 - 10) / 0.25 = 5.2, so k is 5, and 5 modulo 2 frames picks frame 1.
    config->time = 11.3f; // k = 5
    EXPECT_EQ(water->currentFrame(), water->frames[1]);
    config->time = 11.0f; // k = 4
    EXPECT_EQ(water->currentFrame(), water->frames[0]);
    // Here k would be -4; a clock behind the start must still give a valid frame index.
    config->time = 9.0f; // before the start
    EXPECT_EQ(water->currentFrame(), water->frames[0]);
    // Further frames are always .tga, whatever frame 0 is.
    EXPECT_EQ(World::instance()->getMaterial(1)->frames.count, 3);

    AnimatedTexture single;
    single.setFps(4);
    single.addFrame(new TextureHandle("one.tga", false));
    config->time = 1234.5f;
    EXPECT_EQ(single.currentFrame(), single.frames[0]);
    // With no frames there is nothing to take a modulo by, so the answer is null.
    AnimatedTexture none;
    EXPECT_EQ(none.currentFrame(), nullptr);
    // setFps is not called on this one, so it has two frames but no rate to choose between them;
    // it stays on the first.
    AnimatedTexture unpaced;
    unpaced.addFrame(new TextureHandle("a.tga", false));
    unpaced.addFrame(new TextureHandle("b.tga", false));
    EXPECT_EQ(unpaced.currentFrame(), unpaced.frames[0]) << "no rate, no division by zero";
}

TEST_F(WorldFixture, QualityWords) {
    Bytes q;
    // 96 words are 16 classes of six. Each word carries its own index, so a wrong lookup shows
    // which entry was taken.
    for (int i = 0; i < 96; ++i)
        q.str("w" + std::to_string(i));
    add("itemqualities.dat", q.data);
    World* world = World::instance();
    world->loadItemQualities();
    ASSERT_EQ(world->qualityWords.count, 96);
    // The index is class * 6, plus 0 for a quality of zero or less and 1 + quality / 16 above
    // that. Quality 63 in class 2 gives 12 + 1 + 3 = 15 + 1, so w16. Quality 79 in class 15 gives
    // 90 + 5 = 95, the last word; quality 80 would need entry 96 and gives an empty string.
    struct Case {
        int quality, qualityClass;
        const char* word;
    } cases[] = {{0, 2, "w12"},  {1, 2, "w13"},   {15, 2, "w13"}, {16, 2, "w14"}, {63, 2, "w16"},
                 {-4, 2, "w12"}, {79, 15, "w95"}, {80, 15, ""},   {0, 16, ""},    {32767, 255, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(world->qualityName(c.quality, c.qualityClass), c.word)
            << c.quality << ", " << c.qualityClass;
}

TEST_F(WorldFixture, MissingListFilesWarnAndLoadingGoesOn) {
    World* world = World::instance();
    world->load();
    // The whole list is compared, so this also holds that the absent file of quality words is
    // passed over without a warning.
    EXPECT_EQ(warnings(), (std::vector<std::string>{"WARNING: Could not load material list.",
                                                    "WARNING: Could not load level list"}));
    EXPECT_EQ(world->materials.count, 0);
    EXPECT_EQ(world->qualityWords.count, 0);
    EXPECT_EQ(world->qualityName(0, 0), "");
    // With no levels even index 0 is out of range: the request is logged and the current level
    // stays -1.
    world->setLevel(0);
    EXPECT_EQ(log.count("WARNING: request for illegal map nr: 0"), 1u);
    EXPECT_EQ(world->currentLevel, -1);
}

TEST_F(WorldFixture, CorruptCountsStopAtTheEndOfTheData) {
    Bytes m;
    // The count claims 2147483647 entries but one follows. The loader must stop where the data
    // ends and keep the entry it has read in full.
    m.i32v(0x7FFFFFFF).str("a.tga").str("first").i32v(0);
    add("materials.dat", m.data);
    Bytes l;
    l.i32v(0x7FFFFFFF).str("one.lev");
    add("levels.dat", l.data);
    add("one.lev", LevelBuilder(2, 2).bytes());
    World* world = World::instance();
    world->load();
    EXPECT_EQ(world->materials.count, 1);
    EXPECT_EQ(world->levelFiles.count, 1);
    ASSERT_EQ(world->maps.count, 1);
    EXPECT_NE(world->maps[0], nullptr);
    // Each warning gives the entries read and the count the file claimed. The levels that were
    // named still load after it.
    EXPECT_EQ(warnings(),
              (std::vector<std::string>{"WARNING: materials.dat ends after 1 of 2147483647 materials",
                                        "WARNING: levels.dat ends after 1 of 2147483647 level names"}));
}

TEST_F(WorldFixture, LevelFilesPastTheBoundAreNotLoaded) {
    // One large file named ten times: eight of them fill the bound exactly,
    // the ninth passes it. A level is a 1 x 1 map followed by filler its
    // reader never reaches.
    const u64 fileBytes = World::MAX_LEVEL_FILE_BYTES / 8;
    std::string big = LevelBuilder(1, 1).bytes();
    big.resize(fileBytes, '\x5A');
    add("big.lev", big);
    add("small.lev", LevelBuilder(2, 2).bytes());
    Bytes l;
    l.i32v(11).str("small.lev");
    for (int i = 0; i < 10; ++i)
        l.str("big.lev");
    add("levels.dat", l.data);
    World* world = World::instance();
    ASSERT_TRUE(world->loadLevels());
    // The names are kept even for levels that are not loaded, and maps has a null entry for each
    // of those, so an index means the same level in both lists.
    ASSERT_EQ(world->levelFiles.count, 11);
    ASSERT_EQ(world->maps.count, 11) << "one entry per level file";
    // small.lev and seven big ones stay under the bound; the eighth passes it.
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(world->maps[i], nullptr) << i;
        EXPECT_EQ(world->maps[i]->width, i == 0 ? 2 : 1) << i;
    }
    for (int i = 8; i < 11; ++i)
        EXPECT_EQ(world->maps[i], nullptr) << i;
    // Reaching the bound ends the loading, so one warning covers the whole range instead of one
    // for each level.
    EXPECT_EQ(warnings(), std::vector<std::string>{"WARNING: World::loadLevels - the level files add up to "
                                                   "more than 256 MB; levels 8 to 10 are not loaded"});
    EXPECT_EQ(world->currentMap, nullptr);
    // Index 9 lies within the list, so the switch is accepted although its entry is null; compare
    // an index past the end, which is refused.
    world->setLevel(9);
    EXPECT_EQ(world->currentLevel, 9) << "a level left out is an empty level, as a missing file";
    EXPECT_EQ(world->getTile(0, 0), nullptr);
}

// What the levels build is bounded, whatever their files weigh: a list that
// names a two-byte file many times (each copy a level of 255 x 255 sentinel
// tiles), levels of many small object records or of many door frames. Each
// level that would pass what is left of the budget is left out alone, with
// one warning that names it; the levels before it stay whole, and a small
// level after it still loads. After MOST_LEVELS_LEFT_OUT such levels the
// rest of the list is not tried. A file left out is read once, whatever
// the number of its names: what is left of the budget only shrinks.
TEST_F(WorldFixture, LevelsPastTheBuildBudgetAreNotLoaded) {
    // One top-level object holds 20000 children, so the weight lies in nested records while the
    // level itself has a single tile.
    const std::string child = objecttest::object(OBJECT_SCENERY, objecttest::Base(), {}, "");
    add("objects.lev",
        LevelBuilder(1, 1).bytes(1, objecttest::object(OBJECT_SCENERY, objecttest::Base(),
                                                       std::vector<std::string>(20000, child), "")));
    // 16 x 16 tiles with 64 decorations each make 16384 door frames.
    LevelBuilder doors(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            doors.tile(x, y).decorations.assign(64, worldtest::DecorationRecord{0, 0, 0, 3, 0, 4});
    add("doors.lev", doors.bytes());
    add("sentinels.lev", std::string("\xFF\xFF"));
    add("small.lev", LevelBuilder(2, 2).bytes());
    add("levels.dat", "");
    // The first three cases leave two or three copies over, below MOST_LEVELS_LEFT_OUT, which is
    // 16. The last leaves 29 over and so reaches the point where the rest of the list is given up.
    const struct {
        const char* level;
        int width, copies;
    } cases[] = {
        {"sentinels.lev", 255, 4}, {"objects.lev", 1, 3}, {"doors.lev", 16, 3}, {"sentinels.lev", 255, 30}};
    World* world = World::instance();
    // Writes a list with a small level at index 0, the copies at 1 to copies, and a small level
    // again at copies + 1. The checks below rely on these positions.
    auto list = [this](const char* level, int copies) {
        Bytes l;
        l.i32v(copies + 2).str("small.lev");
        for (int i = 0; i < copies; ++i)
            l.str(level);
        l.str("small.lev");
        add("levels.dat", l.data);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " x " + std::to_string(c.copies));
        // What the small level and one copy build, and the list's entries.
        testsupport::unloadWorld();
        // The case before this one lowered the budget; measuring needs the full one, or the single
        // copy might not load.
        world->levelBuildBudget = World::MAX_LEVEL_BUILD_BYTES;
        list(c.level, 1);
        ASSERT_TRUE(world->loadLevels());
        ASSERT_NE(world->maps[1], nullptr);
        const u64 small = world->maps[0]->meter().charged;
        const u64 copy = world->maps[1]->meter().charged;
        // This was measured on a list of three entries. Multiplied by copies + 2 below, it leaves
        // ample room for the longer list's own entries.
        const u64 entries = world->moduleBytes;
        // Room for the small levels and one and a half copies: one copy
        // loads, the next does not, and the small level after them does.
        testsupport::unloadWorld();
        // Once the first small level and one copy are built, about one small level and half a copy
        // are left: too little for a second copy, enough for the small level at the end.
        world->levelBuildBudget = entries * (c.copies + 2) + 2 * small + copy + copy / 2;
        list(c.level, c.copies);
        // The log and the read counter run on through all the cases, so both are noted here and
        // compared as differences.
        const size_t warned = warnings().size();
        const u64 readBefore = world->levelFileReads;

        ASSERT_TRUE(world->loadLevels());
        ASSERT_EQ(world->maps.count, c.copies + 2);
        ASSERT_NE(world->maps[0], nullptr);
        EXPECT_EQ(world->maps[0]->width, 2);
        ASSERT_NE(world->maps[1], nullptr);
        EXPECT_EQ(world->maps[1]->width, c.width);
        std::vector<std::string> expected;
        // One copy loads, so copies - 1 do not fit, but at most 16 of them are tried. With 30
        // copies that is min(29, 16) = 16, at indices 2 to 17, each with a warning of its own.
        const int tried = std::min(c.copies - 1, World::MOST_LEVELS_LEFT_OUT);
        for (int i = 2; i <= c.copies; ++i)
            EXPECT_EQ(world->maps[i], nullptr) << i;
        for (int i = 2; i <= 1 + tried; ++i)
            expected.push_back("WARNING: World::loadLevels - level " + std::to_string(i) + " (" + c.level +
                               ") would build more than the ");
        const int last = c.copies + 1;
        if (c.copies - 1 < World::MOST_LEVELS_LEFT_OUT) {
            ASSERT_NE(world->maps[last], nullptr) << "a small level after them still loads";
            EXPECT_EQ(world->maps[last]->width, 2);
        } else {
            // With 30 copies the last index is 31. Levels 18 to 31 are skipped together, the small
            // level among them although it would have fitted.
            EXPECT_EQ(world->maps[last], nullptr);
            expected.push_back("WARNING: World::loadLevels - 16 levels did not fit; levels " +
                               std::to_string(2 + World::MOST_LEVELS_LEFT_OUT) + " to " +
                               std::to_string(last) + " are not tried");
        }
        EXPECT_LE(world->levelBytesBuilt + world->moduleBytes, world->levelBuildBudget);
        // The small level, the copy that loads, the one left out, and the
        // small level after them when it is tried.
        const u64 reads = c.copies - 1 < World::MOST_LEVELS_LEFT_OUT ? 4 : 3;
        EXPECT_EQ(world->levelFileReads - readBefore, reads);
        const std::vector<std::string> all = warnings();
        const std::vector<std::string> got(all.begin() + static_cast<long>(warned), all.end());
        ASSERT_EQ(got.size(), expected.size());
        // The expected texts are prefixes: the sizes that follow depend on what was built, so the
        // comparison stops at their length.
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_EQ(got[k].substr(0, expected[k].size()), expected[k]) << k;
    }
    // The World outlives this test, so a lowered budget would leave levels out in later ones.
    world->levelBuildBudget = World::MAX_LEVEL_BUILD_BYTES;
}

// A level whose activation would build more than one level may is found out
// when it loads and left out alone (the budget lowered here: four door
// frames a tile make a legal level of 3.6 MB whose batches would take
// hundreds of megabytes).
TEST_F(WorldFixture, LevelTooLargeToMakeCurrentIsLeftOutWhenItLoads) {
    add("small.lev", LevelBuilder(2, 2).bytes());
    LevelBuilder doors(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            doors.tile(x, y).decorations.assign(4, worldtest::DecorationRecord{0, 0, 0, 3, 0, 4});
    add("doors.lev", doors.bytes());
    Bytes l;
    l.i32v(3).str("small.lev").str("doors.lev").str("small.lev");
    add("levels.dat", l.data);
    World* world = World::instance();
    testsupport::unloadWorld();
    // 1u << 20 is 1 MB, the figure the warning below has to name. The small levels' activation
    // fits in it, that of the 1024 door frames does not.
    world->activationBudget = 1u << 20;
    ASSERT_TRUE(world->loadLevels());
    // Put back straight after the load, ahead of the checks that could end the test early.
    world->activationBudget = World::MAX_ACTIVATION_BYTES;
    ASSERT_EQ(world->maps.count, 3);
    EXPECT_NE(world->maps[0], nullptr);
    EXPECT_EQ(world->maps[1], nullptr);
    EXPECT_NE(world->maps[2], nullptr);
    // No level has been made current here, so this size is known from the load alone.
    EXPECT_LE(world->maps[0]->activationBytes(), 1u << 20);
    const std::vector<std::string> all = warnings();
    ASSERT_FALSE(all.empty());
    // 61 is the length of the expected text up to the amount; the amount itself is not compared,
    // and the end of the message is checked separately.
    EXPECT_EQ(all.back().substr(0, 61), "WARNING: World::loadLevels - level 1 (doors.lev) would build ");
    EXPECT_NE(all.back().find("more than 1 MB; it is not loaded"), std::string::npos) << all.back();
}

// Adds a list of three levels whose middle file does not exist. Level 0 is 6 x 6 tiles with a
// raised tile at (3, 4) and a solid one at (1, 1); level 2 is 2 x 2. No level is current when a
// test starts.
class WorldLevels : public WorldFixture {
  protected:
    void SetUp() override {
        // The base set-up has to run first: add writes below the path it fills in.
        WorldFixture::SetUp();
        Bytes l;
        l.i32v(3).str("a.lev").str("missing.lev").str("c.lev");
        add("levels.dat", l.data);
        LevelBuilder a(6, 6);
        a.tile(3, 4).height = 4;
        a.tile(1, 1).type = 0;
        add("a.lev", a.bytes());
        add("c.lev", LevelBuilder(2, 2).bytes());
        world = World::instance();
        ASSERT_TRUE(world->loadLevels());
    }
    World* world = nullptr;
};

TEST_F(WorldLevels, AMissingLevelIsANullEntryThatCanBeCurrent) {
    EXPECT_EQ(log.count("WARNING: Could not read map missing.lev"), 1u);
    ASSERT_EQ(world->maps.count, 3);
    EXPECT_EQ(world->maps[1], nullptr);
    // Unlike an index out of range, an index with a null entry is accepted. currentLevel and
    // currentMap then disagree, so code that uses the map has to test the map and not the index.
    world->setLevel(1);
    EXPECT_EQ(world->currentLevel, 1);
    EXPECT_EQ(world->currentMap, nullptr);
    EXPECT_EQ(world->getTile(0, 0), nullptr);
    EXPECT_EQ(world->findDoorAt(0, 0), nullptr);
    RecordingObject o(8);
    // With no map behind it each of these calls must do nothing, and a lookup must give null. The
    // object's update count of zero shows that the World did not keep it anywhere.
    world->addObject(&o);
    world->removeObject(&o);
    world->fireLink(1);
    world->rebuildArea(0, 0, 1);
    world->render();
    world->update();
    EXPECT_EQ(o.updates, 0);
}

TEST_F(WorldLevels, SwitchingDeactivatesTheCurrentLevelFirst) {
    std::vector<std::string> journal;
    RecordingObject a(8, &journal, "a"), c(8, &journal, "c");
    world->maps[0]->addObject(&a);
    world->maps[2]->addObject(&c);
    world->setLevel(0);
    // Setting the level that is already current is not skipped: it is released and made anew,
    // which gives the second pair of entries for a in the journal.
    world->setLevel(0);
    world->setLevel(2);
    // Both bad indices are refused before the current level is touched, so the journal ends with
    // "c init" and has no release of c.
    world->setLevel(-1);
    world->setLevel(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"a init", "a release", "a init", "a release", "c init"}));
    EXPECT_EQ(world->currentLevel, 2);
    EXPECT_EQ(world->currentMap, world->maps[2]);
    EXPECT_EQ(log.count("WARNING: request for illegal map nr: -1"), 1u);
    EXPECT_EQ(log.count("WARNING: request for illegal map nr: 3"), 1u);
    EXPECT_EQ(world->getTile(1, 1), world->maps[2]->getTile(1, 1));
}

TEST_F(WorldLevels, TeleportsWaitForTheNextUpdate) {
    world->setLevel(2);
    // A request only records its target. Level 9 does not exist, yet no warning comes of it
    // because the next request replaces it before an update looks at it.
    world->requestTeleport(9, 1, 1);
    world->requestTeleport(1, 3, 4); // replaces the first
    EXPECT_TRUE(world->teleportPending);
    EXPECT_EQ(world->currentLevel, 2);
    world->update();
    EXPECT_FALSE(world->teleportPending);
    EXPECT_EQ(world->currentLevel, 0);
    // Teleport levels count from 1, so level 1 is index 0. The player lands in the tile's middle:
    // 3 * 375 + 187.5 = 1312.5 and 4 * 375 + 187.5 = 1687.5. The height fits four floor steps of
    // 62.5 plus 50, which is 300.
    EXPECT_EQ(Player::instance()->feet, Vector3(1312.5f, 300.0f, 1687.5f));
    // Level 0 keeps the current level.
    world->requestTeleport(0, 2, 2);
    world->update();
    EXPECT_EQ(world->currentLevel, 0);
    EXPECT_EQ(Player::instance()->feet, Vector3(937.5f, 50.0f, 937.5f));
    // A level that does not exist: nothing moves.
    world->requestTeleport(7, 5, 5);
    world->update();
    EXPECT_EQ(world->currentLevel, 0);
    EXPECT_EQ(log.count("WARNING: request for illegal map nr: 6"), 1u);
    EXPECT_EQ(Player::instance()->feet, Vector3(937.5f, 50.0f, 937.5f));
}

TEST_F(WorldLevels, DropPlayerOnFloor) {
    world->setLevel(0);
    Player* player = Player::instance();
    // Where the feet start, whether a floor is found, and the height afterwards. 3 * 375 + 10 lies
    // in tile 3, the raised one. -100 / 375 would truncate to tile 0, so the low edge needs more
    // than a test of the tile number. 6 * 375 + 1 falls in tile 6, one past the last.
    struct Case {
        Vector3 feet;
        bool ok;
        float y;
    } cases[] = {
        {{3 * 375 + 10, 900, 4 * 375 + 10}, true, 300},
        {{1 * 375 + 10, 900, 1 * 375 + 10}, false, 900}, // solid
        {{-100, 900, 100}, false, 900},                  // outside, below the low edge
        {{100, 900, 6 * 375 + 1}, false, 900},           // outside, past the far edge
    };
    for (const Case& c : cases) {
        player->setPosition(c.feet);
        EXPECT_EQ(world->dropPlayerOnFloor(), c.ok) << c.feet.toString();
        // x and z are compared with the start in each case: a drop changes the height alone, and a
        // failed one leaves the player where it was.
        EXPECT_EQ(player->feet, Vector3(c.feet.x, c.y, c.feet.z)) << c.feet.toString();
    }
}

} // namespace
