// Doors, locks and keys: their records, the door's state machine with its
// lock and triggers, keys, motion and matrices, and the meshes drawn, picked
// and collided on the headless device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CollisionSupport.h"
#include "ObjectTestSupport.h"
#include "core/Stream.h"
#include "graphics/Mesh.h"
#include "graphics/TextureHandle.h"
#include "models/Collision.h"
#include "objects/DoorObject.h"
#include "objects/KeyObject.h"
#include "objects/LockObject.h"
#include "objects/Trigger.h"
#include "overlay/Sprite.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/graphics/GfxTestSupport.h"
#include "tests/world/WorldObjects.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

using objecttest::BaseFields;
using objecttest::Bytes;
using worldtest::LevelBuilder;
using worldtest::RecordingObject;

// Two different links let fired() tell the triggers apart: the recorder writes the link into its
// journal line, so an open counts under 50 and a use under 60.
const u32 OPEN_LINK = 50, USE_LINK = 60;

// A door with an Open and a Use trigger; the level's one object records the
// links they fire.
struct DoorRig {
    // The config has to exist before the door moves, since the motion test writes its frameTime
    // into globalConfig after building the rig. Publishing the map as the world's current one is
    // what lets a fired link reach the recorder.
    DoorRig() {
        coretest::makeConfig("/tmp/");
        openTrigger.kind = TRIGGER_OPEN;
        openTrigger.targetLink = OPEN_LINK;
        useTrigger.kind = TRIGGER_USE;
        useTrigger.targetLink = USE_LINK;
        door.name = "oak door";
        door.addChild(&openTrigger, true);
        door.addChild(&useTrigger, true);
        map.addObject(&recorder);
        World::instance()->currentMap = &map;
    }
    // World keeps a raw pointer to this rig's map. The destructor body runs before the members are
    // destroyed, so the pointer is cleared while the map still exists.
    ~DoorRig() { World::instance()->currentMap = nullptr; }
    // Attaches the rig's single lock member, so call it at most once per rig. The default id 3 is
    // the one the fitting key in the key test carries.
    LockObject* addLock(bool locked, int id = 3) {
        lock.locked = locked;
        lock.lockId = static_cast<u8>(id);
        door.addChild(&lock, true);
        return &lock;
    }
    // Compares whole journal lines, leading space included, and adds each comparison as 0 or 1. A
    // link that fired twice therefore counts 2, and link 5 would not match a line for link 50.
    int fired(u32 link) const {
        int n = 0;
        for (const std::string& line : journal)
            n += line == " trigger " + std::to_string(link);
        return n;
    }

    // Members are destroyed in reverse order: the map goes first, while the recorder it points to
    // is still alive, and the recorder goes before the journal it writes to. Keep this order when
    // adding members.
    DoorObject door;
    Trigger openTrigger, useTrigger;
    LockObject lock;
    std::vector<std::string> journal;
    RecordingObject recorder{OBJECT_SCENERY, &journal};
    Map map;
};

