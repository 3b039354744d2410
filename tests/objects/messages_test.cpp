// What game objects, traps and triggers print reaches the front end's message
// scroll in the game, in its colour; with no graphics driver no front end can
// be built, so the objects print nowhere and build nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/TextBox.h"
#include "objects/CritterObject.h"
#include "objects/DoorObject.h"
#include "objects/KeyObject.h"
#include "objects/LockObject.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "tests/frontend/AppTestSupport.h"
#include "world/Map.h"
#include "world/World.h"

namespace {

void collect(ZOLTObject* o, std::vector<ZOLTObject*>& out) {
    out.push_back(o);
    for (int i = 0; i < o->allChildren.count; ++i)
        collect(o->allChildren[i], out);
}

bool sameColour(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(ObjectMessagesWithoutDriver, DropTheTextAndBuildNoFrontEnd) {
    ASSERT_EQ(globalGfxDriver, nullptr);
    LockObject lock;
    lock.lockId = 3;
    lock.locked = true;
    DoorObject door;
    door.name = "door";
    door.addChild(&lock, true);
    KeyObject key;
    key.keyId = 3;
    EXPECT_TRUE(door.useWith(&key));
    EXPECT_FALSE(lock.locked) << "the key still works without a front end";
    door.use();
    door.look();
    CritterObject critter;
    critter.hit(1);
    EXPECT_EQ(FrontEnd::built(), nullptr);
}

class ObjectMessagesInGame : public apptest::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        fe = FrontEnd::built();
        ASSERT_NE(fe, nullptr);
        Map* map = World::instance()->currentMap;
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < map->objects.count; ++i)
            collect(map->objects[i], objects);
    }
    ZOLTObject* named(int type, const std::string& name) {
        for (ZOLTObject* o : objects)
            if (o->type == type && o->name == name)
                return o;
        return nullptr;
    }
    // The lines added to the message scroll since `from`.
    std::vector<std::string> linesSince(int from) {
        std::vector<std::string> out;
        for (int i = from; i < fe->messageScroll->lines.count; ++i)
            out.push_back(fe->messageScroll->lines[i]);
        return out;
    }
    FrontEnd* fe = nullptr;
    std::vector<ZOLTObject*> objects;
};

TEST_F(ObjectMessagesInGame, TextTrapFiredByItsMoveTriggerPrintsReportInWhiteAndTextInInk) {
    const std::string text = "A cold draught blows from the walls.";
    Trap* trap = nullptr;
    for (ZOLTObject* o : objects)
        if (o->type == OBJECT_TRAP && static_cast<Trap*>(o)->trapType == TRAP_TEXT &&
            static_cast<Trap*>(o)->strings[0] == text)
            trap = static_cast<Trap*>(o);
    ASSERT_NE(trap, nullptr);
    Trigger* trigger = nullptr;
    for (ZOLTObject* o : objects)
        if (o->type == OBJECT_TRIGGER && static_cast<Trigger*>(o)->kind == TRIGGER_MOVE &&
            static_cast<Trigger*>(o)->targetLink == trap->linkId)
            trigger = static_cast<Trigger*>(o);
    ASSERT_NE(trigger, nullptr);

    const int before = fe->messageScroll->lines.count;
    trigger->onMove();
    const std::string report = " Move trigger -> (" + std::to_string(trigger->triggerX) + "," +
                               std::to_string(trigger->triggerY) + ").";
    ASSERT_EQ(linesSince(before), (std::vector<std::string>{report, " " + text}));
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before], UI_PALETTE[3])) << "report in white";
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before + 1], UI_PALETTE[1])) << "text in ink";
}

TEST_F(ObjectMessagesInGame, KeysOnADoorAndTheLockedDoorPrintInInk) {
    DoorObject* door = static_cast<DoorObject*>(named(OBJECT_DOOR, "heavy door"));
    KeyObject* fits = static_cast<KeyObject*>(named(OBJECT_KEY, "iron key"));
    KeyObject* other = static_cast<KeyObject*>(named(OBJECT_KEY, "golden key"));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(fits, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(door->openness, 0.0f);

    const int before = fe->messageScroll->lines.count;
    door->use();
    EXPECT_TRUE(door->useWith(other));
    EXPECT_TRUE(door->useWith(fits));
    EXPECT_TRUE(door->useWith(fits));
    ASSERT_EQ(linesSince(before),
              (std::vector<std::string>{" The heavy door is locked.", " The key does not fit.",
                                        " The key unlocks the lock.", " The key locks the lock."}));
    for (int i = before; i < fe->messageScroll->lines.count; ++i)
        EXPECT_TRUE(sameColour(fe->messageScroll->colors[i], UI_PALETTE[1])) << i;
}

TEST_F(ObjectMessagesInGame, BashingADoorPrintsItsDebugLineInYellow) {
    DoorObject* door = static_cast<DoorObject*>(named(OBJECT_DOOR, "heavy door"));
    ASSERT_NE(door, nullptr);
    const int before = fe->messageScroll->lines.count;
    door->hit(1);
    ASSERT_EQ(linesSince(before), std::vector<std::string>{" DEBUG - Bashing open the door"});
    EXPECT_TRUE(sameColour(fe->messageScroll->colors[before], UI_PALETTE[6]));
}

} // namespace
