// Critters: their record, the animation packs and their clock, the view
// chosen from the camera, the sprite quad, death and the inventory.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include "ObjectTestSupport.h"
#include "core/FileDatabase.h"
#include "core/Stream.h"
#include "graphics/TextureHandle.h"
#include "objects/CritterObject.h"
#include "objects/SpriteAnimSet.h"
#include "shell/Camera.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

using objecttest::BaseFields;
using objecttest::Bytes;

// Each test gets its own temporary data root, a config whose clock is set by hand and at most one
// current camera. Time moves only when a test writes config->time, so every animation frame the
// tests expect can be computed exactly from the seconds added.
class CritterTest : public ::testing::Test {
  protected:
    // The module directory has to exist before a test writes a conversation file into it. The
    // clock starts at 50 rather than 0, so a start time that was never set differs from one taken
    // from the clock.
    void SetUp() override {
        base = root.path() + "/";
        config = coretest::makeConfig(base);
        mkdir((base + "uw1module").c_str(), 0755);
        config->time = 50.0f;
    }
    // The global points at a camera owned by the fixture, which is destroyed after this runs;
    // without the reset the next test would start with a dangling pointer.
    void TearDown() override { globalCurrentCamera = nullptr; }

    // The name is relative to the data root. A failed ASSERT here leaves only this helper, so the
    // calling test carries on without the file.
    void addFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(base + name, bytes));
    }
    // A critter facing heading, standing at tile (2, 2), with pack 5.
    std::unique_ptr<CritterObject> critter(int heading = 0) {
        std::unique_ptr<CritterObject> c(new CritterObject());
        // The arguments are tile x, tile y, x within the tile, z, then y within the tile: z sits
        // between the two sub-tile values.
        c->setPosition(2, 2, 3, 0, 3);
        c->heading = static_cast<i16>(heading);
        c->animPack = 5;
        c->name = "ogre";
        return c;
    }
    // Replaces the previous camera, so the global has to be set again on every call. A critter
    // sees the new camera only at its next initGraphics or update.
    void lookFrom(const Vector3& eye, const Vector3& target) {
        camera.reset(new Camera(1.0f, 20000));
        camera->lookAt(eye, target, Vector3(0.0f, 1.0f, 0.0f));
        globalCurrentCamera = camera.get();
    }

    testsupport::TempDir root;
    std::string base;
    Config* config = nullptr;
    std::unique_ptr<Camera> camera;
};

// Builds a whole critter record: the base part, then pack, variant and hit points as 16-bit
// values, attitude and home tile as bytes, the name, the variable list, the conversation file, the
// head image and the talked-to flag. The count is passed apart from the values so that a test can
// write one that does not match them, such as -4 with no values.
Bytes critterRecord(const std::string& conversation, int variableCount, const std::vector<int>& variables) {
    BaseFields goblin;
    goblin.name = "goblin";
    Bytes b = objecttest::baseRecord(goblin);
    b.i16v(7).i16v(2).i16v(-3).u8v(3).u8v(17).u8v(40).str("Bragit");
    b.i16v(variableCount);
    for (int v : variables)
        b.i16v(v);
    b.str(conversation).str("head7.tga").u8v(1);
    return b;
}

// Every field gets a different value, so two fields read in the wrong order or width show up. The
// variable 0xFFFE must come back as 65534 and not -2, while hit points of -3 keep their sign.
// whoAmI and state have no place in the record and keep their initial values.
TEST_F(CritterTest, ReadsItsClassPartAfterTheChildren) {
    // The conversation name survives loading only if the file can be found, so it has to exist
    // before loadFromStream runs.
    addFile("uw1module/bragit.cnv", "x");
    Bytes b = critterRecord("bragit.cnv", 3, {1, 0xFFFE, 300});
    // A marker behind the record: reading it back at the end shows that loading consumed exactly
    // the record's bytes, neither more nor fewer.
    b.u8v(0x5A);
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    std::unique_ptr<ZOLTObject> o(ZOLTObject::createByType(2));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->type, OBJECT_CRITTER);
    o->loadFromStream(s);
    CritterObject* c = static_cast<CritterObject*>(o.get());
    EXPECT_EQ(c->animPack, 7);
    EXPECT_EQ(c->animVariant, 2);
    EXPECT_EQ(c->hp, -3);
    EXPECT_EQ(c->attitude, ATTITUDE_FRIENDLY);
    EXPECT_EQ(c->homeX, 17);
    EXPECT_EQ(c->homeY, 40);
    EXPECT_EQ(c->npcName(), "Bragit");
    ASSERT_EQ(c->privateVariables.count, 3);
    EXPECT_EQ(c->privateVariables[0], 1);
    EXPECT_EQ(c->privateVariables[1], 0xFFFE);
    EXPECT_EQ(c->privateVariables[2], 300);
    EXPECT_EQ(c->conversationFile(), "bragit.cnv");
    EXPECT_EQ(c->headImage(), "head7.tga");
    EXPECT_TRUE(c->talkedTo);
    EXPECT_EQ(c->whoAmI, 0);
    EXPECT_EQ(c->state, CRITTER_IDLE);
    EXPECT_EQ(s.readByte(), 0x5A) << "the record ends with the talked-to flag";
}