TEST(DoorRecord, DoorWithALockAndAKey) {
    coretest::makeConfig("/tmp/");
    BaseFields doorBase;
    // The 1 announces one nested child. Byte 11 then leads the lock's record and selects its
    // class, just as the first byte of the key record below selects the key's.
    Bytes b = objecttest::baseRecord(doorBase, 1);
    b.u8v(11);
    Bytes lock = objecttest::baseRecord(BaseFields());
    // The lock's own fields follow its base record: id 3, then a non-zero byte for locked.
    lock.u8v(3).u8v(1);
    b.data += lock.data;
    // The door's own fields come after its children: texture name, kind 2 (the portcullis), then
    // openness as a float. Reading them before the nested lock would misplace everything that
    // follows.
    b.str("door.tga").u8v(2);
    objecttest::f32v(b, 0.25f);
    // A guard byte after the record. Reading it back at the end shows that the door consumed
    // exactly its own bytes, neither stopping early nor running on.
    b.u8v(0x5A);
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    std::unique_ptr<ZOLTObject> o(ZOLTObject::createByType(15));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->type, OBJECT_DOOR);
    o->loadFromStream(s);
    DoorObject* door = static_cast<DoorObject*>(o.get());
    EXPECT_EQ(door->doorTexture, "door.tga");
    EXPECT_EQ(door->kind, DOOR_PORTCULLIS);
    EXPECT_EQ(door->openness, 0.25f);
    // A door loaded a quarter open is still at rest: openness comes from the record, while
    // movement starts only through an action.
    EXPECT_EQ(door->state, DOOR_AT_REST);
    EXPECT_EQ(door->mesh, nullptr);
    ASSERT_NE(door->findLock(), nullptr);
    EXPECT_EQ(door->findLock()->type, OBJECT_LOCK);
    EXPECT_EQ(door->findLock()->lockId, 3);
    EXPECT_TRUE(door->findLock()->locked);
    EXPECT_EQ(door->findLock()->parent, door);
    EXPECT_EQ(door->otherChildren.count, 1);
    EXPECT_EQ(s.readByte(), 0x5A);

    // The worked key record, 56 bytes with its type id.
    const unsigned char key[] = {0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02,
                                 0x01, 0x00, 0x00, 0x00, 0x00, 0x6B, 0x65, 0x79, 0x2E, 0x74, 0x67, 0x61,
                                 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x05, 0x00, 0x04, 0x00, 0x02,
                                 0x00, 0x01, 0x00, 0x28, 0x00, 0x61, 0x00, 0x6B, 0x65, 0x79, 0x00, 0x6B,
                                 0x65, 0x79, 0x73, 0x00, 0x00, 0x00, 0x00, 0x07};
    ASSERT_EQ(sizeof(key), 56u);
    InStream ks(key, sizeof(key));
    // The type byte is taken off the stream here, by the caller, and loadFromStream reads the
    // remaining 55 bytes. The isAtEnd check shows that nothing is left over.
    std::unique_ptr<ZOLTObject> k(ZOLTObject::createByType(ks.readByte()));
    ASSERT_NE(k, nullptr);
    k->loadFromStream(ks);
    EXPECT_TRUE(ks.isAtEnd());
    EXPECT_EQ(k->type, OBJECT_KEY);
    EXPECT_EQ(static_cast<KeyObject*>(k.get())->keyId, 7);
    EXPECT_EQ(k->itemId, 256u);
    EXPECT_EQ(k->name, "key");
    EXPECT_EQ(k->worldPosition(), Vector3(539.0625f, 42.625f, 960.9375f));
}

// Two kinds of damaged openness behave differently. NaN and the infinities are replaced by 0 on
// load, while a missing float reads as the finite value -1 and is kept as it is. Missing bytes
// read as 0, which gives kind 0, lock id 0 and an unlocked lock.
TEST(DoorRecord, TruncatedOrNonFiniteOpennessLeavesAClosedDoor) {
    coretest::makeConfig("/tmp/");
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        Bytes b = objecttest::baseRecord(BaseFields());
        b.str("door.tga").u8v(0);
        objecttest::f32v(b, bad);
        InStream s(b.data.data(), static_cast<u32>(b.data.size()));
        DoorObject door;
        door.loadFromStream(s);
        EXPECT_EQ(door.openness, 0.0f) << bad;
    }
    Bytes b = objecttest::baseRecord(BaseFields());
    b.str("door.tga");
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    DoorObject door;
    door.loadFromStream(s);
    EXPECT_EQ(door.kind, 0);
    EXPECT_EQ(door.openness, -1.0f) << "the stream's sentinel";
    Bytes l = objecttest::baseRecord(BaseFields());
    InStream ls(l.data.data(), static_cast<u32>(l.data.size()));
    LockObject lock;
    lock.loadFromStream(ls);
    EXPECT_EQ(lock.lockId, 0);
    EXPECT_FALSE(lock.locked);
}

// The test's own names for the door's five entry points; the switch in the table test maps them to
// calls.
enum Action { USE, TOGGLE, OPEN, CLOSE, HIT };
// UNLOCKED is kept apart from NO_LOCK because bashing also removes a lock that is not locked,
// although using the door treats the two alike.
enum LockKind { NO_LOCK, UNLOCKED, LOCKED };

