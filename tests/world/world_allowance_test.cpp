// What a module makes the game hold, on the levels' meters and the module
// allowance: what each level's load kept and the level list, charged when
// the world loads; what a level's activation makes (its batches, the models
// and sprite packs of its objects and each one's own state), charged when it
// is made current and given back when it is not.
#include <sys/stat.h>

#include <memory>

#include "WorldTeardown.h"
#include "WorldTestSupport.h"
#include "core/ModuleAllowance.h"
#include "models/M5FileLoader.h"
#include "models/ModelInstance.h"
#include "objects/CritterObject.h"
#include "objects/SpriteAnimSet.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/objects/ObjectRecords.h"
#include "world/Map.h"
#include "world/World.h"

namespace {

using worldtest::Bytes;
using worldtest::LevelBuilder;

std::string furniture(const std::string& model, int x) {
    objecttest::Base b;
    b.tileX = x;
    b.tileY = 1;
    Bytes part;
    part.str(model);
    return objecttest::object(OBJECT_FURNITURE, b, {}, part.data);
}

std::string critter(int pack, int variant) {
    objecttest::Base b;
    b.tileX = 1;
    b.tileY = 1;
    Bytes part;
    part.i16v(pack).i16v(variant).i16v(5).u8v(2).u8v(1).u8v(1).str("").i16v(0).str("").str("").u8v(0);
    return objecttest::object(OBJECT_CRITTER, b, {}, part.data);
}

// A model of bones bones and nothing else, in the format's bytes.
std::string skeletonModel(int bones) {
    Bytes b;
    b.u8v(1).u8v(138).u8v(0);
    b.u8v(149).u8v(1).u8v(150).i16v(bones).u8v(151).u8v(1);
    for (int i = 0; i < bones; ++i) {
        b.u8v(152).str("b").i16v(-1);
        for (int k = 0; k < 6; ++k)
            b.i32v(0);
    }
    b.u8v(2).u8v(2);
    return b.data;
}

// A pack of frames frames whose idle and dying sequences show frame 0.
std::string pack(int frames) {
    Bytes b;
    b.str("p").i32v(frames);
    for (int i = 0; i < frames * 4; ++i)
        b.i32v(0x41000000); // 8.0
    for (int s = 0; s < 160; ++s) {
        if (s == 12 || (s >= 32 && s < 40))
            b.i32v(1).i32v(0);
        else
            b.i32v(0);
    }
    return b.data;
}

class WorldAllowance : public ::testing::Test {
  protected:
    void SetUp() override {
        base = root.path() + "/";
        mkdir((base + "uw1module").c_str(), 0755);
        mkdir((base + "data").c_str(), 0755);
        config = coretest::makeConfig(base);
        held = ModuleAllowance::instance().held();
    }
    void TearDown() override {
        testsupport::unloadWorld();
        World::instance()->activationBudget = World::MAX_ACTIVATION_BYTES;
        ModuleAllowance::instance().limit = ModuleAllowance::DEFAULT_LIMIT;
    }
    void add(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(base + "uw1module/" + name, bytes));
    }
    void levels(const std::vector<std::string>& names) {
        Bytes l;
        l.i32v(static_cast<int>(names.size()));
        for (const std::string& n : names)
            l.str(n);
        add("levels.dat", l.data);
    }
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const std::string& line : log.lines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
    Config* config = nullptr;
    u64 held = 0;
};

// The levels kept and the level list are held on the allowance; a level's
// activation is held while it is current, and each switch gives back the
// last one's.
TEST_F(WorldAllowance, LevelsAndTheCurrentLevelsActivationAreHeld) {
    add("a.lev", LevelBuilder(8, 8).bytes());
    add("b.lev", LevelBuilder(12, 12).bytes());
    levels({"a.lev", "b.lev"});
    World* world = World::instance();
    ASSERT_TRUE(world->loadLevels());
    ASSERT_NE(world->maps[1], nullptr);
    const u64 loaded = world->levelBytesBuilt + world->moduleBytes;
    EXPECT_GT(world->levelBytesBuilt, 0u);
    EXPECT_EQ(ModuleAllowance::instance().held() - held, loaded);
    for (int n : {0, 1, 1, 0}) {
        SCOPED_TRACE(n);
        world->setLevel(n);
        const u64 active = world->maps[n]->activationMeter().charged;
        EXPECT_EQ(active, world->maps[n]->activationBytes());
        EXPECT_EQ(world->maps[1 - n]->activationMeter().charged, 0u);
        EXPECT_EQ(ModuleAllowance::instance().held() - held, loaded + active);
    }
    world->currentMap->deactivate();
    world->currentMap = nullptr;
    EXPECT_EQ(ModuleAllowance::instance().held() - held, loaded);
}