// Counts of a few and of many variables, the record whole or cut inside the
// list (the values past the end read as 0xFFFF and the cursor stays there).
TEST_F(CritterTest, VariableListsWholeAndCutShort) {
    struct Case {
        int count;
        int written;   // values present in the record
        bool cutShort; // the record ends after them, with half a value
    } cases[] = {{5, 5, false}, {40, 40, false}, {5, 2, true}, {40, 17, true}, {40, 0, true}};
    // With a count of 40 and 17 values written, variables 0 to 16 read 1000 to 1592 and variables
    // 17 to 39 read 0xFFFF. The largest value written is 1000 + 37 * 39 = 2443, so no real value
    // can be mistaken for the filler.
    for (const Case& c : cases) {
        std::vector<int> values;
        for (int i = 0; i < c.written; ++i)
            values.push_back(1000 + 37 * i);
        Bytes b;
        // The cut record is built by hand because critterRecord would append the strings and the
        // flag, whose bytes would then be read as the absent variables.
        if (c.cutShort) {
            BaseFields goblin;
            b = objecttest::baseRecord(goblin);
            b.i16v(7).i16v(2).i16v(-3).u8v(3).u8v(17).u8v(40).str("Bragit");
            b.i16v(c.count);
            for (int v : values)
                b.i16v(v);
            // One byte is only half of a 16-bit value, so it must not turn into a variable.
            b.u8v(0x5A);
        } else {
            b = critterRecord("", c.count, values);
            b.u8v(0x5A);
        }
        InStream s(b.data.data(), static_cast<u32>(b.data.size()));
        CritterObject critter;
        critter.loadFromStream(s);
        ASSERT_EQ(critter.privateVariables.count, c.count) << c.count << " " << c.written;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(critter.privateVariables[i], i < c.written ? 1000 + 37 * i : 0xFFFF)
                << c.count << " " << c.written << " value " << i;
        if (c.cutShort) {
            EXPECT_EQ(critter.headImage(), "");
            EXPECT_FALSE(critter.talkedTo);
        } else {
            EXPECT_EQ(critter.headImage(), "head7.tga");
            EXPECT_TRUE(critter.talkedTo);
            EXPECT_EQ(s.readByte(), 0x5A);
        }
    }
}

TEST_F(CritterTest, UnknownConversationFileAndNoVariables) {
    // Zero and negative counts both mean an empty list that takes no bytes, so the strings follow
    // directly. The unknown conversation name is still consumed although it is dropped: the head
    // image and the marker after it read correctly.
    for (int count : {0, -4}) {
        Bytes b = critterRecord("nobody.cnv", count, {});
        b.u8v(0x5A);
        InStream s(b.data.data(), static_cast<u32>(b.data.size()));
        CritterObject c;
        c.loadFromStream(s);
        EXPECT_EQ(c.privateVariables.count, 0) << count;
        EXPECT_EQ(c.conversationFile(), "") << "no such file in the data roots";
        EXPECT_EQ(c.headImage(), "head7.tga");
        EXPECT_EQ(s.readByte(), 0x5A);
    }
}

// The record stops after the pack number. 16-bit fields past the end read as -1, strings as empty,
// and the attitude and the flag end up as 0 and false. The variable count is also -1, which has to
// give an empty list and not a huge one.
TEST_F(CritterTest, TruncatedClassPartGivesSentinels) {
    Bytes b = objecttest::baseRecord(BaseFields());
    b.i16v(9);
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    CritterObject c;
    c.loadFromStream(s);
    EXPECT_EQ(c.animPack, 9);
    EXPECT_EQ(c.animVariant, -1);
    EXPECT_EQ(c.hp, -1);
    EXPECT_EQ(c.attitude, 0);
    EXPECT_EQ(c.npcName(), "");
    EXPECT_EQ(c.privateVariables.count, 0) << "a count of -1";
    EXPECT_FALSE(c.talkedTo);
}

