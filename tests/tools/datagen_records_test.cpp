// The generator's writers against records worked out by hand from the
// formats: tiles, objects and their class parts, animation packs, images,
// XML, the configuration and the world lists, the levels the writer refuses,
// and the critters' standing frames. datagen_test.cpp holds the generated
// modules.
#include "content/Critters.h"
#include "content/LevelKit.h"
#include "writers/AnimPackWriter.h"
#include "writers/ConfigWriter.h"
#include "writers/FontWriter.h"
#include "writers/Image.h"
#include "writers/LevelWriter.h"
#include "writers/ObjectWriter.h"
#include "writers/TextureDescriptionWriter.h"
#include "writers/WorldListWriters.h"
#include "writers/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace datagen;

namespace {

// The list is of ints so that bytes such as 0xE2 and letters can stand side by side without casts.
Bytes hex(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<u8>(v));
    return b;
}

// Joins the parts in order into a new buffer. The list holds copies, so a caller may pass the very
// variable it assigns the result to, as the animation pack test does.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Sizes are compared first, which keeps the loop inside both buffers; after that the first
// differing byte is reported and the rest are left out.
void expectBytes(const Bytes& expected, const Bytes& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], actual[i]) << "first difference at byte " << i;
}

// The common base for the object tests. Its position values differ from one another where they
// can, so that two swapped fields show up, and itemId 256 shows the byte order as 00 01. Tests
// replace the class part and keep the rest, which KEY_BASE spells out.
ObjectRecord exampleKey() {
    ObjectRecord key = named(placed(1, 2, 3, 4, 5, 2), "a", "key", "keys");
    key.itemId = 256;
    key.pickable = true;
    key.qualityClass = 2;
    key.describable = true;
    key.textureName = "key.tga";
    key.quality = 40;
    key.part = KeyPart{7};
    return key;
}

// base part of exampleKey, type byte excluded
const Bytes KEY_BASE = hex({0x00, 0x01, 0x00, 0x00, // itemId 256
                            0x00, 0x01, 0x00, 0x00, // reserved, pickable, container, owned
                            0x00, 0x00, 0x02, 0x01, // reserved u16, qualityClass 2, describable
                            0x00, 0x00, 0x00, 0x00, // linkId
                            'k',  'e',  'y',  '.',  't',  'g',  'a', 0x00, 0x01, 0x00, 0x02, 0x00,
                            0x03, 0x00,                         // tileX, tileY, subX
                            0x05, 0x00, 0x04, 0x00,             // z before subY
                            0x02, 0x00, 0x01, 0x00, 0x28, 0x00, // heading, quantity, quality 40
                            'a',  0x00, 'k',  'e',  'y',  0x00, 'k', 'e',  'y',  's',  0x00, 0x00});

} // namespace

TEST(DatagenRecords, TileWithDoorFrameMatchesHandEncoding) {
    TileRecord t;
    t.x = 31;
    t.y = 11;
    t.type = TILE_OPEN;
    t.floorHeight = 2;
    t.floorMaterial = 5;
    t.wallMaterial = 0;
    t.ceilingMaterial = 9;
    // A heading of 0 puts the fine position 3 into p4. The record of 11 bytes is a type byte and
    // five 16-bit values, and it follows the 12 bytes of the tile.
    t.decorations.push_back(doorFrame(0, 3));
    ByteWriter w;
    writeTile(w, t);
    expectBytes(hex({0x1F, 0x0B, 0x01, 0x02, 0x05, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01,
                     // door frame: type 0, p0 0, p1 heading 0, p2 0, p3 0, p4 fine y 3
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00}),
                w.bytes());
}

TEST(DatagenRecords, DoorFrameAlongZKeepsItsFinePositionInP2) {
    // With heading 6 the fine position moves to p2 and p4 stays 0, the reverse of the frame with
    // heading 0 in the test above.
    DecorationRecord d = doorFrame(6, 4);
    EXPECT_EQ(6, d.p[1]);
    EXPECT_EQ(4, d.p[2]);
    EXPECT_EQ(0, d.p[4]);
}

TEST(DatagenRecords, KeyObjectMatchesHandEncoding) {
    ByteWriter w;
    writeObject(w, exampleKey());
    // The type byte 0x0A, 52 bytes of base, a 16-bit child count of 0 and the lock number 7 make
    // 56 bytes.
    Bytes expected = cat({hex({0x0A}), KEY_BASE, hex({0x00, 0x00, 0x07})});
    EXPECT_EQ(56u, expected.size());
    expectBytes(expected, w.bytes());
}

