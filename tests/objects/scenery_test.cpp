// Plaques, switches, books, animated billboards, scenery and the records of
// decorations and furniture: class parts, descriptions, the wall square,
// switch states and the Use triggers they run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectRecords.h"
#include "graphics/TextureHandle.h"
#include "objects/AnimatedObject.h"
#include "objects/BookObject.h"
#include "objects/DecoObject.h"
#include "objects/FurnitureObject.h"
#include "objects/PlaqueObject.h"
#include "objects/SceneryObject.h"
#include "objects/SwitchObject.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/world/WorldObjects.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/World.h"

namespace {

using objecttest::Base;
using objecttest::Bytes;
using objecttest::make;
using worldtest::RecordingObject;

// Each test gets a new fixture from gtest, so the temporary directory and the journal start afresh
// every time. Tests that only read records or pick need just the config from SetUp; those that
// fire links call useLevelWithListener first and then compare the journal.
class Scenery : public ::testing::Test {
  protected:
    // The directory is a member, so it is already constructed when its path is used here.
    void SetUp() override { config = coretest::makeConfig(dir.path() + "/"); }

    // An empty level made current, with a recording object at its top that
    // notes every link fired.
    void useLevelWithListener() {
        // Four by four tiles are enough, since links are fired through the level and not through a
        // place in it.
        worldtest::LevelBuilder level(4, 4);
        World* world = World::instance();
        world->maps.add(worldtest::loadMap(level.bytes()));
        // The new map was appended, so count - 1 is its index however many maps the world already
        // held.
        world->setLevel(world->maps.count - 1);
        // The object gets the address of the fixture's journal and writes its label before each
        // entry, so firing link 44 is noted as "level trigger 44".
        world->addObject(new RecordingObject(OBJECT_SCENERY, &journal, "level"));
    }

    testsupport::TempDir dir;
    // Kept so that a test can set the time by hand, which is the clock the animations are checked
    // against.
    Config* config = nullptr;
    std::vector<std::string> journal;
};

// The object read from its record, followed by a marker byte that must be
// the next byte after the class part.
ZOLTObject* readWithMarker(int typeId, const std::string& classPart, const Base& b = Base(),
                           const std::vector<std::string>& children = {}) {
    // The marker is joined on after the complete record, so it belongs to no field of the object.
    const std::string bytes = objecttest::object(typeId, b, children, classPart) + std::string(1, '\x5A');
    InStream s(bytes.data(), static_cast<u32>(bytes.size()));
    // The type id is the record's first byte and must be taken off before loadFromStream, which
    // reads on from the base part.
    ZOLTObject* o = ZOLTObject::createByType(s.readByte());
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // pointer, hence the EXPECT followed by a return.
    EXPECT_NE(o, nullptr) << typeId;
    if (!o)
        return nullptr;
    o->loadFromStream(s);
    // This catches a class part read too short as well as one read too far: a reader that stops a
    // byte early finds the last byte of the class part here instead of the marker.
    EXPECT_EQ(s.readByte(), 0x5A) << "class part of type " << typeId << " read to its end";
    EXPECT_EQ(o->type, typeId);
    return o;
}

TEST_F(Scenery, ClassPartsAreReadInTheirOrder) {
    // Type 8 adds nothing to the base part, so the marker comes directly after the base part and
    // the child count.
    std::unique_ptr<ZOLTObject> scenery(readWithMarker(8, ""));

    Bytes deco;
    // Each field gets a value of its own, so two fields read in the wrong order show up. The
    // 16-bit values are chosen likewise: 0x1234 has two different bytes, and -7 comes back only if
    // the sign is kept.
    deco.u8v(3).u8v(1).i16v(0x1234).str("stone.tga").str("Here lies").str("a builder").i16v(-7);
    std::unique_ptr<ZOLTObject> d(readWithMarker(18, deco.data));
    DecoObject* decoration = static_cast<DecoObject*>(d.get());
    EXPECT_EQ(decoration->kind, DECO_GRAVESTONE);
    EXPECT_TRUE(decoration->solid);
    EXPECT_EQ(decoration->materialId, 0x1234);
    EXPECT_EQ(decoration->decoTexture, "stone.tga");
    EXPECT_EQ(decoration->text1, "Here lies");
    EXPECT_EQ(decoration->text2, "a builder");
    EXPECT_EQ(decoration->imageIndex, -7);
    // Reading a record fills in the stored fields only. The mesh is still null because
    // initGraphics has not been called, and the same holds for the furniture's model below.
    EXPECT_EQ(decoration->mesh, nullptr);

    Bytes furniture;
    furniture.str("chair.m5");
    std::unique_ptr<ZOLTObject> f(readWithMarker(16, furniture.data));
    EXPECT_EQ(static_cast<FurnitureObject*>(f.get())->modelFile, "chair.m5");
    EXPECT_EQ(static_cast<FurnitureObject*>(f.get())->model, nullptr);

    Bytes plaque;
    plaque.str("plaque.tga").str("One").str("Two");
    std::unique_ptr<ZOLTObject> p(readWithMarker(17, plaque.data));
    EXPECT_EQ(static_cast<PlaqueObject*>(p.get())->plaqueTexture, "plaque.tga");
    // The two texts are joined with nothing between them.
    EXPECT_EQ(p->describe(), "OneTwo");

    Bytes lever;
    // The layout is the number of states, that many texture names, then the current state, counted
    // from 0; 2 is therefore the last of the three.
    lever.i16v(3).str("a.tga").str("b.tga").str("c.tga").i16v(2);
    std::unique_ptr<ZOLTObject> s(readWithMarker(19, lever.data));
    SwitchObject* sw = static_cast<SwitchObject*>(s.get());
    ASSERT_EQ(sw->stateTextures.count, 3);
    EXPECT_EQ(sw->stateTextures[2], "c.tga");
    EXPECT_EQ(sw->state, 2);

    Bytes book;
    book.str("Chapter one.");
    std::unique_ptr<ZOLTObject> b(readWithMarker(14, book.data));
    EXPECT_EQ(b->describe(), "Chapter one.");

    Bytes frames;
    frames.i16v(2).str("f0.tga").str("f1.tga");
    std::unique_ptr<ZOLTObject> a(readWithMarker(22, frames.data));
    AnimatedTexture* animation = static_cast<AnimatedObject*>(a.get())->animation;
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->frames.count, 2);
    EXPECT_EQ(animation->frames[1]->name, "f1.tga");
    // A quarter of a second for each frame, which is the rate the timing test below works with.
    EXPECT_FLOAT_EQ(animation->framePeriod, 0.25f);
}