// A variable count beyond what the record holds still gives that many
// variables: the ones the bytes hold, then 0xFFFF for each missing one (a
// lone last byte holds none: it is left for the conversation name, which no
// file has), and the strings after them read as empty.
TEST_F(CritterTest, VariablesCutShortByTheEndReadAsFFFF) {
    struct Case {
        int count;
        std::vector<int> values;
        bool loneByte;
    } cases[] = {
        {2, {5, 6}, false}, {5, {5, 6}, false}, {4, {9}, true}, {3, {}, false}, {32767, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        Bytes b = objecttest::baseRecord(BaseFields());
        b.i16v(7).i16v(2).i16v(-3).u8v(3).u8v(17).u8v(40).str("Bragit").i16v(c.count);
        for (int v : c.values)
            b.i16v(v);
        if (c.loneByte)
            b.u8v(0x41);
        InStream s(b.data.data(), static_cast<u32>(b.data.size()));
        CritterObject o;
        o.loadFromStream(s);
        ASSERT_EQ(o.privateVariables.count, c.count);
        for (int i = 0; i < c.count; ++i) {
            const int expected = i < static_cast<int>(c.values.size()) ? c.values[i] : 0xFFFF;
            // ASSERT stops at the first wrong variable; with EXPECT the case of 32767 variables
            // could print tens of thousands of failures.
            ASSERT_EQ(o.privateVariables[i], expected) << c.count << " variables, variable " << i;
        }
        EXPECT_EQ(o.conversationFile(), "");
        EXPECT_EQ(o.headImage(), "");
        EXPECT_FALSE(o.talkedTo);
    }
}

// The name is added only when it is set and differs from the object's own name, so an ogre named
// "ogre" gets no "named" part. The article belongs to the attitude's text ("an upset", "a
// mellow"), so the unknown attitude 7 loses both and leaves two spaces.
TEST_F(CritterTest, Descriptions) {
    struct Case {
        int attitude;
        const char* npcName;
        const char* text;
    } cases[] = {
        {0, "", "You see a hostile ogre."},
        {1, "ogre", "You see an upset ogre."},
        {2, "Grok", "You see a mellow ogre named Grok."},
        {3, "", "You see a friendly ogre."},
        {7, "", "You see  ogre."},
    };
    for (const Case& c : cases) {
        CritterObject o;
        o.name = "ogre";
        o.attitude = static_cast<u8>(c.attitude);
        o.setNpcName(c.npcName);
        EXPECT_EQ(o.describe(), c.text);
    }
}

TEST_F(CritterTest, PackOfTheWorkedExample) {
    const std::string pack = objecttest::ogrePack();
    // The size follows from the layout: 5 bytes of name, 4 of frame count, 2 * 16 for the frames,
    // 160 * 4 for the sequence counts and 3 * 4 for the frame numbers in sequences 12 and 32,
    // which makes 693.
    ASSERT_EQ(pack.size(), 693u);
    addFile("anpk5.dat", pack);
    SpriteAnimSet set;
    set.load("anpk5.dat", 0);
    EXPECT_EQ(set.packName, "ogre");
    ASSERT_EQ(set.sizes.count, 2);
    ASSERT_EQ(set.hotspots.count, 2);
    EXPECT_EQ(set.sizes[1].x, 20.0f);
    EXPECT_EQ(set.sizes[1].y, 30.0f);
    EXPECT_EQ(set.hotspots[0].x, 10.0f);
    EXPECT_EQ(set.hotspots[0].y, 28.0f);
    ASSERT_EQ(set.frameTextures.count, 2);
    // Texture names are made from the pack's file name without its extension, the variant passed
    // to load and the frame's index; the name stored inside the pack plays no part.
    EXPECT_EQ(set.frameTextures[0]->name, "anpk5_var0_frame0.tga");
    EXPECT_EQ(set.frameTextures[1]->name, "anpk5_var0_frame1.tga");
    EXPECT_EQ(set.sequences[12].count, 1);
    EXPECT_EQ(set.sequences[32].count, 2);
    EXPECT_EQ(set.sequences[32][1], 1);
    for (int s = 0; s < 160; ++s)
        if (s != 12 && s != 32) {
            EXPECT_EQ(set.sequences[s].count, 0) << s;
        }
    set.play(33, true);
    EXPECT_FALSE(set.playing) << "an empty sequence cannot be played";

    // The same bytes from memory read the same, named as given.
    InStream memory(pack.data(), static_cast<u32>(pack.size()));
    SpriteAnimSet fromMemory;
    fromMemory.load(memory, "anpk5.dat", 0);
    EXPECT_EQ(fromMemory.packName, "ogre");
    ASSERT_EQ(fromMemory.sizes.count, set.sizes.count);
    for (int i = 0; i < set.sizes.count; ++i) {
        EXPECT_EQ(fromMemory.sizes[i].x, set.sizes[i].x) << i;
        EXPECT_EQ(fromMemory.sizes[i].y, set.sizes[i].y) << i;
        EXPECT_EQ(fromMemory.hotspots[i].x, set.hotspots[i].x) << i;
        EXPECT_EQ(fromMemory.hotspots[i].y, set.hotspots[i].y) << i;
        EXPECT_EQ(fromMemory.frameTextures[i]->name, set.frameTextures[i]->name) << i;
    }
    for (int s = 0; s < SpriteAnimSet::SEQUENCE_COUNT; ++s) {
        ASSERT_EQ(fromMemory.sequences[s].count, set.sequences[s].count) << s;
        for (int k = 0; k < set.sequences[s].count; ++k)
            EXPECT_EQ(fromMemory.sequences[s][k], set.sequences[s][k]) << s << " " << k;
    }
    set.restart(0, false);
    EXPECT_FALSE(set.playing);
}

// Every critter of one pack and variant shares the pack, read once and kept
// while one of them holds it; each critter's clock and sequence are its own,
// and each writes the lines of the pack's load.
TEST_F(CritterTest, CrittersOfOnePackShareItAndKeepTheirOwnState) {
    coretest::CapturedLog log;
    addFile("anpk6.dat", objecttest::ogrePack());
    // This pack claims 0x7FFFFFFF frames and holds none, so each load has a warning to write.
    Bytes cut;
    cut.str("cut").i32v(0x7FFFFFFF);
    addFile("anpk7.dat", cut.data);
    // The counter is static and runs on through all tests of the process, so only differences from
    // this starting value mean anything.
    const u32 read = SpriteAnimSet::packsRead;
    {
        std::vector<std::unique_ptr<SpriteAnimSet>> ogres;
        for (int i = 0; i < 50; ++i)
            ogres.emplace_back(SpriteAnimSet::shared("anpk6.dat", 0));
        EXPECT_EQ(SpriteAnimSet::packsRead, read + 1);
        EXPECT_EQ(ogres[49]->pack, ogres[0]->pack);
        EXPECT_EQ(ogres[49]->sizes.count, ogres[0]->sizes.count);
        ASSERT_GT(ogres[0]->sizes.count, 0);
        // Another variant shares the decoded pack; only its frames' texture
        // names are its own.
        std::unique_ptr<SpriteAnimSet> other(SpriteAnimSet::shared("anpk6.dat", 1));
        EXPECT_EQ(other->pack, ogres[0]->pack);
        // Two levels are shared: pack is common to all variants, while frames belongs to one
        // variant because the variant number is part of the texture names.
        EXPECT_NE(other->frames, ogres[0]->frames);
        EXPECT_EQ(SpriteAnimSet::packsRead, read + 1);
        ASSERT_EQ(other->frameTextures.count, ogres[0]->frameTextures.count);
        EXPECT_EQ(other->frameTextures[0]->name, "anpk6_var1_frame0.tga");
        EXPECT_EQ(ogres[0]->frameTextures[0]->name, "anpk6_var0_frame0.tga");

        config->time = 5.0f;
        ogres[0]->restart(CritterObject::SEQUENCE_DYING, false);
        EXPECT_TRUE(ogres[0]->playing);
        EXPECT_FALSE(ogres[1]->playing) << "a critter's state is its own";
        // Only the former fiftieth set is left, now at index 0. Destroying the 49 others must not
        // free the frames it still uses.
        ogres.erase(ogres.begin(), ogres.begin() + 49);
        EXPECT_EQ(ogres[0]->frameTextures[0]->name, "anpk6_var0_frame0.tga") << "the last holder keeps it";

        std::vector<std::unique_ptr<SpriteAnimSet>> cuts;
        for (int i = 0; i < 3; ++i)
            cuts.emplace_back(SpriteAnimSet::shared("anpk7.dat", 0));
        EXPECT_EQ(SpriteAnimSet::packsRead, read + 2);
    }
    // The file was read once for three sets, yet the warning appears three times: the lines are
    // kept with the pack and written again for each set that shares it.
    EXPECT_EQ(log.count("WARNING: anpk7.dat ends after 0 of 2147483647 frames"), 3u)
        << "each critter writes its load's lines";
    // Once every holder is gone, the next critter reads the file again.
    std::unique_ptr<SpriteAnimSet> again(SpriteAnimSet::shared("anpk6.dat", 0));
    // The block above has ended and released every set, so nothing holds the pack any more. The
    // three reads are anpk6, anpk7 and then anpk6 again.
    EXPECT_EQ(SpriteAnimSet::packsRead, read + 3);
}

// Every name of one pack file shares its decoded pack; each set's frame
// textures and lines name the file as that set asked for it.
TEST_F(CritterTest, NamesOfOnePackFileShareItAndKeepTheirOwnNames) {
    coretest::CapturedLog log;
    Bytes cut;
    // 0x41000000 is the bit pattern of the float 8.0, so this is one complete 8 by 8 frame with
    // its hotspot at (0, 0). Sequence 0 then claims 0x7FFFFFFF frames where the file ends. The
    // complete frame is needed so that there is a texture name to compare.
    cut.str("cut").i32v(1).i32v(0x41000000).i32v(0x41000000).i32v(0).i32v(0).i32v(0x7FFFFFFF);
    addFile("anpk8.dat", cut.data);
    const u32 read = SpriteAnimSet::packsRead;
    std::unique_ptr<SpriteAnimSet> near(SpriteAnimSet::shared("anpk8.dat", 2));
    std::unique_ptr<SpriteAnimSet> far(SpriteAnimSet::shared(base + "anpk8.dat", 2));
    std::unique_ptr<SpriteAnimSet> again(SpriteAnimSet::shared(base + "anpk8.dat", 2));
    EXPECT_EQ(SpriteAnimSet::packsRead, read + 1);
    EXPECT_EQ(far->pack, near->pack);
    EXPECT_NE(far->frames, near->frames);
    // Frames are shared only when both the name as asked for and the variant match; near has the
    // same file and variant but another spelling, so its frames are separate.
    EXPECT_EQ(again->frames, far->frames);
    ASSERT_EQ(far->frameTextures.count, 1);
    EXPECT_EQ(near->frameTextures[0]->name, "anpk8_var2_frame0.tga");
    EXPECT_EQ(far->frameTextures[0]->name, base + "anpk8_var2_frame0.tga");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARNING: anpk8.dat ends in sequence 0 of 2147483647 frames",
                               "WARNING: " + base + "anpk8.dat ends in sequence 0 of 2147483647 frames",
                               "WARNING: " + base + "anpk8.dat ends in sequence 0 of 2147483647 frames"}));
}