TEST(DatagenRecords, ChildRecordsSitBetweenBaseAndClassPart) {
    ObjectRecord door = exampleKey();
    // Only the class part is replaced, so door and lock share KEY_BASE and the test can look at
    // the order of the pieces.
    door.part = DoorPart{"door.tga", 2, 1.0f};
    ObjectRecord lock = exampleKey();
    lock.part = LockPart{3, true};
    door.children.push_back(lock);
    ByteWriter w;
    writeObject(w, door);
    // The child is a complete record with its own type, base, child count and class part. It
    // stands before the door's texture, so a reader has to finish the children before it reaches
    // the parent's class part. Openness 1.0 is the float 0x3F800000, low byte first.
    Bytes expected = cat({hex({0x0F}), KEY_BASE, hex({0x01, 0x00, 0x0B}), KEY_BASE,
                          hex({0x00, 0x00, 0x03, 0x01, // no grandchildren; lock 3, locked
                               'd', 'o', 'o', 'r', '.', 't', 'g', 'a', 0x00, // door texture
                               0x02, 0x00, 0x00, 0x80, 0x3F})});             // portcullis, openness 1.0
    expectBytes(expected, w.bytes());
}

TEST(DatagenRecords, AnimPackHeaderAndSequencesMatchHandEncoding) {
    AnimPack pack;
    pack.name = "ogre";
    // Two equal frames suffice: the sequences below are told apart by the frame numbers they hold,
    // not by the frame contents.
    pack.frames = {{20, 30, 10, 28}, {20, 30, 10, 28}};
    pack.sequences[ANIM_SEQ_DYING] = {1};
    pack.sequences[ANIM_SEQ_IDLE] = {0, 1};
    // Four floats, low byte first: 20 is 0x41A00000, 30 is 0x41F00000, 10 is 0x41200000 and 28 is
    // 0x41E00000.
    Bytes frame =
        hex({0x00, 0x00, 0xA0, 0x41, 0x00, 0x00, 0xF0, 0x41, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xE0, 0x41});
    Bytes expected = cat({hex({'o', 'g', 'r', 'e', 0x00, 0x02, 0x00, 0x00, 0x00}), frame, frame});
    // A sequence without frames still takes its 32-bit length of 0, so n empty sequences are 4 x n
    // zero bytes. The sequence numbers thus follow from position alone.
    auto zeros = [&expected](int sequences) {
        expected.insert(expected.end(), static_cast<size_t>(sequences) * 4, 0);
    };
    zeros(12);
    // Sequence 12, dying: length 1, then frame 1.
    expected = cat({expected, hex({0x01, 0, 0, 0, 0x01, 0, 0, 0})});
    zeros(19);
    // Sequence 32, idle: length 2, then frames 0 and 1.
    expected = cat({expected, hex({0x02, 0, 0, 0, 0x00, 0, 0, 0, 0x01, 0, 0, 0})});
    zeros(127);
    // The name and count take 9 bytes, the frames 32, the 160 lengths 640 and the three frame
    // numbers 12, which adds up to 693.
    EXPECT_EQ(693u, expected.size());
    expectBytes(expected, encodeAnimPack(pack));
    EXPECT_EQ("anpk12_var0_frame3.tga", animPackFrameName(12, 0, 3));
}

TEST(DatagenRecords, AnimPackRefusesFramesItLacks) {
    AnimPack pack;
    // With one frame the valid index is 0, so the 1 used below is the first that lies outside.
    pack.frames = {{1, 1, 0, 0}};
    pack.sequences[ANIM_SEQ_IDLE] = {1};
    EXPECT_THROW(encodeAnimPack(pack), std::invalid_argument);
}

TEST(DatagenImages, TgaHeaderAndBottomUpBgraRows) {
    Image img(2, 2, Rgba{0, 0, 0, 255});
    img.set(0, 0, Rgba{10, 20, 30, 40}); // top left
    Bytes tga = encodeTga(img, 32);
    ASSERT_EQ(18u + 16u, tga.size());
    // An uncompressed true-colour header: type 2 in the third byte, width and height as 16-bit
    // values from byte 12, then 32 bits a pixel and 8 alpha bits.
    expectBytes(hex({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8}),
                Bytes(tga.begin(), tga.begin() + 18));
    // the top row is written last; its first pixel in BGRA order
    expectBytes(hex({30, 20, 10, 40}), Bytes(tga.begin() + 18 + 8, tga.begin() + 18 + 12));
}

