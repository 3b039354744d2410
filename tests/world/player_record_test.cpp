// The player record: construction values, quest flags, game variables,
// inventory slots and the backpack, pictures and name.
#include <gtest/gtest.h>

#include <cmath>

#include "models/Collision.h"
#include "objects/ZOLTObject.h"
#include "shell/CameraController1stPerson.h"
#include "tests/core/CoreTestSupport.h"
#include "world/MovementKeys.h"
#include "world/Player.h"

namespace {

// The container flag is the only thing set here. The backpack tests use it to tell plain objects
// from those that addToBackpack may put another object into.
class Item : public ZOLTObject {
  public:
    explicit Item(bool isContainer) { container = isContainer; }
};

// The tests below put objects of their own into the slots.
Player* playerWithEmptySlots() {
    Player* p = Player::instance();
    // Only the pointers are reset and nothing is deleted, because the tests store addresses of
    // their own local items here. The accept values stay as they are.
    for (InventorySlot& slot : p->slots)
        slot.object = nullptr;
    return p;
}

// Needs the shared instance still in its construction state. Other tests in this suite change
// appearance, flags, trail and pitch on the same object that Player::instance() returns.
TEST(PlayerRecord, StartsAsTheGameExpects) {
    Player* p = Player::instance();
    EXPECT_EQ(p, Player::instance());
    EXPECT_EQ(Vector3(77, 110, 77), p->radii);
    // The packet holds its radii separately from the player's, so changing one without the other
    // fails here.
    EXPECT_EQ(p->radii, p->collisionPacket->radius);
    EXPECT_EQ(Matrix(), p->collisionPacket->transform);
    EXPECT_EQ(1, p->collisionPacket->pointsInWorldSpace);
    ASSERT_NE(nullptr, p->cameraController);
    EXPECT_EQ(Vector3(0, 190, 0), p->cameraController->eyeOffset);
    EXPECT_EQ(Vector3(), p->feet);
    EXPECT_EQ(Vector3(), p->velocity);
    EXPECT_EQ(Vector3(), p->fallVelocity);
    EXPECT_EQ(0.0f, p->lastStepTime);
    EXPECT_EQ(0, p->pitchStep);
    EXPECT_EQ(2800.0f, p->speed);
    EXPECT_FLOAT_EQ(2.5f * 3.14159265f, p->turnRate);
    EXPECT_EQ(1.0f, p->speedFactor);
    EXPECT_EQ(1.0f, p->turnFactor);
    // -1 in both indices means the trail is empty; the first recorded point moves both to 0.
    EXPECT_EQ(-1, p->trailHead);
    EXPECT_EQ(-1, p->trailTail);
    EXPECT_FALSE(p->onGround);
    EXPECT_FALSE(p->moveHit);
    for (int i = 0; i < Player::SLOT_COUNT; ++i) {
        EXPECT_EQ(nullptr, p->slots[i].object) << "slot " << i;
        EXPECT_EQ(0, p->slots[i].accept) << "slot " << i;
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(0, p->questFlag(i)) << i;
        EXPECT_EQ(0, p->variable(i)) << i;
    }
    EXPECT_EQ("Ostravelin", p->name());
    EXPECT_EQ("uw1bodies0.tga", p->bodyTextureName());
    EXPECT_EQ("uw1heads0.tga", p->headTextureName());
    EXPECT_EQ(0, p->appearance);
}

// Both picture names follow the appearance number at the time of the call, with no separate
// refresh. The value 12 also covers a number of two digits.
TEST(PlayerRecord, PicturesFollowTheAppearanceAndNameIsACopy) {
    Player* p = Player::instance();
    p->appearance = 12;
    EXPECT_EQ("uw1bodies12.tga", p->bodyTextureName());
    EXPECT_EQ("uw1heads12.tga", p->headTextureName());
    std::string n = p->name();
    n[0] = 'X';
    EXPECT_EQ("Ostravelin", p->name());
}

// Index 7 is used in both arrays, so storage shared between flags and variables would show up as a
// wrong value. Indices 0 and 255 cover the ends of the valid range.
TEST(PlayerRecord, FlagsAndVariablesAreSeparateArrays) {
    Player* p = Player::instance();
    p->setQuestFlag(7, 1);
    EXPECT_EQ(1, p->questFlag(7));
    EXPECT_EQ(0, p->variable(7));
    // 200 does not fit a signed byte and would read back negative from one.
    p->setVariable(7, 200);
    p->setVariable(255, 9);
    p->setQuestFlag(0, 3);
    EXPECT_EQ(200, p->variable(7));
    EXPECT_EQ(9, p->variable(255));
    EXPECT_EQ(1, p->questFlag(7));
    EXPECT_EQ(3, p->questFlag(0));
    EXPECT_EQ(0, p->questFlag(255));
}

// Indices come from level data and conversation scripts.
TEST(PlayerRecord, OutOfRangeIndicesReadZeroWriteNothingAndWarn) {
    coretest::CapturedLog log;
    Player* p = Player::instance();
    // Comparing against snapshots instead of zeros keeps the check independent of values set
    // earlier on the shared player.
    u8 flagsBefore[256], varsBefore[256];
    std::memcpy(flagsBefore, p->questFlags, 256);
    std::memcpy(varsBefore, p->variables, 256);
    std::string nameBefore = p->playerName;

    // 256 and -1 are the nearest invalid indices on either side of 0..255.
    p->setQuestFlag(256, 1);
    p->setQuestFlag(-1, 1);
    p->setVariable(300, 5);
    p->setVariable(-32768, 5);
    EXPECT_EQ(0, p->questFlag(256));
    EXPECT_EQ(0, p->variable(-1));
    // A bad slot index gives null, so a caller using an index from data has to check the result
    // before using it.
    EXPECT_EQ(nullptr, p->inventorySlot(14));
    EXPECT_EQ(nullptr, p->inventorySlot(-1));
    EXPECT_EQ(0, std::memcmp(flagsBefore, p->questFlags, 256));
    EXPECT_EQ(0, std::memcmp(varsBefore, p->variables, 256));
    EXPECT_EQ(nameBefore, p->playerName);

    // The whole log is compared, so the order must match the calls above and an extra warning from
    // a valid call would fail as well.
    std::vector<std::string> expected = {
        "WARNING: Player::setQuestFlag - index 256 out of range 0..255",
        "WARNING: Player::setQuestFlag - index -1 out of range 0..255",
        "WARNING: Player::setVariable - index 300 out of range 0..255",
        "WARNING: Player::setVariable - index -32768 out of range 0..255",
        "WARNING: Player::questFlag - index 256 out of range 0..255",
        "WARNING: Player::variable - index -1 out of range 0..255",
        "WARNING: Player::inventorySlot - index 14 out of range 0..13",
        "WARNING: Player::inventorySlot - index -1 out of range 0..13",
    };
    EXPECT_EQ(expected, log.lines());
}

TEST(PlayerRecord, InventorySlotsAreTheRecordsSlots) {
    Player* p = Player::instance();
    for (int i = 0; i < Player::SLOT_COUNT; ++i)
        EXPECT_EQ(&p->slots[i], p->inventorySlot(i));
    // The returned pointer refers to the record itself, so a write through it changes the player's
    // slot.
    p->inventorySlot(3)->accept = 4;
    EXPECT_EQ(4, p->slots[3].accept);
}

// The backpack is slots 6 to 13. With 6 and 7 taken, the search from 6 upwards ends at 8.
TEST(PlayerRecord, AddToBackpackFillsTheFirstEmptyBackpackSlot) {
    Player* p = playerWithEmptySlots();
    Item a(false), b(false), c(false);
    p->slots[6].object = &a;
    p->slots[7].object = &b;
    // Slots 0 to 5 are empty but never used.
    EXPECT_TRUE(p->addToBackpack(&c));
    EXPECT_EQ(&c, p->slots[8].object);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, p->slots[i].object) << "slot " << i;
    for (int i = 9; i < 14; ++i)
        EXPECT_EQ(nullptr, p->slots[i].object) << "slot " << i;
    // Null is refused even though slot 9 is free.
    EXPECT_FALSE(p->addToBackpack(nullptr));
    EXPECT_EQ(nullptr, p->slots[9].object);
}