TEST_F(CritterTest, BadPacksLeaveNoFrameToIndex) {
    coretest::CapturedLog log;
    Bytes hugeFrames;
    // The count is far beyond the file's size. Loading must stop where the data ends and leave
    // zero frames, with no frame or texture entries for the claimed ones.
    hugeFrames.str("big").i32v(0x7FFFFFFF);
    addFile("anpk1.dat", hugeFrames.data);
    std::string hugeSequence = objecttest::animPack("seq", {{4, 4, 0, 0}}, {});
    Bytes prefix;
    prefix.str("seq").i32v(1);
    objecttest::f32v(prefix, 4).i32v(0).i32v(0).i32v(0);
    prefix.i32v(0).i32v(0x40000000); // sequence 1 claims a billion frames
    addFile("anpk2.dat", prefix.data);
    // Frames that the sequences name but the pack does not have.
    addFile("anpk3.dat", objecttest::animPack("odd", {{8, 8, 4, 4}}, {{32, {5, -2}}}));

    SpriteAnimSet big;
    big.load("anpk1.dat", 0);
    EXPECT_EQ(big.sizes.count, 0);
    EXPECT_EQ(big.frameTextures.count, 0);
    SpriteAnimSet seq;
    seq.load("anpk2.dat", 1);
    // The frame read completely before the cut is kept, while the sequence whose count cannot be
    // met is left empty.
    EXPECT_EQ(seq.sizes.count, 1);
    EXPECT_EQ(seq.sequences[1].count, 0);
    EXPECT_EQ(seq.frameTextures[0]->name, "anpk2_var1_frame0.tga");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARNING: anpk1.dat ends after 0 of 2147483647 frames",
                                        "WARNING: anpk2.dat ends in sequence 1 of 1073741824 frames"}));

    // No file of this name was written; a failed load leaves an empty set that can still be used.
    SpriteAnimSet missing;
    missing.load("anpk4.dat", 0);
    EXPECT_EQ(missing.sizes.count, 0);
    for (int s = 0; s < 160; ++s)
        EXPECT_EQ(missing.sequences[s].count, 0);

    SpriteAnimSet odd;
    odd.load("anpk3.dat", 0);
    odd.restart(32, true);
    // Sequences run at three frames a second, so 0.4 seconds give 0.4 * 3 = 1.2, which is index 1.
    // The two times therefore hit frame 5, past the pack's single frame, and frame -2, below zero;
    // both must give zero sizes and no texture instead of indexing the arrays.
    for (float t : {0.0f, 0.4f}) {
        config->time = 50.0f + t;
        odd.update();
        EXPECT_EQ(odd.frameSize().x, 0.0f) << odd.frame;
        EXPECT_EQ(odd.frameHotspot().y, 0.0f);
        EXPECT_EQ(odd.frameTexture(), nullptr);
    }

    // Critters of such packs still update and draw nothing visible. Without
    // a dying sequence a critter whose view plays stays dying; one without
    // any sequence is dead at its next update.
    for (int pack : {1, 3, 4}) {
        std::unique_ptr<CritterObject> c = critter();
        c->animPack = static_cast<i16>(pack);
        const Vector3 pos = c->worldPosition();
        lookFrom(pos + Vector3(0.0f, 0.0f, -500.0f), pos);
        c->initGraphics(nullptr);
        EXPECT_EQ(c->frameTexture, nullptr) << pack;
        // A frame size of zero collapses the quad to a point, so it covers no area even though the
        // critter is still updated.
        EXPECT_EQ(c->spriteQuad[1].x, 0.0f) << pack;
        EXPECT_EQ(c->spriteQuad[2].y, 0.0f) << pack;
        c->hit(2);
        c->update();
        EXPECT_EQ(c->state, pack == 3 ? CRITTER_DYING : CRITTER_DEAD) << "pack " << pack;
        c->releaseGraphics(nullptr);
    }
}