// Zero, negative and missing counts must all leave the animation pointer null, so code using an
// animated object has to expect that.
TEST_F(Scenery, AnimatedObjectWithoutFramesHasNoAnimation) {
    Bytes none;
    none.i16v(0);
    std::unique_ptr<ZOLTObject> zero(readWithMarker(22, none.data));
    EXPECT_EQ(static_cast<AnimatedObject*>(zero.get())->animation, nullptr);
    Bytes negative;
    negative.i16v(-3);
    std::unique_ptr<ZOLTObject> minus(readWithMarker(22, negative.data));
    EXPECT_EQ(static_cast<AnimatedObject*>(minus.get())->animation, nullptr);
    // A record cut before its count reads the count as -1.
    const std::string cut = objecttest::object(22, Base(), {}, "");
    std::unique_ptr<ZOLTObject> truncated(make(cut));
    EXPECT_EQ(static_cast<AnimatedObject*>(truncated.get())->animation, nullptr);
    // A count larger than the data ends with it.
    Bytes big;
    big.i16v(30000).str("only.tga");
    std::unique_ptr<ZOLTObject> huge(make(objecttest::object(22, Base(), {}, big.data)));
    ASSERT_NE(static_cast<AnimatedObject*>(huge.get())->animation, nullptr);
    EXPECT_EQ(static_cast<AnimatedObject*>(huge.get())->animation->frames.count, 1);
}