// With slots 6 to 13 all taken, the lowest-numbered container wins: the bag in 9, not the sack in
// 12. The object is linked both ways, as a child of the bag and through its own parent pointer,
// and the bag keeps its slot.
TEST(PlayerRecord, FullBackpackPutsTheObjectInTheFirstContainer) {
    Player* p = playerWithEmptySlots();
    Item plain[8] = {Item(false), Item(false), Item(false), Item(false),
                     Item(false), Item(false), Item(false), Item(false)};
    Item bag(true), sack(true);
    for (int i = 6; i < 14; ++i)
        p->slots[i].object = &plain[i - 6];
    p->slots[9].object = &bag;
    p->slots[12].object = &sack;
    Item gem(false);
    EXPECT_TRUE(p->addToBackpack(&gem));
    ASSERT_EQ(1, bag.allChildren.count);
    EXPECT_EQ(&gem, bag.allChildren[0]);
    EXPECT_EQ(&bag, gem.parent);
    EXPECT_EQ(0, sack.allChildren.count);
    EXPECT_EQ(&bag, p->slots[9].object);
}

// A refusal must leave no trace: the slots keep their objects, no plain item gains a child and the
// refused object has no parent. The empty slots 0 to 5 are not used as a fallback.
TEST(PlayerRecord, FullBackpackWithoutContainersRefuses) {
    Player* p = playerWithEmptySlots();
    Item plain[8] = {Item(false), Item(false), Item(false), Item(false),
                     Item(false), Item(false), Item(false), Item(false)};
    for (int i = 6; i < 14; ++i)
        p->slots[i].object = &plain[i - 6];
    Item gem(false);
    EXPECT_FALSE(p->addToBackpack(&gem));
    for (int i = 6; i < 14; ++i) {
        EXPECT_EQ(&plain[i - 6], p->slots[i].object);
        EXPECT_EQ(0, plain[i - 6].allChildren.count);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nullptr, p->slots[i].object);
    EXPECT_EQ(nullptr, gem.parent);
}