TEST_F(CritterTest, ClockRunsOnAcrossPlayButRestartsOnRestart) {
    SpriteAnimSet set;
    // The stored frame numbers start at 100, so that the index within the sequence cannot be
    // confused with the frame it names.
    for (int i = 0; i < 7; ++i)
        set.sequences[33].add(100 + i);
    for (int i = 0; i < 4; ++i)
        set.sequences[12].add(10 + i);
    set.sequences[32].add(1);

    config->time = 40.0f;
    set.play(32, true);
    EXPECT_EQ(set.startTime, 40.0f);
    config->time = 50.0f;
    set.play(33, true);
    EXPECT_EQ(set.startTime, 40.0f) << "the clock keeps running";
    set.update();
    // The clock still counts from 40, although sequence 33 was chosen at 50: 10 seconds at three
    // frames a second are 30 steps, and 30 % 7 = 2 gives frame 102. Had play reset the clock, the
    // index would be 0.
    EXPECT_EQ(set.index, 30 % 7);
    EXPECT_EQ(set.frame, 100 + 30 % 7);

    // restart does set the clock to the current time, which a one-shot sequence needs in order to
    // begin at its first frame.
    set.restart(12, false);
    set.update();
    EXPECT_EQ(set.index, 0);
    EXPECT_EQ(set.frame, 10);
    // 1.3 * 3 = 3.9, so index 3, the last of four, is still showing and the sequence has not yet
    // ended.
    config->time = 50.0f + 1.3f;
    set.update();
    EXPECT_TRUE(set.playing);
    EXPECT_EQ(set.frame, 13);
    // Four frames last 4/3 seconds. The extra hundredth keeps float rounding from putting the time
    // just before the end.
    config->time = 50.0f + 4.0f / 3.0f + 0.01f;
    set.update();
    EXPECT_FALSE(set.playing);
    EXPECT_EQ(set.frame, 13) << "the last frame stays";
    config->time = 60.0f;
    set.update();
    EXPECT_EQ(set.frame, 13);
}