TEST_F(Scenery, AnimationRunsAtFourFramesASecondFromLoading) {
    // The time is set before the object is made, because the animation counts from the moment of
    // loading and not from zero.
    config->time = 50.0f;
    Bytes frames;
    frames.i16v(3).str("f0.tga").str("f1.tga").str("f2.tga");
    std::unique_ptr<ZOLTObject> a(make(objecttest::object(22, Base(), {}, frames.data)));
    AnimatedTexture* animation = static_cast<AnimatedObject*>(a.get())->animation;
    // With 0.25 seconds a frame, 50.3 is 0.3 / 0.25 = 1.2 frames in and shows frame 1, 50.6 is 2.4
    // frames in and shows frame 2, and 50.8 is 3.2 frames in, which wraps round the three frames
    // to frame 0. Apart from the start, the times keep clear of the frame boundaries, so float
    // rounding cannot tip them over.
    const struct {
        float time;
        const char* frame;
    } cases[] = {{50.0f, "f0.tga"}, {50.3f, "f1.tga"}, {50.6f, "f2.tga"}, {50.8f, "f0.tga"}};
    for (const auto& c : cases) {
        config->time = c.time;
        EXPECT_EQ(animation->currentFrame()->name, c.frame) << c.time;
    }
}

TEST_F(Scenery, SwitchStepsThroughItsStatesAndRunsItsUseTriggers) {
    // The level has to be current before the switch is used, as its trigger fires the link into
    // the world's current level.
    useLevelWithListener();
    Bytes lever;
    lever.i16v(3).str("a.tga").str("b.tga").str("c.tga").i16v(2);
    SwitchObject* sw = static_cast<SwitchObject*>(
        make(objecttest::object(19, Base(), {objecttest::trigger(2, 44)}, lever.data)));
    // The switch was stored in its last state, 2 of 0 to 2, so the very first use already tests
    // the wrap to 0.
    sw->use();
    EXPECT_EQ(sw->state, 0);
    EXPECT_EQ(journal, std::vector<std::string>({"level trigger 44"}));
    sw->use();
    sw->use();
    EXPECT_EQ(sw->state, 2);
    sw->use();
    EXPECT_EQ(sw->state, 0);
    // Four uses so far, each of which ran the trigger exactly once.
    EXPECT_EQ(journal.size(), 4u);

    // Stored states outside the list still step into it.
    const struct { int before, after; } cases[] = {{7, 2}, {-5, 2}, {-1, 0}, {32767, 2}};
    // The expected state is the old one plus 1, modulo 3, with a negative remainder brought up by
    // 3: 7 gives 8 mod 3 = 2, -5 gives -4, remainder -1, so 2. For 32767 the sum 32768 does not
    // fit 16 bits and must be formed in a wider type to give 2.
    for (const auto& c : cases) {
        sw->state = static_cast<i16>(c.before);
        sw->use();
        EXPECT_EQ(sw->state, c.after) << c.before;
    }

    // Without states the state stays, and the triggers still run.
    Bytes empty;
    // A count of 0 with no names, then state 4. There is no count to wrap by, so a remainder must
    // not be taken here.
    empty.i16v(0).i16v(4);
    SwitchObject* bare = static_cast<SwitchObject*>(
        make(objecttest::object(19, Base(), {objecttest::trigger(2, 45)}, empty.data)));
    bare->use();
    EXPECT_EQ(bare->state, 4);
    // The journal still holds the entries of the first switch, so only the last one is compared.
    EXPECT_EQ(journal.back(), "level trigger 45");
}

TEST_F(Scenery, BooksRunTheirUseTriggers) {
    useLevelWithListener();
    Base mapBook;
    // One book has item id 315 and the other keeps the default id; running the Use triggers must
    // not depend on it.
    mapBook.itemId = 315;
    Bytes text;
    text.str("The map.");
    ZOLTObject* map = make(objecttest::object(14, mapBook, {objecttest::trigger(2, 61)}, text.data));
    // The second child is of kind 3, not the Use kind 2, so link 63 must not appear in the
    // journal.
    ZOLTObject* other = make(
        objecttest::object(14, Base(), {objecttest::trigger(2, 62), objecttest::trigger(3, 63)}, text.data));
    map->use();
    other->use();
    EXPECT_EQ(journal, std::vector<std::string>({"level trigger 61", "level trigger 62"}));
}