// Points are stored 10 above the feet in a ring where trailHead is the newest and trailTail the
// oldest.
TEST(PlayerRecord, TrailKeepsFiftyPointsSpacedApart) {
    Player* p = Player::instance();
    p->feet = Vector3(0, 0, 0);
    p->recordTrail();
    EXPECT_EQ(0, p->trailHead);
    EXPECT_EQ(0, p->trailTail);
    EXPECT_EQ(Vector3(0, 10, 0), p->trail[0]);
    // The 10 units of lift must not count towards the distance: with them, 74.9 across would come
    // to about 75.6 and the point would be recorded.
    p->feet = Vector3(74.9f, 0, 0);
    p->recordTrail();
    EXPECT_EQ(0, p->trailHead) << "closer than 75 to the newest point";
    // Each move is exactly 75, which is already far enough to be recorded.
    for (int i = 1; i <= 60; ++i) {
        p->feet = Vector3(75.0f * i, 0, 0);
        p->recordTrail();
    }
    // 61 points in a ring of 50: the oldest eleven are gone.
    EXPECT_EQ(60 % 50, p->trailHead);
    // Points 50 to 60 overwrote indices 0 to 10, so the oldest survivor is point 11, right after
    // the head at 10.
    EXPECT_EQ(11, p->trailTail);
    EXPECT_EQ(Vector3(75.0f * 60, 10, 0), p->trail[p->trailHead]);
    EXPECT_EQ(Vector3(75.0f * 11, 10, 0), p->trail[p->trailTail]);
}

TEST(PlayerRecord, PitchStepIsClamped) {
    Player* p = Player::instance();
    // Seven steps up from 0 stop at 5 and the excess is not remembered, so the following -3 gives
    // 2 and not 4.
    for (int i = 0; i < 7; ++i)
        p->changePitchStep(1);
    EXPECT_EQ(5, p->pitchStep);
    p->changePitchStep(-3);
    EXPECT_EQ(2, p->pitchStep);
    // From 2 and then from -5, adding these extreme changes still fits a 32-bit int, so the
    // results show the clamp and not a wrapped sum.
    p->changePitchStep(-2147483647);
    EXPECT_EQ(-5, p->pitchStep);
    p->changePitchStep(2147483647);
    EXPECT_EQ(5, p->pitchStep);
}

// Each pair of opposite keys drives one component, and holding both cancels to 0. Combined keys
// are not normalised: forward, left and E together give 1, -1, -1.
TEST(MovementKeys, DirectionFromTheFlags) {
    struct Case {
        std::vector<int> held;
        float x, y, z, w;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{MovementKeys::FORWARD}, 1, 0, 0, 0},
        {{MovementKeys::BACK}, -1, 0, 0, 0},
        {{MovementKeys::FORWARD, MovementKeys::BACK}, 0, 0, 0, 0},
        {{MovementKeys::RIGHT}, 0, 1, 0, 0},
        {{MovementKeys::LEFT}, 0, -1, 0, 0},
        {{MovementKeys::KEY_Q}, 0, 0, 1, 0},
        {{MovementKeys::KEY_E}, 0, 0, -1, 0},
        {{MovementKeys::SPARE_4}, 0, 0, 0, -1},
        {{MovementKeys::SPARE_5}, 0, 0, 0, 1},
        {{MovementKeys::FORWARD, MovementKeys::LEFT, MovementKeys::KEY_E}, 1, -1, -1, 0},
    };
    // This checks the global key state, so it relies on nothing having set a flag earlier in the
    // same process.
    for (bool f : movementKeys.flags)
        EXPECT_FALSE(f) << "clear from the start";
    for (const Case& c : cases) {
        // A new object for each case keeps held keys from carrying over and leaves the global
        // flags untouched.
        MovementKeys keys;
        for (int flag : c.held)
            keys.flags[flag] = true;
        Vector4 d = keys.getDirection();
        EXPECT_EQ(c.x, d.x);
        EXPECT_EQ(c.y, d.y);
        EXPECT_EQ(c.z, d.z);
        EXPECT_EQ(c.w, d.w);
    }
}

} // namespace