// A level's meter is what is left of the levels' budget or of the
// allowance, whichever is less: a level the allowance has no room for is
// left out alone, and the levels before it stay.
TEST_F(WorldAllowance, ALevelPastWhatIsLeftOfTheAllowanceIsLeftOut) {
    add("small.lev", LevelBuilder(2, 2).bytes());
    add("big.lev", LevelBuilder(64, 64).bytes());
    levels({"small.lev", "big.lev", "small.lev"});
    World* world = World::instance();
    ASSERT_TRUE(world->loadLevels());
    ASSERT_NE(world->maps[1], nullptr);
    const u64 big = world->maps[1]->meter().charged;
    const u64 small = world->maps[0]->meter().charged;
    testsupport::unloadWorld();
    ASSERT_EQ(ModuleAllowance::instance().held(), held);
    ModuleAllowance::instance().limit = held + world->moduleBytes + 2 * small + big / 2;
    ASSERT_TRUE(world->loadLevels());
    EXPECT_NE(world->maps[0], nullptr);
    EXPECT_EQ(world->maps[1], nullptr);
    EXPECT_NE(world->maps[2], nullptr) << "a small level after it still loads";
    EXPECT_EQ(count("level 1 (big.lev) would build more than"), 1u);
    EXPECT_EQ(count("MB left of the module's allowance of"), 1u);
    EXPECT_LE(ModuleAllowance::instance().held(), ModuleAllowance::instance().limit);
}

// Every furniture object of a level names one model of many bones: each
// instance's own state is charged to the level's activation, the instances
// past its meter are left out with one warning a level, and the file is
// read once an activation. All of it is given back when the level goes.
TEST_F(WorldAllowance, ModelInstancesPastTheActivationMeterAreLeftOut) {
    const int BONES = 2000;
    add("boned.m5", skeletonModel(BONES));
    std::string objects;
    for (int i = 0; i < 40; ++i)
        objects += furniture("boned.m5", 1 + i % 6);
    add("room.lev", LevelBuilder(8, 8).bytes(40, objects));
    add("other.lev", LevelBuilder(4, 4).bytes());
    levels({"room.lev", "other.lev"});
    World* world = World::instance();
    ASSERT_TRUE(world->loadLevels());
    const u64 loaded = ModuleAllowance::instance().held();
    const u64 perInstance = BONES * sizeof(Matrix);
    // Room for the batches, the most the scene's read may take and ten
    // instances.
    world->activationBudget = world->maps[0]->activationBytes() + m5LoadBudget(skeletonModel(BONES).size()) +
                              1024 + 10 * (perInstance + 64);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const u32 read = ModelInstance::scenesRead;
        const size_t warned = count("it is left out");
        world->setLevel(0);
        UseMeter& meter = world->maps[0]->activationMeter();
        EXPECT_EQ(ModelInstance::scenesRead, read + 1);
        EXPECT_EQ(count("it is left out"), warned + 1) << "one warning a level";
        EXPECT_LE(meter.charged, meter.limit);
        EXPECT_GE(meter.charged, world->maps[0]->activationBytes() + 10 * perInstance);
        EXPECT_GT(meter.refused, 0u);
        EXPECT_EQ(ModuleAllowance::instance().held() - loaded, meter.charged);
        world->setLevel(1);
        EXPECT_EQ(meter.charged, 0u);
        EXPECT_EQ(ModuleAllowance::instance().held() - loaded, world->maps[1]->activationMeter().charged);
    }
}

// Critters of one pack in many variants decode the pack once; each variant's
// frame textures are charged to the activation, and what passes its meter
// is left out: those critters are as ones without a pack.
TEST_F(WorldAllowance, APackIsDecodedOncePerFileForAllItsVariants) {
    const int FRAMES = 2000;
    add("anpk3.dat", pack(FRAMES));
    std::string objects;
    for (int v = 0; v < 30; ++v)
        objects += critter(3, v);
    add("den.lev", LevelBuilder(4, 4).bytes(30, objects));
    add("other.lev", LevelBuilder(4, 4).bytes());
    levels({"den.lev", "other.lev"});
    World* world = World::instance();
    ASSERT_TRUE(world->loadLevels());
    // Room for the pack and about eight variants' textures.
    const u64 variant = FRAMES * 120u;
    world->activationBudget = world->maps[0]->activationBytes() + 2 * pack(FRAMES).size() + 8 * variant;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const u32 read = SpriteAnimSet::packsRead;
        const size_t warned = count("it is left out");
        world->setLevel(0);
        UseMeter& meter = world->maps[0]->activationMeter();
        EXPECT_EQ(SpriteAnimSet::packsRead, read + 1) << "decoded once for all the variants";
        EXPECT_EQ(count("it is left out"), warned + 1);
        EXPECT_LE(meter.charged, meter.limit);
        int shown = 0, empty = 0;
        for (ZOLTObject* o : world->maps[0]->objects) {
            CritterObject* c = static_cast<CritterObject*>(o);
            ASSERT_NE(c->animSet, nullptr);
            if (c->animSet->frameTextures.count == FRAMES)
                ++shown;
            else if (c->animSet->frameTextures.count == 0 && c->animSet->sizes.count == 0)
                ++empty;
        }
        EXPECT_GE(shown, 4);
        EXPECT_EQ(shown + empty, 30);
        EXPECT_GT(empty, 0);
        world->setLevel(1);
        EXPECT_EQ(meter.charged, 0u);
    }
}

} // namespace