TEST_F(Scenery, DecorationDescribesItsMaterial) {
    World* world = World::instance();
    AnimatedTexture* stone = new AnimatedTexture();
    stone->description = "a mossy wall";
    // An empty material goes in first so that the mossy wall is number 1 counting from 0. A lookup
    // that counted from 1 would find the empty one. This needs the list to be empty when the test
    // begins.
    world->materials.add(new AnimatedTexture());
    world->materials.add(stone);
    Bytes part;
    part.u8v(0).u8v(0).i16v(1).str("").str("").str("").i16v(0);
    Base b;
    b.name = "picture";
    std::unique_ptr<ZOLTObject> withMaterial(make(objecttest::object(18, b, {}, part.data)));
    withMaterial->initGraphics(nullptr);
    // The material's description takes the place of the object's name; without a material the name
    // is used with "a" before it, as below.
    EXPECT_EQ(withMaterial->describe(), "You see a mossy wall.");

    Bytes none;
    // In 16 bits 65535 has the same pattern as -1, and it must come out as no material rather than
    // as an index.
    none.u8v(0).u8v(0).i16v(65535).str("").str("").str("").i16v(0);
    std::unique_ptr<ZOLTObject> without(make(objecttest::object(18, b, {}, none.data)));
    without->initGraphics(nullptr);
    EXPECT_EQ(without->describe(), "You see a picture.");

    // A material past the list is no material.
    Bytes distant;
    distant.u8v(0).u8v(0).i16v(40).str("").str("").str("").i16v(0);
    std::unique_ptr<ZOLTObject> outside(make(objecttest::object(18, b, {}, distant.data)));
    outside->initGraphics(nullptr);
    EXPECT_EQ(static_cast<DecoObject*>(outside.get())->material, nullptr);
    EXPECT_EQ(outside->describe(), "You see a picture.");
}

// One heading with the expected direction of the picture and the box around its four corners. The
// square is flat, so low and high agree along the axis of the normal.
struct WallSquareCase {
    // Counted in eighths of a turn: 0 looks along +z, 2 along +x, 4 along -z and 6 along -x.
    int heading;
    Vector3 normal;
    Vector3 low, high; // the square's box, relative to the object's position
};

TEST_F(Scenery, WallSquareFacesBackAgainstTheHeadingAndSitsOnTheWall) {
    // In every row the normal is the reverse of the heading, the square lies 18.75 from the object
    // along the heading, reaches 40 to either side and spans heights 80 to 160.
    const WallSquareCase cases[] = {
        {0, Vector3(0, 0, -1), Vector3(-40, 80, 18.75f), Vector3(40, 160, 18.75f)},
        {2, Vector3(-1, 0, 0), Vector3(18.75f, 80, -40), Vector3(18.75f, 160, 40)},
        {4, Vector3(0, 0, 1), Vector3(-40, 80, -18.75f), Vector3(40, 160, -18.75f)},
        {6, Vector3(1, 0, 0), Vector3(-18.75f, 80, -40), Vector3(-18.75f, 160, 40)},
    };
    for (const WallSquareCase& c : cases) {
        Base b;
        // A place away from the origin, in tile, fine step and height, so that corners left
        // relative to the object instead of placed in the world would fail.
        b.tileX = 3;
        b.tileY = 5;
        b.subX = 2;
        b.subY = 6;
        b.z = 16;
        b.heading = c.heading;
        Bytes part;
        part.str("plaque.tga").str("").str("");
        std::unique_ptr<ZOLTObject> o(make(objecttest::object(17, b, {}, part.data)));
        o->initGraphics(nullptr);
        PlaqueObject* plaque = static_cast<PlaqueObject*>(o.get());
        const Vector3 at = o->worldPosition();
        // The bounds start inside out, so the first corner replaces both of them.
        Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const NormalVertex& v : plaque->wallQuad) {
            EXPECT_NEAR(v.nx, c.normal.x, 1e-5f) << c.heading;
            EXPECT_NEAR(v.ny, c.normal.y, 1e-5f) << c.heading;
            EXPECT_NEAR(v.nz, c.normal.z, 1e-5f) << c.heading;
            lo = Vector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = Vector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
        const float tol = 1e-3f;
        EXPECT_NEAR(lo.x - at.x, c.low.x, tol) << c.heading;
        EXPECT_NEAR(lo.y - at.y, c.low.y, tol) << c.heading;
        EXPECT_NEAR(lo.z - at.z, c.low.z, tol) << c.heading;
        EXPECT_NEAR(hi.x - at.x, c.high.x, tol) << c.heading;
        EXPECT_NEAR(hi.y - at.y, c.high.y, tol) << c.heading;
        EXPECT_NEAR(hi.z - at.z, c.high.z, tol) << c.heading;
        // Texture top left at the first corner, the strip order kept.
        EXPECT_EQ(plaque->wallQuad[0].u, 0.0f);
        EXPECT_EQ(plaque->wallQuad[0].v, 0.0f);
        EXPECT_EQ(plaque->wallQuad[3].u, 1.0f);
        EXPECT_EQ(plaque->wallQuad[3].v, 1.0f);
        // Corner 2 is on the lower edge while corner 0, with v = 0, is on the upper one, so the
        // picture stands upright.
        EXPECT_NEAR(plaque->wallQuad[2].y - at.y, 80.0f, tol) << "lower edge 80 above the object";
    }

    // A switch hangs 20 lower, its square as large.
    Base b;
    Bytes part;
    part.i16v(1).str("up.tga").i16v(0);
    std::unique_ptr<ZOLTObject> s(make(objecttest::object(19, b, {}, part.data)));
    s->initGraphics(nullptr);
    SwitchObject* sw = static_cast<SwitchObject*>(s.get());
    // The plaque's edges at 80 and 160 less 20 give 60 and 140, so the square is still 80 high.
    EXPECT_NEAR(sw->wallQuad[2].y - s->worldPosition().y, 60.0f, 1e-4f);
    EXPECT_NEAR(sw->wallQuad[0].y - s->worldPosition().y, 140.0f, 1e-4f);
}