TEST(DatagenImages, BmpRowsArePaddedToFourBytes) {
    // One pixel of 24 bits is 3 bytes, so a row needs one byte of padding. Two rows give 8 bytes
    // after the 54 bytes of headers, 62 in total.
    Image img(1, 2, Rgba{1, 2, 3, 255});
    Bytes bmp = encodeBmp(img, 24);
    ASSERT_EQ(54u + 8u, bmp.size());
    EXPECT_EQ('B', bmp[0]);
    EXPECT_EQ(62, bmp[2]);  // file size
    EXPECT_EQ(54, bmp[10]); // pixel offset
    EXPECT_EQ(24, bmp[28]); // bits per pixel
    expectBytes(hex({3, 2, 1, 0, 3, 2, 1, 0}), Bytes(bmp.begin() + 54, bmp.end()));
}

TEST(DatagenXml, AttributeValuesEscapeQuoteAndBackslashOnly) {
    XmlElement root("font");
    // Quotes and backslashes get a backslash in front, while <, & and > pass unchanged. This is
    // not the entity escaping of standard XML, so a standard parser is no guide to the expected
    // text.
    root.attr("a", "say \"hi\" \\ <&>");
    // container() makes an element without children get an opening and a closing tag on lines of
    // their own instead of the short form.
    root.child("characters").container();
    EXPECT_EQ("<font a=\"say \\\"hi\\\" \\\\ <&>\">\n\t<characters>\n\t</characters>\n</font>\n",
              root.text());
}

TEST(DatagenXml, EmptyRootIsWrittenAsContainer) {
    // The root keeps both tags even when it is empty, here on one line, while empty children such
    // as format close themselves.
    EXPECT_EQ("<texture></texture>\n", XmlElement("texture").text());
    EXPECT_EQ("<texture>\n\t<format name=\"DXT1\"/>\n\t<mipmap numLevels=\"3\"/>\n</texture>\n",
              textureDescriptionText({"DXT1", 3}));
    EXPECT_THROW(textureDescriptionText({"dxt1", 0}), std::invalid_argument);
}

TEST(DatagenConfig, KeysFollowTheirStarAndCommentsHaveNone) {
    ConfigFile c;
    c.commentLines = {"a comment"};
    c.settings = {{"screen_width", "1024"}, {"fullscreen", "0"}};
    EXPECT_EQ("a comment\n\n*screen_width 1024\n*fullscreen 0\n", configText(c));
    // A star marks the start of a key, so a comment that contains one could be taken for a setting
    // and is refused.
    c.commentLines = {"see *fullscreen"};
    EXPECT_THROW(configText(c), std::invalid_argument);
}

TEST(DatagenLevels, RefusesContentTheEngineCannotBuild) {
    LevelKit k(3, 3, {0, 0, 0});
    // The cases use levels of their own, so a refusal cannot come from content left by the case
    // before.
    k.room(1, 1, 1, 1, 0, {0, 0, 0});
    k.frame(1, 1, 3, 0); // odd heading
    EXPECT_THROW(encodeLevel(k.level(), 1), std::invalid_argument);

    // The door stands on a tile that was given no door frame.
    LevelKit doorless(3, 3, {0, 0, 0});
    doorless.add(makeDoor(placed(1, 1, 3, 3, 0), "door", "d.tga", 0));
    EXPECT_THROW(encodeLevel(doorless.level(), 1), std::invalid_argument);

    // The frame has heading 2 and the door heading 0, so the door would stand across its frame.
    LevelKit across(3, 3, {0, 0, 0});
    across.room(1, 1, 1, 1, 0, {0, 0, 0});
    across.frame(1, 1, 2, 3);
    across.add(makeDoor(placed(1, 1, 3, 3, 0, 0), "door", "d.tga", 0));
    EXPECT_THROW(encodeLevel(across.level(), 1), std::invalid_argument);
    // Turning the door to 6 is the one change, and the level is then accepted. This shows that the
    // heading alone caused the refusal above.
    across.level().objects.back().heading = 6;
    EXPECT_NO_THROW(encodeLevel(across.level(), 1));

    // Tiles of a 3 x 3 level run from 0 to 2, so x = 3 is the first column outside.
    LevelKit off(3, 3, {0, 0, 0});
    off.add(makeKey(placed(3, 0, 0, 0, 0), 1, "key", "k.tga"));
    EXPECT_THROW(encodeLevel(off.level(), 1), std::invalid_argument);
}

