// The generated demo module through the world: every object of both levels
// read without a complaint, every class present, and its scripting worked
// end to end (a move trigger on the stairs teleporting the player, levers
// firing a door trap and a create-objects trap, a check-variable chain).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "objects/DoorObject.h"
#include "objects/SwitchObject.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

// Works on the world without a graphics device. The module is loaded afresh for each test, while
// World and Player are shared instances, so a test sets the level and the player state it depends
// on.
class DemoObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string base = testsupport::binaryDir() + "/bin/";
        config = coretest::makeConfig(base);
        config->dataPath = base + "uw1module";
        World::instance()->load();
    }

    // Lines naming a fault, with their place in the log.
    std::vector<std::string> complaints() const {
        // Finds either word anywhere in a line and returns the lines themselves, so a failed
        // comparison with an empty list prints what was logged.
        std::vector<std::string> out;
        for (const std::string& line : log.lines())
            if (line.find("ERROR") != std::string::npos || line.find("WARNING") != std::string::npos)
                out.push_back(line);
        return out;
    }

    // Counts an object, then its children at any depth, adding to what the caller passes in, so
    // two levels can share one tally.
    static void countTypes(const Array<ZOLTObject*>& list, std::map<int, int>* counts, int* total) {
        for (int i = 0; i < list.count; ++i) {
            ++(*counts)[list[i]->type];
            ++*total;
            countTypes(list[i]->allChildren, counts, total);
        }
    }

    // The first top-level object of the type on the tile.
    static ZOLTObject* findAt(Map* map, int type, int x, int y) {
        // Children are not searched, so something held by a trap is not found here. With nothing
        // on the tile the result is null, which callers assert against before use.
        for (int i = 0; i < map->objects.count; ++i) {
            ZOLTObject* o = map->objects[i];
            if (o->type == type && o->tileX == x && o->tileY == y)
                return o;
        }
        return nullptr;
    }

    coretest::CapturedLog log;
    Config* config = nullptr;
};

TEST_F(DemoObjects, BothLevelsLoadEveryObjectWithoutAComplaint) {
    World* world = World::instance();
    ASSERT_EQ(world->maps.count, 2);
    std::map<int, int> counts;
    int total = 0;
    for (int level = 0; level < 2; ++level) {
        ASSERT_NE(world->maps[level], nullptr) << level;
        EXPECT_GT(world->maps[level]->objects.count, 10) << level;
        countTypes(world->maps[level]->objects, &counts, &total);
    }
    for (int type : {2, 8, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22})
        EXPECT_GT(counts[type], 0) << "no object of type " << type;
    EXPECT_EQ(complaints(), std::vector<std::string>());

    // Activating each level builds every object's graphics without one too.
    world->setLevel(0);
    world->setLevel(1);
    // Level 0 is entered a second time, so its graphics have to be built again after having been
    // left once.
    world->setLevel(0);
    EXPECT_EQ(complaints(), std::vector<std::string>());
}

TEST_F(DemoObjects, WalkingOntoTheStairsTriggerTeleportsDown) {
    World* world = World::instance();
    world->setLevel(0);
    Map* upper = world->currentMap;
    ZOLTObject* trigger = findAt(upper, OBJECT_TRIGGER, 32, 37);
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(static_cast<Trigger*>(trigger)->kind, TRIGGER_MOVE);
    Player* player = Player::instance();
    // Set before update(), and the player is placed on the trigger first: one update has to notice
    // the move, fire the trap and carry out the teleport.
    config->gameMode = true;
    player->setPosition(trigger->worldPosition());
    world->update();
    EXPECT_EQ(world->currentLevel, 1) << "level 2 of the trap, counted from 1";
    // The half puts the player in the middle of a tile, here (10, 11). The trigger leading back is
    // on (10, 6), so arriving does not set it off.
    EXPECT_EQ(player->feet.x, 10.5f * TILE_SIZE);
    EXPECT_EQ(player->feet.z, 11.5f * TILE_SIZE);
    EXPECT_FALSE(world->teleportPending);

    // And the stairs there lead back up.
    ZOLTObject* back = findAt(world->currentMap, OBJECT_TRIGGER, 10, 6);
    // Looked up through currentMap again, since upper still points to the level that was left.
    ASSERT_NE(back, nullptr);
    player->setPosition(back->worldPosition());
    world->update();
    EXPECT_EQ(world->currentLevel, 0);
    EXPECT_EQ(player->feet.x, 32.5f * TILE_SIZE);
    EXPECT_EQ(player->feet.z, 35.5f * TILE_SIZE);
    EXPECT_EQ(complaints(), std::vector<std::string>());
}