TEST_F(Scenery, WallSquareIsPickedFromTheFrontOnly) {
    Base b;
    b.tileX = 1;
    b.tileY = 1;
    Bytes part;
    part.str("plaque.tga").str("").str("");
    std::unique_ptr<ZOLTObject> o(make(objecttest::object(17, b, {}, part.data)));
    o->initGraphics(nullptr);
    const Vector3 at = o->worldPosition();
    // Heading 0: the picture faces -z from z + 18.75.
    const float wallZ = at.z + 18.75f;
    // Each point is 10 inside two edges, near one corner. A pick that tried only one of the
    // square's two triangles would miss at least one of them.
    const Vector3 points[] = {Vector3(-30, 90, 0), Vector3(30, 90, 0), Vector3(-30, 150, 0),
                              Vector3(30, 150, 0)};
    for (const Vector3& p : points) {
        PickQuery front;
        // The ray runs straight along z from 300 before the wall to 300 behind it, so x and y at
        // the hit are those of the point.
        front.start = Vector3(at.x + p.x, at.y + p.y, wallZ - 300.0f);
        front.end = Vector3(at.x + p.x, at.y + p.y, wallZ + 300.0f);
        front.update();
        o->pick(front);
        EXPECT_EQ(front.hitObject, o.get()) << p.x << "," << p.y;
        EXPECT_EQ(front.hitKind, PICK_HIT_OBJECT);
        EXPECT_NEAR(front.hitPoint.z, wallZ, 1e-3f);

        // The same segment with its ends exchanged, in a new query, so that the hit from the front
        // cannot be taken for one from behind.
        PickQuery back;
        back.start = front.end;
        back.end = front.start;
        back.update();
        o->pick(back);
        EXPECT_EQ(back.hitObject, nullptr) << "from behind";
    }
    PickQuery beside;
    // 60 to the side is 20 past the square's edge at 40, while height 120 is its middle, so only
    // the width can rule the hit out.
    beside.start = Vector3(at.x + 60.0f, at.y + 120.0f, wallZ - 300.0f);
    beside.end = Vector3(at.x + 60.0f, at.y + 120.0f, wallZ + 300.0f);
    beside.update();
    o->pick(beside);
    EXPECT_EQ(beside.hitObject, nullptr);
}

// Objects are made straight from the factory without a record, so the type must already be set
// when createByType returns.
TEST_F(Scenery, EveryClassOfItsTypeId) {
    const int ids[] = {8, 14, 16, 17, 18, 19, 20, 21, 22};
    for (int id : ids) {
        std::unique_ptr<ZOLTObject> o(ZOLTObject::createByType(static_cast<u8>(id)));
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->type, id);
    }
}

} // namespace