TEST(DatagenLevels, TooManyVerticesForOneMaterialAreRefused) {
    // 64 x 64 open tiles sharing one wall material exceed the 16-bit batch
    LevelKit k(64, 64, {0, 1, 2});
    // Both corners belong to the room, so 0 to 63 opens the whole grid.
    k.room(0, 0, 63, 63, 0, {0, 1, 2});
    EXPECT_THROW(encodeLevel(k.level(), 3), std::invalid_argument);
}

TEST(DatagenRecords, EveryClassPartFollowsBaseAndChildCount) {
    // each class part on the base of exampleKey, worked out by hand field by field
    CritterPart critter;
    // Numbers that need two bytes show width and order: 300 hit points are 2C 01, and the variable
    // 0xBAAD is AD BA.
    critter.animPack = 12;
    critter.animVariant = 1;
    critter.hp = 300;
    critter.attitude = 3;
    critter.homeX = 31;
    critter.homeY = 2;
    critter.npcName = "Bo";
    critter.privateVariables = {1, 0xBAAD};
    critter.conversationFile = "c.bin";
    critter.headImage = "h.tga";
    critter.talkedTo = true;
    DecoPart deco;
    deco.kind = 3;
    deco.solid = true;
    // 258 is 0x0102 and is written 02 01, so a material cut to one byte would be noticed.
    deco.materialId = 258;
    deco.texture = "g.tga";
    deco.text1 = "x";
    deco.imageIndex = 2;
    TrapPart trap;
    trap.trapType = 1;
    trap.args[0] = 2;
    // Arguments are signed 16-bit values: -30 becomes 0xFFE2, written E2 FF, and 400 becomes 90
    // 01. The seven arguments left at 0 take 14 bytes.
    trap.args[1] = -30;
    trap.args[2] = 400;
    trap.strings[0] = "t";
    // classBytes holds what follows the child count and nothing else, since the type byte, the
    // base and the count are built in the loop.
    struct Case {
        ClassPart part;
        int typeId;
        Bytes classBytes;
    } cases[] = {
        {critter, 0x02, hex({0x0C, 0x00, 0x01, 0x00, 0x2C, 0x01, // pack 12, variant 1, hp 300
                             0x03, 0x1F, 0x02, 'B',  'o',  0x00, // friendly, home (31, 2), name
                             0x02, 0x00, 0x01, 0x00, 0xAD, 0xBA, // two variables
                             'c',  '.',  'b',  'i',  'n',  0x00, 'h', '.', 't', 'g', 'a', 0x00, 0x01})},
        {SceneryPart{}, 0x08, hex({})},
        {BookPart{"Hi"}, 0x0E, hex({'H', 'i', 0x00})},
        {FurniturePart{"m.m5"}, 0x10, hex({'m', '.', 'm', '5', 0x00})},
        {PlaquePart{"p.tga", "ab", "c"}, 0x11,
         hex({'p', '.', 't', 'g', 'a', 0x00, 'a', 'b', 0x00, 'c', 0x00})},
        {deco, 0x12,
         hex({0x03, 0x01, 0x02, 0x01, 'g', '.', 't', 'g', 'a', 0x00, 'x', 0x00, 0x00, 0x02, 0x00})},
        {SwitchPart{{"u.tga", "d.tga"}, 1}, 0x13,
         hex({0x02, 0x00, 'u', '.', 't', 'g', 'a', 0x00, 'd', '.', 't', 'g', 'a', 0x00, 0x01, 0x00})},
        // teleport; arguments 2, -30, 400 and seven zeros; "t" and nine empty strings
        {trap, 0x14,
         cat({hex({0x01, 0x02, 0x00, 0xE2, 0xFF, 0x90, 0x01}), Bytes(14, 0), hex({'t', 0x00}), Bytes(9, 0)})},
        {TriggerPart{5, 31, -2, 0x01020304}, 0x15,
         hex({0x05, 0x1F, 0x00, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01})},
        {AnimatedPart{{"a.tga", "b.tga"}}, 0x16,
         hex({0x02, 0x00, 'a', '.', 't', 'g', 'a', 0x00, 'b', '.', 't', 'g', 'a', 0x00})},
        {AnimatedPart{}, 0x16, hex({0x00, 0x00})},
    };
    for (const Case& c : cases) {
        ObjectRecord o = exampleKey();
        o.part = c.part;
        ByteWriter w;
        writeObject(w, o);
        // Names the failing case in the output. A failed ASSERT in expectBytes leaves just that
        // helper, so the remaining classes are still checked.
        SCOPED_TRACE("type " + std::to_string(c.typeId));
        // The child count is 0 in all cases, so the class bytes come straight after it; scenery
        // has none and ends there.
        expectBytes(cat({hex({c.typeId}), KEY_BASE, hex({0x00, 0x00}), c.classBytes}), w.bytes());
    }
}