// The table pins these rules. A lock stops only use(), and only on a closed door at rest; toggle()
// and open() ignore it. open() and close() leave a moving door alone, use() and toggle() reverse
// it, and hit() works only on a closed door at rest.
TEST(DoorStates, EveryActionInEveryState) {
    struct Case {
        int state;
        float openness;
        LockKind lock;
        Action action;
        // The state right after the call, before any update().
        int newState;
        // Open triggers fire when a door that was not already opening starts to open. Use triggers
        // fire on every use(), even one that a lock refuses.
        int openFires, useFires;
        bool lockRemoved;
    } cases[] = {
        // closed at rest
        {DOOR_AT_REST, 0.0f, NO_LOCK, USE, DOOR_OPENING, 1, 1, false},
        {DOOR_AT_REST, 0.0f, UNLOCKED, USE, DOOR_OPENING, 1, 1, false},
        {DOOR_AT_REST, 0.0f, LOCKED, USE, DOOR_AT_REST, 0, 1, false},
        {DOOR_AT_REST, 0.0f, LOCKED, TOGGLE, DOOR_OPENING, 1, 0, false},
        {DOOR_AT_REST, 0.0f, LOCKED, OPEN, DOOR_OPENING, 1, 0, false},
        {DOOR_AT_REST, 0.0f, NO_LOCK, CLOSE, DOOR_AT_REST, 0, 0, false},
        {DOOR_AT_REST, 0.0f, LOCKED, HIT, DOOR_OPENING, 1, 0, true},
        {DOOR_AT_REST, 0.0f, UNLOCKED, HIT, DOOR_OPENING, 1, 0, true},
        {DOOR_AT_REST, 0.0f, NO_LOCK, HIT, DOOR_OPENING, 1, 0, false},
        // partly open at rest
        {DOOR_AT_REST, 0.5f, LOCKED, USE, DOOR_CLOSING, 0, 1, false},
        {DOOR_AT_REST, 0.5f, NO_LOCK, TOGGLE, DOOR_CLOSING, 0, 0, false},
        {DOOR_AT_REST, 0.5f, NO_LOCK, OPEN, DOOR_OPENING, 1, 0, false},
        {DOOR_AT_REST, 0.5f, NO_LOCK, CLOSE, DOOR_CLOSING, 0, 0, false},
        {DOOR_AT_REST, 0.5f, LOCKED, HIT, DOOR_AT_REST, 0, 0, false},
        // fully open at rest
        {DOOR_AT_REST, 1.0f, NO_LOCK, USE, DOOR_CLOSING, 0, 1, false},
        {DOOR_AT_REST, 1.0f, NO_LOCK, TOGGLE, DOOR_CLOSING, 0, 0, false},
        {DOOR_AT_REST, 1.0f, NO_LOCK, OPEN, DOOR_AT_REST, 0, 0, false},
        {DOOR_AT_REST, 1.0f, NO_LOCK, CLOSE, DOOR_CLOSING, 0, 0, false},
        {DOOR_AT_REST, 1.0f, NO_LOCK, HIT, DOOR_AT_REST, 0, 0, false},
        // opening
        {DOOR_OPENING, 0.0f, LOCKED, USE, DOOR_CLOSING, 0, 1, false},
        {DOOR_OPENING, 0.3f, NO_LOCK, TOGGLE, DOOR_CLOSING, 0, 0, false},
        {DOOR_OPENING, 0.3f, NO_LOCK, OPEN, DOOR_OPENING, 0, 0, false},
        {DOOR_OPENING, 0.3f, NO_LOCK, CLOSE, DOOR_OPENING, 0, 0, false},
        {DOOR_OPENING, 0.0f, LOCKED, HIT, DOOR_OPENING, 0, 0, false},
        // closing
        {DOOR_CLOSING, 0.3f, LOCKED, USE, DOOR_OPENING, 1, 1, false},
        {DOOR_CLOSING, 0.3f, LOCKED, TOGGLE, DOOR_OPENING, 1, 0, false},
        {DOOR_CLOSING, 0.3f, NO_LOCK, OPEN, DOOR_CLOSING, 0, 0, false},
        {DOOR_CLOSING, 0.3f, NO_LOCK, CLOSE, DOOR_CLOSING, 0, 0, false},
        {DOOR_CLOSING, 0.0f, NO_LOCK, HIT, DOOR_CLOSING, 0, 0, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        // A fresh rig for each row, so that neither journal entries nor a bashed lock carry over
        // into the next case.
        DoorRig rig;
        if (c.lock != NO_LOCK)
            rig.addLock(c.lock == LOCKED);
        rig.door.state = c.state;
        rig.door.openness = c.openness;
        switch (c.action) {
        case USE:
            rig.door.use();
            break;
        case TOGGLE:
            rig.door.toggle();
            break;
        case OPEN:
            rig.door.open();
            break;
        case CLOSE:
            rig.door.close();
            break;
        case HIT:
            rig.door.hit(2);
            break;
        }
        EXPECT_EQ(rig.door.state, c.newState) << "case " << i;
        // Actions change only the state. Openness moves in update(), which is not called here, so
        // it must still equal the starting value exactly.
        EXPECT_EQ(rig.door.openness, c.openness) << "case " << i;
        EXPECT_EQ(rig.fired(OPEN_LINK), c.openFires) << "case " << i;
        EXPECT_EQ(rig.fired(USE_LINK), c.useFires) << "case " << i;
        if (c.lock != NO_LOCK) {
            // A removed lock must vanish from findLock() and from both child lists. The lock
            // itself is a member of the rig, so its locked flag can still be read afterwards.
            EXPECT_EQ(rig.door.findLock() == nullptr, c.lockRemoved) << "case " << i;
            EXPECT_EQ(rig.door.allChildren.countOf(&rig.lock), c.lockRemoved ? 0 : 1) << "case " << i;
            // The two triggers do not count in otherChildren, so an attached lock makes the count
            // exactly 1 and a removed one makes it 0.
            EXPECT_EQ(rig.door.otherChildren.count, c.lockRemoved ? 0 : 1) << "case " << i;
            EXPECT_EQ(rig.lock.locked, c.lock == LOCKED) << "bashing does not unlock the lock; case " << i;
        }
    }
}

// Three uses give opening, closing, opening: two starts of opening, hence two open events, but
// three use events. Openness stays 0 throughout, because a door at 0 that is closing comes to rest
// only in update().
TEST(DoorStates, UsingAMovingDoorReversesItAndRunsTheOpenTriggersAgain) {
    DoorRig rig;
    rig.door.use();
    rig.door.use();
    EXPECT_EQ(rig.door.state, DOOR_CLOSING);
    rig.door.use();
    EXPECT_EQ(rig.door.state, DOOR_OPENING);
    EXPECT_EQ(rig.fired(OPEN_LINK), 2);
    EXPECT_EQ(rig.fired(USE_LINK), 3);
}

// useWith() returns true when the object was a key, whether or not it fitted, and false for null
// or any other object. Callers must look at the lock to learn what happened.
TEST(DoorKeys, KeysLockAndUnlockOnlyTheirLock) {
    DoorRig rig;
    KeyObject key, other;
    key.keyId = 3;
    other.keyId = 4;
    DoorObject notAKey;
    EXPECT_FALSE(rig.door.useWith(&notAKey));
    EXPECT_FALSE(rig.door.useWith(nullptr));
    EXPECT_TRUE(rig.door.useWith(&key)) << "no lock: the door still dealt with the key";
    LockObject* lock = rig.addLock(false, 3);
    // Key 4 against lock 3 changes nothing, while key 3 toggles the lock: unlocked to locked, then
    // back on the next use.
    EXPECT_TRUE(rig.door.useWith(&other));
    EXPECT_FALSE(lock->locked);
    EXPECT_TRUE(rig.door.useWith(&key));
    EXPECT_TRUE(lock->locked);
    rig.door.state = DOOR_OPENING; // locking works whatever the door does
    EXPECT_TRUE(rig.door.useWith(&key));
    EXPECT_FALSE(lock->locked);
    EXPECT_TRUE(rig.door.useWith(&key));
    EXPECT_TRUE(lock->locked);
    EXPECT_EQ(rig.door.state, DOOR_OPENING);
    EXPECT_EQ(rig.fired(OPEN_LINK) + rig.fired(USE_LINK), 0);
}

// Openness grows by 1.2 a second, which is 0.12 a frame here. Eight frames reach 0.96; the ninth
// would reach 1.08, so it is cut to 1 and the door comes to rest.
TEST(DoorMotion, FullSwingTakesNineFramesOfATenthOfASecond) {
    DoorRig rig;
    // Set after the rig is built, because the rig's constructor calls makeConfig.
    globalConfig->frameTime = 0.1f;
    rig.door.open();
    for (int frame = 1; frame <= 9; ++frame) {
        rig.door.update();
        if (frame < 9) {
            EXPECT_EQ(rig.door.state, DOOR_OPENING) << frame;
            // The tolerance covers the rounding of repeated float additions. The end positions are
            // compared exactly, because there the value is set to the limit.
            EXPECT_NEAR(rig.door.openness, 0.12f * frame, 1e-5f) << frame;
        }
    }
    EXPECT_EQ(rig.door.state, DOOR_AT_REST);
    EXPECT_EQ(rig.door.openness, 1.0f);
    // Once the door is at rest another update() must leave the matrix untouched, so it is compared
    // as a whole.
    const Matrix atRest = rig.door.doorMatrix;
    rig.door.update();
    EXPECT_EQ(rig.door.doorMatrix, atRest);
    rig.door.close();
    for (int frame = 0; frame < 9; ++frame)
        rig.door.update();
    EXPECT_EQ(rig.door.state, DOOR_AT_REST);
    EXPECT_EQ(rig.door.openness, 0.0f);
}

TEST(DoorMotion, LeafSwingsAboutItsHingeAndThePortcullisRises) {
    DoorObject leaf;
    leaf.pivot = Vector3(100.0f, 10.0f, 200.0f);
    leaf.updateMatrix();
    // The hinge is the leaf's local origin, so it has to land on the pivot at any openness. The
    // leaf extends from there to local x = -187.5.
    EXPECT_EQ(leaf.doorMatrix.transformPoint(Vector3(0, 0, 0)), leaf.pivot);
    Vector3 free = leaf.doorMatrix.transformPoint(Vector3(-187.5f, 0, 0));
    EXPECT_NEAR(free.x, 100.0f - 187.5f, 1e-3f);
    EXPECT_NEAR(free.z, 200.0f, 1e-3f);
    leaf.openness = 1.0f;
    // Setting openness does not move the leaf by itself; the matrix has to be rebuilt before it is
    // read.
    leaf.updateMatrix();
    free = leaf.doorMatrix.transformPoint(Vector3(-187.5f, 0, 0)) - leaf.pivot;
    const float angle = std::atan2(free.z, free.x) - std::atan2(0.0f, -187.5f);
    // The difference of two atan2 results can be off by a full turn. The remainder folds it into
    // half a turn either way, and fabs drops the direction, so only the size of the swing is
    // tested.
    EXPECT_NEAR(std::fabs(std::remainder(angle, 6.2831853f)), 2.0420351f, 1e-4f) << "117 degrees";
    EXPECT_EQ(leaf.doorMatrix.transformPoint(Vector3(0, 0, 0)), leaf.pivot);

    DoorObject grid;
    grid.kind = DOOR_PORTCULLIS;
    grid.pivot = leaf.pivot;
    grid.openness = 1.0f;
    grid.baseAngle = 1.5707964f;
    grid.updateMatrix();
    const Vector3 corner = grid.doorMatrix.transformPoint(Vector3(-187.5f, 0, 0));
    // Full openness lifts the grid by 300, from pivot height 10 to 310. The base angle turns the
    // local x extent into z, and openness adds no swing, so x stays at the pivot.
    EXPECT_NEAR(corner.y, 310.0f, 1e-3f);
    EXPECT_NEAR(corner.x, 100.0f, 1e-3f) << "turned a quarter";
    EXPECT_NEAR(std::fabs(corner.z - 200.0f), 187.5f, 1e-3f);
}

// The meshes on the headless device, with the door hung in a level.
class DoorGraphics : public gfxtest::DriverTest {
  protected:
    // The driver has to start before the level is loaded. The frame in tile (1, 1) matters because
    // the door takes its pivot from that tile's doorAnchor.
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        LevelBuilder level(3, 3);
        // Door frame across tile (1, 1), heading 0, on the line at fine y 4.
        level.tile(1, 1).decorations.push_back({0, 0, 0, 0, 0, 4});
        map.reset(worldtest::loadMap(level.bytes()));
        ASSERT_TRUE(map->getTile(1, 1)->hasDoorFrame());
    }
    // Undoes SetUp in reverse: the map goes while the driver is still there.
    void TearDown() override {
        map.reset();
        DriverTest::TearDown();
    }
    // Builds a door that is not added to the map; each test passes the map to initGraphics() and
    // releaseGraphics() itself. The leaf and icon textures have different names so that mixing
    // them up would show.
    std::unique_ptr<DoorObject> door(int kind, int heading = 0) {
        std::unique_ptr<DoorObject> d(new DoorObject());
        d->setPosition(1, 1, 4, 0, 4);
        d->kind = kind;
        d->heading = static_cast<i16>(heading);
        d->doorTexture = "door.tga";
        d->textureName = "door_icon.tga";
        return d;
    }
    // Reads the mesh's raw vertex memory as NormalVertex, the layout these door meshes use. The
    // mesh must exist, so assert on it first.
    const NormalVertex* vertices(DoorObject& d) {
        return reinterpret_cast<const NormalVertex*>(d.mesh->vertices);
    }
    std::unique_ptr<Map> map;
};