TEST_F(DemoObjects, TheGreatRoomLeverLiftsThePortcullis) {
    World* world = World::instance();
    world->setLevel(0);
    Map* map = world->currentMap;
    ZOLTObject* lever = findAt(map, OBJECT_SWITCH, 30, 24);
    ASSERT_NE(lever, nullptr);
    ASSERT_EQ(lever->triggers.count, 1);
    ZOLTObject* door = world->findDoorAt(31, 27);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(findAt(map, OBJECT_TRAP, 31, 27), nullptr);
    const i16 before = static_cast<SwitchObject*>(lever)->state;
    lever->use();
    // A lever has two states, so one use takes 0 to 1 and 1 to 0.
    EXPECT_EQ(static_cast<SwitchObject*>(lever)->state, (before + 1) % 2);
    // Read straight after use() with no update between, so the door has begun to move but not
    // finished.
    EXPECT_EQ(static_cast<DoorObject*>(door)->state, DOOR_OPENING)
        << "the door trap toggles the shut portcullis";
    EXPECT_EQ(complaints(), std::vector<std::string>());
}

TEST_F(DemoObjects, TheCellarLeverOpensTheHiddenCache) {
    World* world = World::instance();
    world->setLevel(0);
    Map* map = world->currentMap;
    ZOLTObject* lever = findAt(map, OBJECT_SWITCH, 16, 20);
    ZOLTObject* cache = findAt(map, OBJECT_TRAP, 14, 21);
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(cache, nullptr);
    // The crystal waits as a child of the trap, which is why it is absent from the level's own
    // list until the lever is used.
    ASSERT_EQ(cache->otherChildren.count, 1);
    ZOLTObject* crystal = cache->otherChildren[0];
    EXPECT_EQ(map->objects.countOf(crystal), 0);
    lever->use();
    EXPECT_EQ(map->objects.countOf(crystal), 1) << "the hidden crystal joins the level";
    EXPECT_EQ(crystal->parent, nullptr);
    // The pointer is merely compared with the entries of the list, not followed, so this holds
    // whatever became of the trap.
    EXPECT_EQ(map->objects.countOf(cache), 0) << "the trap leaves it";
    // Used again, nothing more happens.
    const int count = map->objects.count;
    // The lever still turns, but the trap is no longer in the level to be fired, so the number of
    // objects stays the same.
    lever->use();
    EXPECT_EQ(map->objects.count, count);
}

TEST_F(DemoObjects, ReadingThePlaqueRunsTheVariableChain) {
    World* world = World::instance();
    world->setLevel(0);
    Map* map = world->currentMap;
    ZOLTObject* plaque = findAt(map, OBJECT_PLAQUE, 13, 14);
    ZOLTObject* set = findAt(map, OBJECT_TRAP, 13, 15);
    ASSERT_NE(plaque, nullptr);
    ASSERT_NE(set, nullptr);
    const Trap* trap = static_cast<const Trap*>(set);
    ASSERT_EQ(trap->trapType, TRAP_SET_VARIABLE);
    Player* player = Player::instance();
    // Cleared first, because the player is shared between tests and an old value could pass for
    // the new one. args[1] is the variable's index.
    player->variables[trap->args[1]] = 0;
    plaque->look();
    // The value is the low six bits of args[0]; a 70 there, for instance, would store 6.
    EXPECT_EQ(player->variables[trap->args[1]], trap->args[0] & 63) << "the Look trigger set the variable";
}

} // namespace