// Sequence 32 + d holds the single frame d, which is 10 + d wide, so the sequence, the frame
// number, the texture and the quad's width each tell which view was chosen. The loops cover all 64
// pairs of heading and line of sight.
TEST_F(CritterTest, ViewDependsOnHeadingAndLineOfSight) {
    std::vector<std::pair<int, std::vector<int>>> views;
    std::vector<objecttest::Frame> frames;
    for (int d = 0; d < 8; ++d) {
        views.push_back({32 + d, {d}});
        frames.push_back({10.0f + d, 10, 5, 5});
    }
    addFile("anpk5.dat", objecttest::animPack("views", frames, views));
    for (int heading = 0; heading < 8; ++heading) {
        for (int k = 0; k < 8; ++k) {
            std::unique_ptr<CritterObject> c = critter(heading);
            Vector3 sight;
            // heading + k reaches 14, so directionFromHeading has to accept headings beyond 7 and
            // wrap them.
            WorldUnits::directionFromHeading(&sight, heading + k);
            const Vector3 pos = c->worldPosition();
            lookFrom(pos - sight * 1000.0f, pos);
            c->initGraphics(nullptr);
            // Only the difference between sight and heading counts. With k = 0 the camera looks
            // the way the critter faces and sees its back, view 0; k = 1 gives view 7, and k = 4
            // looks it in the face with view 4.
            const int d = (8 - k) % 8;
            EXPECT_EQ(c->animSet->sequence, 32 + d) << "heading " << heading << " seen from " << k;
            EXPECT_EQ(c->animSet->frame, d);
            EXPECT_EQ(c->frameTexture, c->animSet->frameTextures[d]);
            // The right edge is the frame's width minus the hotspot's x, times 5.2 world units per
            // pixel: for d = 3, (13 - 5) * 5.2 = 41.6.
            EXPECT_FLOAT_EQ(c->spriteQuad[1].x, (10.0f + d - 5.0f) * 5.2f);
            c->releaseGraphics(nullptr);
            EXPECT_EQ(c->animSet, nullptr);
            EXPECT_EQ(c->frameTexture, nullptr);
        }
    }
}