TEST_F(DoorGraphics, LeavesAndTheirTextureRows) {
    // Kind 7 is no named door kind here and must come out exactly like a plain door. A wall-mapped
    // leaf shows only the middle half of the texture's width, 0.25 to 0.75.
    struct Case {
        int kind;
        float uLeft, uRight;
    } cases[] = {{DOOR_PLAIN, 0.0f, 1.0f}, {7, 0.0f, 1.0f}, {DOOR_WALL_MAPPED, 0.25f, 0.75f}};
    for (const Case& c : cases) {
        std::unique_ptr<DoorObject> d = door(c.kind);
        d->initGraphics(map.get());
        ASSERT_NE(d->mesh, nullptr);
        ASSERT_EQ(d->mesh->vertexCount, 8);
        ASSERT_EQ(d->mesh->indexCount, 36);
        ASSERT_NE(d->texture, nullptr);
        EXPECT_EQ(d->texture->name, "door.tga");
        ASSERT_NE(d->billboardTexture, nullptr);
        EXPECT_EQ(d->billboardTexture->name, "door_icon.tga");
        ASSERT_NE(d->icon, nullptr) << "the inventory icon";
        EXPECT_EQ(d->icon->texture, "door_icon.tga");
        EXPECT_EQ(d->icon->position[0], 0.0f);
        EXPECT_EQ(d->icon->position[1], 0.0f);
        EXPECT_EQ(d->pivot, map->getTile(1, 1)->doorAnchor);
        // A wall-mapped leaf takes v from world height through wallV, so its rows depend on the
        // pivot's height. Other leaves use fixed rows whatever their height.
        const float vTop = c.kind == DOOR_WALL_MAPPED ? WorldUnits::wallV(d->pivot.y + 318.75f) : 0.203125f;
        const float vBottom = c.kind == DOOR_WALL_MAPPED ? WorldUnits::wallV(d->pivot.y) : 1.0f;
        const NormalVertex* v = vertices(*d);
        // Corners run top left, top right, bottom left, bottom right. The second four vertices
        // repeat them at z = 7.5 with the normal reversed, which is why the loop indexes with i %
        // 4.
        const float expected[4][4] = {{-187.5f, 318.75f, c.uLeft, vTop},
                                      {0.0f, 318.75f, c.uRight, vTop},
                                      {-187.5f, 0.0f, c.uLeft, vBottom},
                                      {0.0f, 0.0f, c.uRight, vBottom}};
        for (int i = 0; i < 8; ++i) {
            const float* e = expected[i % 4];
            EXPECT_EQ(v[i].x, e[0]) << c.kind << " vertex " << i;
            EXPECT_EQ(v[i].y, e[1]) << c.kind << " vertex " << i;
            EXPECT_EQ(v[i].z, i < 4 ? -7.5f : 7.5f) << c.kind << " vertex " << i;
            EXPECT_EQ(v[i].nz, i < 4 ? -1.0f : 1.0f) << c.kind << " vertex " << i;
            EXPECT_EQ(v[i].u, e[2]) << c.kind << " vertex " << i;
            EXPECT_EQ(v[i].v, e[3]) << c.kind << " vertex " << i;
        }
        // The first face is two triangles sharing the diagonal from corner 0 to corner 3.
        const u16 first[6] = {0, 1, 3, 0, 3, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(d->mesh->indices[i], first[i]);
        EXPECT_EQ(d->mesh->indices[35], 7);
        d->render();
        EXPECT_EQ(driver->samplerStages[0].tileV, c.kind == DOOR_WALL_MAPPED);
        EXPECT_FALSE(driver->samplerStages[0].tileU);
        d->releaseGraphics(map.get());
        EXPECT_EQ(d->mesh, nullptr);
        EXPECT_EQ(d->texture, nullptr);
        EXPECT_EQ(d->icon, nullptr);
        EXPECT_EQ(d->billboardTexture, nullptr);
    }
}

TEST_F(DoorGraphics, PortcullisBars) {
    // Heading 2 must give a base angle of a quarter turn.
    std::unique_ptr<DoorObject> d = door(DOOR_PORTCULLIS, 2);
    d->initGraphics(map.get());
    ASSERT_NE(d->mesh, nullptr);
    // Three uprights and four cross bars make seven boxes, with 8 vertices and 36 indices each: 56
    // and 252.
    ASSERT_EQ(d->mesh->vertexCount, 56);
    ASSERT_EQ(d->mesh->indexCount, 252);
    EXPECT_EQ(d->baseAngle, 1.5707964f);
    const NormalVertex* v = vertices(*d);
    // Distances from the hinge to each upright's nearer edge. A bar is 11.25 wide, so the first
    // spans x = -36.25 to -25.
    const float uprights[3] = {25.0f, 88.0f, 150.0f};
    for (int b = 0; b < 3; ++b) {
        const NormalVertex* box = v + 8 * b;
        EXPECT_EQ(box[0].x, -(uprights[b] + 11.25f)) << b;
        EXPECT_EQ(box[1].x, -uprights[b]) << b;
        EXPECT_EQ(box[0].y, 318.75f);
        EXPECT_EQ(box[3].y, 0.0f);
        EXPECT_EQ(box[0].z, -5.625f);
        EXPECT_EQ(box[4].z, 5.625f);
        EXPECT_EQ(box[0].u, 0.0f);
        EXPECT_EQ(box[1].u, 1.0f);
        EXPECT_EQ(box[0].v, 0.0f);
        EXPECT_EQ(box[2].v, 1.0f);
    }
    // Bottom heights of the cross bars, each 9.375 tall; the top one ends at 282.375, below the
    // uprights' 318.75. They are 4.6875 deep on each side against the uprights' 5.625, so the
    // front faces never coincide.
    const float crossBars[4] = {34.0f, 113.0f, 193.0f, 273.0f};
    for (int b = 0; b < 4; ++b) {
        // Cross bars follow the three uprights in the vertex buffer, so the first one starts at
        // vertex 24.
        const NormalVertex* box = v + 8 * (3 + b);
        EXPECT_EQ(box[2].y, crossBars[b]) << b;
        EXPECT_EQ(box[0].y, crossBars[b] + 9.375f) << b;
        EXPECT_EQ(box[0].x, -187.5f);
        EXPECT_EQ(box[1].x, 0.0f);
        EXPECT_EQ(box[0].z, -4.6875f);
        EXPECT_EQ(box[0].u, 1.0f) << "u 1 at the top";
        EXPECT_EQ(box[2].u, 0.0f);
        EXPECT_EQ(box[0].v, 0.0f) << "v 0 at x = -187.5";
        EXPECT_EQ(box[1].v, 1.0f);
    }
    // Each box's indices must be offset by its own first vertex. For box 2, index 74 has to be 19,
    // that is 3 + 16.
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ(d->mesh->indices[36 * b + 2], 3 + 8 * b) << b;
    d->render();
    EXPECT_FALSE(driver->samplerStages[0].tileV);
    d->releaseGraphics(map.get());
}

TEST_F(DoorGraphics, BlocksOnlyAtRestAndLeavesThePacketAsItFoundIt) {
    std::unique_ptr<DoorObject> d = door(DOOR_PLAIN);
    d->initGraphics(map.get());
    ASSERT_NE(d->mesh, nullptr);
    // Walk at the leaf from the -z side, through its middle.
    const Vector3 middle = d->doorMatrix.transformPoint(Vector3(-93.75f, 150.0f, 0.0f));
    // Sweeps an ellipsoid 200 units along z through the leaf's middle. After collide() the packet
    // must again hold the identity transform and world-space points, whether or not there was a
    // hit, because other objects may be tested with the same packet.
    auto sweep = [&](DoorObject& door) {
        CollisionPacket packet = testsupport::sweepPacket(
            middle - Vector3(0.0f, 0.0f, 100.0f), Vector3(0.0f, 0.0f, 200.0f), Vector3(30.0f, 50.0f, 30.0f));
        door.collide(packet);
        EXPECT_EQ(packet.transform, Matrix());
        EXPECT_EQ(packet.pointsInWorldSpace, 1);
        return packet.foundCollision == 1;
    };
    EXPECT_TRUE(sweep(*d));
    // Only the state changes; openness is still 0 and the mesh stays in place. The missing hit
    // therefore comes from the state alone.
    d->state = DOOR_OPENING;
    EXPECT_FALSE(sweep(*d)) << "a moving door does not block";
    d->state = DOOR_AT_REST;
    d->releaseGraphics(map.get());
    EXPECT_FALSE(sweep(*d)) << "no mesh";
}

TEST_F(DoorGraphics, PickHitsInWorldSpaceAndRestoresTheRay) {
    std::unique_ptr<DoorObject> d = door(DOOR_PLAIN, 2);
    // Half open is 58.5 degrees on top of the quarter turn, so the ray cannot hit correctly
    // without the door's matrix. Openness is set before initGraphics(), which must already build
    // that matrix from it.
    d->openness = 0.5f;
    d->initGraphics(map.get());
    const Vector3 middle = d->doorMatrix.transformPoint(Vector3(-93.75f, 150.0f, 0.0f));
    // Subtracting two transformed points cancels the translation and leaves the leaf's local -z
    // direction in world space.
    const Vector3 normal = d->doorMatrix.transformPoint(Vector3(-93.75f, 150.0f, -1.0f)) - middle;
    PickQuery q;
    q.start = middle + normal * 500.0f;
    q.end = middle - normal * 500.0f;
    q.update();
    q.clearHit();
    const Vector3 start = q.start, end = q.end;
    d->pick(q);
    ASSERT_TRUE(q.hasHit);
    EXPECT_EQ(q.hitObject, d.get());
    EXPECT_EQ(q.hitKind, PICK_HIT_OBJECT);
    // The front face lies 7.5 in front of the middle plane, so a ray starting 500 away meets it at
    // 492.5.
    const Vector3 expected = middle + normal * 7.5f;
    EXPECT_NEAR((q.hitPoint - expected).length(), 0.0f, 0.01f) << q.hitPoint.toString();
    EXPECT_NEAR(q.hitDistance, 492.5f, 0.05f);
    EXPECT_EQ(q.start, start);
    EXPECT_EQ(q.end, end);

    PickQuery miss;
    // Raised by 400 the ray passes 550 above the pivot, well over the 318.75 high leaf.
    miss.start = middle + normal * 500.0f + Vector3(0.0f, 400.0f, 0.0f);
    miss.end = middle - normal * 500.0f + Vector3(0.0f, 400.0f, 0.0f);
    miss.update();
    miss.clearHit();
    d->pick(miss);
    EXPECT_FALSE(miss.hasHit) << "above the door";
    d->releaseGraphics(map.get());
}

// Tile (9, -1) is outside the 3 by 3 level, so there is no frame to hang the door in and no mesh
// is built. Drawing, picking and releasing must all cope with that, while the door's state still
// works without graphics.
TEST_F(DoorGraphics, DoorOutsideItsLevelIsInert) {
    coretest::CapturedLog log;
    std::unique_ptr<DoorObject> d = door(DOOR_PLAIN);
    d->setPosition(9, -1, 0, 0, 0);
    d->initGraphics(map.get());
    EXPECT_EQ(log.lines().back(), "WARNING: Door at tile (9,-1) lies outside its level");
    EXPECT_EQ(d->mesh, nullptr);
    d->render();
    PickQuery q;
    q.start = Vector3(-1000, 100, -1000);
    q.end = Vector3(5000, 100, 5000);
    q.update();
    q.clearHit();
    d->pick(q);
    EXPECT_FALSE(q.hasHit);
    d->use();
    d->update();
    EXPECT_EQ(d->state, DOOR_OPENING) << "it still opens and closes";
    d->releaseGraphics(map.get());
}

} // namespace