TEST(DatagenRecords, WorldListFilesMatchHandEncoding) {
    // A 32-bit count of 1, the texture name, the description and the flags 16 as 32 bits.
    expectBytes(hex({0x01, 0x00, 0x00, 0x00, 'w', '.',  't',  'g',  'a',  0x00,
                     's',  't',  'o',  'n',  'e', 0x00, 0x10, 0x00, 0x00, 0x00}),
                encodeMaterials({{"w.tga", "stone", 16}}));
    // The same kind of 32-bit count, then bare names ended by NUL.
    expectBytes(hex({0x02, 0x00, 0x00, 0x00, 'a', '.', 'l', 'e', 'v', 0x00, 'b', '.', 'l', 'e', 'v', 0x00}),
                encodeLevelList({"a.lev", "b.lev"}));
    // 96 words and no count: an empty first word is a lone NUL
    std::vector<std::string> words(96, "q");
    words[0] = "";
    Bytes qualities = encodeItemQualities(words);
    // The empty first word takes 1 byte and the other 95 take 2, so the file has 191 bytes.
    ASSERT_EQ(1u + 95u * 2u, qualities.size());
    EXPECT_EQ(0, qualities[0]);
    // Starts at 1, past the lone NUL; from there a letter and its NUL alternate.
    for (size_t i = 1; i < qualities.size(); i += 2) {
        ASSERT_EQ('q', qualities[i]) << "byte " << i;
        ASSERT_EQ(0, qualities[i + 1]) << "byte " << i + 1;
    }
    // The file carries no count, so a reader depends on there being 96 words; 95 must be refused.
    words.pop_back();
    EXPECT_THROW(encodeItemQualities(words), std::invalid_argument);
}

TEST(DatagenCritters, StandingFramesPutTheFeetOnTheFloor) {
    // the engine scales frame pixels by 5.2 and stands the hotspot 25 units
    // above the critter's position, which lies a few units above its floor;
    // each build has frames of its own size
    for (CritterBuild build : {CritterBuild::Goblin, CritterBuild::Troll}) {
        CritterPackImages pack =
            buildCritterPack("test", {Rgba{110, 150, 70}, Rgba{120, 80, 44}, Rgba{70, 60, 50}, 1.0f, build});
        // Images and frame records run in parallel: the index taken from a sequence below is used
        // for both.
        ASSERT_EQ(pack.frames.size(), pack.pack.frames.size());
        for (int view = 0; view < 8; ++view) {
            // The idle sequences of the eight views have consecutive numbers. at(0) throws if a
            // view has no frame to stand in.
            const size_t f = static_cast<size_t>(pack.pack.sequences[ANIM_SEQ_IDLE + view].at(0));
            const Image& img = pack.frames.at(f);
            EXPECT_EQ(pack.pack.frames[f].width, img.width());
            EXPECT_EQ(pack.pack.frames[f].height, img.height());
            // Rows are scanned downwards, so the last match is the lowest visible one. An image
            // with no pixel above the alpha limit leaves soles at 0.
            int soles = 0; // one past the lowest row the alpha test lets through
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.at(x, y).a > 138)
                        soles = y + 1;
            // The distance from hotspot to soles in world units, less the height of the hotspot.
            // Five rows give 5 x 5.2 - 25 = 1, and four give -4.2, both within the tolerance; six
            // give 6.2 and fail.
            const float belowPosition = (soles - pack.pack.frames[f].hotspotY) * 5.2f - 25.0f;
            // The tolerance is one frame pixel, the finest step in which the drawing can move the
            // feet.
            EXPECT_NEAR(0.0f, belowPosition, 5.2f) << "build " << static_cast<int>(build) << " view " << view;
        }
    }
}