TEST_F(CritterTest, SpriteStandsOnItsHotspotAndFacesTheCamera) {
    addFile("anpk5.dat", objecttest::ogrePack());
    std::unique_ptr<CritterObject> c = critter();
    // The quad's origin, where the hotspot lies, is 25 units above the critter's world position.
    const Vector3 centre = c->worldPosition() + Vector3(0.0f, 25.0f, 0.0f);
    lookFrom(centre + Vector3(0.0f, 300.0f, -600.0f), centre);
    c->initGraphics(nullptr);
    // The corners run top left, top right, bottom left, bottom right. With a 20 by 30 frame and
    // the hotspot at (10, 28) from its top left, the sides are at 10 * 5.2 = 52 either way, the
    // top at 28 * 5.2 = 145.6 and the bottom at (28 - 30) * 5.2 = -10.4.
    const float expected[4][2] = {{-52.0f, 145.6f}, {52.0f, 145.6f}, {-52.0f, -10.4f}, {52.0f, -10.4f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(c->spriteQuad[i].x, expected[i][0]) << i;
        EXPECT_NEAR(c->spriteQuad[i].y, expected[i][1], 1e-4f) << i;
        EXPECT_EQ(c->spriteQuad[i].nz, -1.0f);
    }
    // Upright: the quad's up stays world up although the camera looks down.
    EXPECT_EQ(c->worldMatrix.m[1][1], 1.0f);
    EXPECT_EQ(c->worldMatrix.transformPoint(Vector3(0, 0, 0)), centre);

    // Both rays run parallel to z and cross the quad inside its edges of 52 to either side and
    // -10.4 to 145.6 in height. The later ray at 200 passes over the top.
    for (const Vector3& offset : {Vector3(-40, 100, 0), Vector3(40, 0, 0)}) {
        PickQuery q;
        q.start = Vector3(centre.x, centre.y, centre.z - 600.0f) + offset;
        q.end = centre + offset + Vector3(0.0f, 0.0f, 600.0f);
        // The query is updated after its end points are set, and the hit is cleared before
        // picking, so that hasHit afterwards comes from this critter alone.
        q.update();
        q.clearHit();
        c->pick(q);
        EXPECT_TRUE(q.hasHit) << offset.toString();
        EXPECT_EQ(q.hitKind, PICK_HIT_OBJECT);
        EXPECT_EQ(q.hitObject, c.get());
    }
    PickQuery above;
    above.start = centre + Vector3(0.0f, 200.0f, -600.0f);
    above.end = centre + Vector3(0.0f, 200.0f, 600.0f);
    above.update();
    above.clearHit();
    c->pick(above);
    EXPECT_FALSE(above.hasHit) << "above the sprite's top";
    c->releaseGraphics(nullptr);
}

TEST_F(CritterTest, FarCritterKeepsItsFrameTextureWhileItsClockRuns) {
    addFile("anpk5.dat", objecttest::ogrePack());
    std::unique_ptr<CritterObject> c = critter(HEADING_PLUS_Z);
    const Vector3 pos = c->worldPosition();
    lookFrom(pos + Vector3(0.0f, 0.0f, -500.0f), pos); // seen from behind: view 0
    c->initGraphics(nullptr);
    ASSERT_EQ(c->animSet->sequence, 32);
    TextureHandle* first = c->frameTexture;
    ASSERT_EQ(first, c->animSet->frameTextures[0]);
    lookFrom(pos + Vector3(0.0f, 0.0f, -3500.0f), pos);
    // 0.34 * 3 = 1.02, just enough to reach the second frame of the two-frame sequence.
    config->time += 0.34f;
    c->update();
    EXPECT_EQ(c->animSet->frame, 1);
    // From 3500 units away the animation advances but the texture is not exchanged; from 2900 the
    // next update catches up. The limit lies between these two distances, and the clock must not
    // stop beyond it.
    EXPECT_EQ(c->frameTexture, first);
    lookFrom(pos + Vector3(0.0f, 0.0f, -2900.0f), pos);
    c->update();
    EXPECT_EQ(c->frameTexture, c->animSet->frameTextures[1]);
    c->releaseGraphics(nullptr);
}

TEST_F(CritterTest, AHitKillsAndTheMapDropsTheInventory) {
    addFile("anpk5.dat", objecttest::ogrePack());
    std::unique_ptr<CritterObject> c = critter();
    // Five different numbers, so that a dropped item with two coordinates swapped would be
    // noticed.
    c->setPosition(3, 4, 5, 6, 7);
    c->container = true;
    std::unique_ptr<CritterObject> sword(new CritterObject()), shield(new CritterObject()),
        trap(new CritterObject());
    // The type alone decides that this child goes into the traps list, and so that it is not
    // dropped. It is added between the two items to show that the others keep their order.
    trap->type = OBJECT_TRAP;
    for (CritterObject* item : {sword.get(), trap.get(), shield.get()})
        ASSERT_TRUE(c->addChild(item, false));
    const Vector3 pos = c->worldPosition();
    lookFrom(pos + Vector3(0.0f, 0.0f, -500.0f), pos);
    c->initGraphics(nullptr);

    Map map;
    map.addObject(c.get());
    World::instance()->currentMap = &map;
    // The amount does not matter: a hit of 0 starts the dying sequence, and a later one of -5
    // starts it again.
    c->hit(0);
    EXPECT_EQ(c->state, CRITTER_DYING);
    EXPECT_EQ(c->animSet->sequence, 12);
    EXPECT_FALSE(c->animSet->loop);
    config->time += 0.2f;
    map.update();
    EXPECT_EQ(c->state, CRITTER_DYING);
    config->time += 0.2f;
    c->hit(-5);
    EXPECT_EQ(c->animSet->startTime, config->time) << "hitting a dying critter restarts the sequence";
    // The dying sequence has one frame and lasts a third of a second. Counted from the second hit
    // this is 0.2 seconds, still playing, though the first hit is already 0.6 seconds ago.
    config->time += 0.2f;
    map.update();
    EXPECT_EQ(map.objects.count, 1);
    config->time += 0.2f;
    map.update(); // the sequence ends in this update's animation step
    EXPECT_FALSE(c->animSet->playing);
    // The state is checked before the animation advances, so the update that ends the sequence
    // leaves the critter dying, and only the following one makes it dead.
    EXPECT_EQ(c->state, CRITTER_DYING);
    EXPECT_EQ(map.objects.count, 1);
    map.update(); // dead, dropped and gone in one update
    EXPECT_EQ(c->state, CRITTER_DEAD);
    // The critter has left the map and its two items have entered it, each with no parent and at
    // the critter's position.
    ASSERT_EQ(map.objects.count, 2);
    EXPECT_EQ(map.objects[0], sword.get());
    EXPECT_EQ(map.objects[1], shield.get());
    for (CritterObject* item : {sword.get(), shield.get()}) {
        EXPECT_EQ(item->parent, nullptr);
        EXPECT_EQ(item->tileX, 3);
        EXPECT_EQ(item->tileY, 4);
        EXPECT_EQ(item->subX, 5);
        EXPECT_EQ(item->z, 6);
        EXPECT_EQ(item->subY, 7);
    }
    EXPECT_EQ(c->otherChildren.count, 0);
    // Dropping empties otherChildren only: allChildren still counts all three, and the trap keeps
    // its parent.
    EXPECT_EQ(c->allChildren.count, 3);
    EXPECT_EQ(c->traps.count, 1);
    EXPECT_EQ(trap->parent, c.get());
    // The map is local to this test, so the world must let go of it before it is destroyed.
    World::instance()->currentMap = nullptr;
    c->releaseGraphics(nullptr);
}

// Searches look at the critter's own items and do not open containers, and traps and triggers are
// never found, by id or by type.
TEST_F(CritterTest, ItemsAreFoundOnlyAmongTheDirectInventory) {
    CritterObject c;
    c.container = true;
    CritterObject key, bag, inner, trap, trigger;
    key.type = OBJECT_KEY;
    key.itemId = 5;
    bag.type = OBJECT_FURNITURE;
    bag.container = true;
    bag.itemId = 6;
    inner.type = OBJECT_BOOK;
    inner.itemId = 9;
    trap.type = OBJECT_TRAP;
    // The trap shares id 9 with the book in the bag, so one search for 9 fails if either the bag
    // is opened or traps are included.
    trap.itemId = 9;
    trigger.type = OBJECT_TRIGGER;
    trigger.itemId = 8;
    ASSERT_TRUE(bag.addChild(&inner, false));
    for (ZOLTObject* o : {(ZOLTObject*)&trap, (ZOLTObject*)&trigger, (ZOLTObject*)&key, (ZOLTObject*)&bag})
        ASSERT_TRUE(c.addChild(o, false));
    EXPECT_EQ(c.findItemById(5), &key);
    EXPECT_EQ(c.findItemById(6), &bag);
    EXPECT_EQ(c.findItemById(9), nullptr) << "inside the bag, or a trap";
    EXPECT_EQ(c.findItemById(8), nullptr) << "a trigger";
    EXPECT_EQ(c.findItemByType(OBJECT_KEY), &key);
    EXPECT_EQ(c.findItemByType(OBJECT_BOOK), nullptr);
    EXPECT_EQ(c.findItemByType(OBJECT_TRAP), nullptr);
}

} // namespace
