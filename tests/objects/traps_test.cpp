// Traps and triggers on a level made current in the world: the class parts,
// how a link reaches traps and their children, each trap's action on the
// world and the player's variables, and links that lead back to themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ObjectRecords.h"
#include "objects/DoorObject.h"
#include "objects/LinkFire.h"
#include "objects/Messages.h"
#include "objects/Trap.h"
#include "objects/Trigger.h"
#include "shell/Camera.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/world/WorldObjects.h"
#include "tests/world/WorldTestSupport.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/World.h"
#include "world/WorldUnits.h"

namespace {

using objecttest::Base;
using objecttest::make;
using worldtest::LevelBuilder;
using worldtest::RecordingObject;

// The lines the traps print into the message scroll, in order.
class ScrollLines : public ObjectMessages::Receiver {
  public:
    ScrollLines() { ObjectMessages::install(this); }
    ~ScrollLines() override { ObjectMessages::install(nullptr); }
    void addMessage(const std::string& text, int paletteIndex) override { lines.push_back(text); }
    void startCutscene(const std::string&, int, int, bool, bool) override {}
    void toggleMap() override {}
    std::vector<std::string> lines;
};

class Traps : public ::testing::Test {
  protected:
    void SetUp() override { coretest::makeConfig(dir.path() + "/"); }
    // A fire a test left put off ends with it.
    void TearDown() override {
        LinkFire::forget(World::instance()->currentMap);
        LinkFire::newFrame();
    }

    // A level of open tiles at height 2 made the world's current one.
    Map* useLevel(int w = 8, int h = 8) {
        LevelBuilder level(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                level.tile(x, y).height = 2;
        for (auto& [at, height] : heights)
            level.tile(at.first, at.second).height = height;
        Map* map = worldtest::loadMap(level.bytes());
        World* world = World::instance();
        world->maps.add(map);
        world->setLevel(world->maps.count - 1);
        return map;
    }

    // Joins the level at the top, as the level file would place it.
    template <typename T = ZOLTObject> T* add(const std::string& bytes) {
        ZOLTObject* o = make(bytes);
        EXPECT_NE(o, nullptr);
        World::instance()->addObject(o);
        return static_cast<T*>(o);
    }

    // A chain of set-variable traps: step k (link first + k) adds one to
    // variable var + k and fires the next step's link; the link after the
    // last step is a text trap's.
    void chain(u32 first, int steps, int var, const std::string& text) {
        for (int k = 0; k < steps; ++k)
            add(objecttest::trap(first + k, TRAP_SET_VARIABLE, {1, var + k, 0},
                                 {objecttest::trigger(2, first + k + 1)}));
        Trap* end = add<Trap>(objecttest::trap(first + steps, TRAP_TEXT, {}));
        end->strings[0] = text;
    }

    static std::vector<std::string> warnings(const coretest::CapturedLog& log,
                                             const std::string& prefix = "WARNING") {
        std::vector<std::string> out;
        for (const std::string& line : log.lines())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    static std::string budgetWarning(u32 link) {
        return "WARNING: Map::fireLink - the fires of this frame did " +
               std::to_string(LinkFire::FRAME_WORK) + " units of work, their budget, by the fire of link " +
               std::to_string(link) + "; what is left of them goes on in the next frame";
    }

    RecordingObject* listener(std::vector<std::string>* journal, const char* label) {
        RecordingObject* r = new RecordingObject(OBJECT_SCENERY, journal, label);
        World::instance()->addObject(r);
        return r;
    }

    testsupport::TempDir dir;
    std::vector<std::pair<std::pair<int, int>, int>> heights;
};

TEST_F(Traps, ReadsTheClassPartsInTheirOrder) {
    objecttest::Bytes part;
    part.u8v(14);
    for (int i = 0; i < 10; ++i)
        part.i16v(100 + i);
    for (int i = 0; i < 10; ++i)
        part.str("s" + std::to_string(i));
    part.u8v(0x5A);
    const std::string bytes = objecttest::object(20, Base(), {}, part.data);
    InStream s(bytes.data(), static_cast<u32>(bytes.size()));
    std::unique_ptr<ZOLTObject> o(ZOLTObject::createByType(s.readByte()));
    ASSERT_NE(o, nullptr);
    o->loadFromStream(s);
    Trap* t = static_cast<Trap*>(o.get());
    EXPECT_EQ(t->type, OBJECT_TRAP);
    EXPECT_EQ(t->trapType, TRAP_CHECK_VARIABLE);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(t->args[i], 100 + i) << i;
        EXPECT_EQ(t->strings[i], "s" + std::to_string(i)) << i;
    }
    EXPECT_EQ(t->camera, nullptr);
    EXPECT_EQ(s.readByte(), 0x5A) << "the record ends after the ten strings";

    std::unique_ptr<ZOLTObject> g(make(objecttest::trigger(5, 0xC0FFEE01u, 12, -30)));
    ASSERT_NE(g, nullptr);
    Trigger* tr = static_cast<Trigger*>(g.get());
    EXPECT_EQ(tr->type, OBJECT_TRIGGER);
    EXPECT_EQ(tr->kind, TRIGGER_OPEN);
    EXPECT_EQ(tr->triggerX, 12);
    EXPECT_EQ(tr->triggerY, -30);
    EXPECT_EQ(tr->targetLink, 0xC0FFEE01u);
}

TEST_F(Traps, TruncatedRecordsGiveTheStreamSentinels) {
    const std::string full = objecttest::trap(1, TRAP_TELEPORT, {2, 3, 4});
    // The base part and the child count only.
    const std::string cut = full.substr(0, full.size() - objecttest::trapPart(1, {2, 3, 4}).size());
    std::unique_ptr<ZOLTObject> o(make(cut));
    Trap* t = static_cast<Trap*>(o.get());
    EXPECT_EQ(t->trapType, 0);
    EXPECT_EQ(t->args[0], -1);
    EXPECT_EQ(t->args[9], -1);
    EXPECT_EQ(t->strings[0], "");
    const std::string trig = objecttest::trigger(2, 5);
    std::unique_ptr<ZOLTObject> g(make(trig.substr(0, trig.size() - 9)));
    EXPECT_EQ(static_cast<Trigger*>(g.get())->targetLink, 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<Trigger*>(g.get())->triggerX, -1);
}

TEST_F(Traps, CameraDisplaceTrapLooksAlongItsHeadingFromItsPosition) {
    useLevel();
    Base b;
    b.tileX = 2;
    b.tileY = 3;
    b.heading = 2; // +x
    Trap* t = add<Trap>(objecttest::trap(40, TRAP_DO, {DO_TRAP_CAMERA_DISPLACE}, {}, b));
    ASSERT_NE(t->camera, nullptr);
    EXPECT_EQ(t->camera->position, t->worldPosition());
    EXPECT_NEAR(t->camera->direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t->camera->direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(t->camera->farPlane, static_cast<float>(globalConfig->viewDistance));

    Camera before(1.0f, 100);
    before.apply();
    World::instance()->fireLink(40);
    EXPECT_EQ(globalCurrentCamera, t->camera);
    EXPECT_EQ(make(objecttest::trap(40, TRAP_DO, {DO_TRAP_FLOOR_CYCLE}))->type, OBJECT_TRAP);
    EXPECT_EQ(static_cast<Trap*>(make(objecttest::trap(40, TRAP_TEXT, {2})))->camera, nullptr);
}

TEST_F(Traps, OwnLinkOrForceActsAndForcesEveryChild) {
    useLevel();
    std::vector<std::string> journal;
    // A teleport trap on link 7 whose children are a trap on another link
    // and a recording object.
    Trap* parent = add<Trap>(objecttest::trap(7, TRAP_TELEPORT, {0, 1, 1},
                                              {objecttest::trap(99, TRAP_TELEPORT, {0, 5, 6}).substr(0)}));
    ASSERT_EQ(parent->traps.count, 1);
    parent->addChild(new RecordingObject(OBJECT_SCENERY, &journal, "child"), true);
    World* world = World::instance();

    parent->trigger(9, false);
    EXPECT_FALSE(world->teleportPending);
    EXPECT_TRUE(journal.empty()) << "a link that is not the trap's own does not pass it";

    parent->trigger(7, false);
    EXPECT_TRUE(world->teleportPending);
    EXPECT_EQ(world->teleportX, 5) << "the child trap acted after its parent, on link 7 forced";
    EXPECT_EQ(world->teleportY, 6);
    EXPECT_EQ(journal, std::vector<std::string>({"child trigger 7 forced"}));

    world->teleportPending = false;
    journal.clear();
    parent->trigger(123, true);
    EXPECT_TRUE(world->teleportPending) << "forced, any link acts";
    EXPECT_EQ(journal, std::vector<std::string>({"child trigger 123 forced"}));
}

TEST_F(Traps, TeleportRequestsLevelAndTile) {
    useLevel();
    add(objecttest::trap(3, TRAP_TELEPORT, {2, 30, 40}));
    World::instance()->fireLink(3);
    World* world = World::instance();
    EXPECT_TRUE(world->teleportPending);
    EXPECT_EQ(world->teleportLevel, 2);
    EXPECT_EQ(world->teleportX, 30);
    EXPECT_EQ(world->teleportY, 40);
}

TEST_F(Traps, FloorCycleRunsThroughHeightsOneToEight) {
    const struct { int before, after; } cases[] = {{8, 1}, {3, 4}, {1, 2}, {7, 8}, {12, 1}};
    for (const auto& c : cases) {
        heights = {{{3, 4}, c.before}};
        Map* map = useLevel();
        Base b;
        b.tileX = 3;
        b.tileY = 4;
        Trap* t = static_cast<Trap*>(make(objecttest::trap(5, TRAP_DO, {DO_TRAP_FLOOR_CYCLE}, {}, b)));
        t->trigger(5, false);
        Tile* tile = map->getTile(3, 4);
        EXPECT_EQ(tile->floorHeight, c.after) << c.before;
        MeshPiece* floor = worldtest::pieceOfKind(tile, MESH_PIECE_FLOOR);
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->vertices[0].y, c.after * FLOOR_HEIGHT_STEP) << "the area is rebuilt";
        EXPECT_EQ(map->getTile(2, 4)->floorHeight, 2) << "only the trap's own tile";
    }
    // No such tile: nothing happens.
    Base off;
    off.tileX = 20;
    std::unique_ptr<ZOLTObject> t(make(objecttest::trap(5, TRAP_DO, {DO_TRAP_FLOOR_CYCLE}, {}, off)));
    t->trigger(5, false);
}

TEST_F(Traps, TilePuzzleRaisesLowersAndMovesItsCursor) {
    Map* map = useLevel(64, 64);
    for (int x = 46; x < 58; ++x)
        for (int y = 46; y < 58; ++y)
            map->getTile(x, y)->floorHeight = 6;
    auto puzzle = [](int op) {
        std::unique_ptr<ZOLTObject> t(make(objecttest::trap(1, TRAP_DO, {DO_TRAP_TILE_PUZZLE, op})));
        t->trigger(1, false);
    };
    ASSERT_EQ(Trap::puzzleCursorX, 0);
    ASSERT_EQ(Trap::puzzleCursorY, 0);
    puzzle(0);
    EXPECT_EQ(map->getTile(48, 48)->floorHeight, 8);
    EXPECT_EQ(map->getTile(48, 49)->floorHeight, 7);
    EXPECT_EQ(map->getTile(49, 48)->floorHeight, 7);
    EXPECT_EQ(map->getTile(49, 49)->floorHeight, 7);
    EXPECT_EQ(map->getTile(47, 48)->floorHeight, 6) << "outside the board";
    EXPECT_EQ(map->getTile(48, 47)->floorHeight, 6);
    EXPECT_EQ(map->getTile(47, 47)->floorHeight, 6);
    EXPECT_EQ(worldtest::pieceOfKind(map->getTile(48, 48), MESH_PIECE_FLOOR)->vertices[0].y,
              8 * FLOOR_HEIGHT_STEP);

    // Raised to the limit of 12, lowered to the floor of 4.
    for (int i = 0; i < 4; ++i)
        puzzle(0);
    EXPECT_EQ(map->getTile(48, 48)->floorHeight, 12);
    EXPECT_EQ(map->getTile(49, 49)->floorHeight, 11);
    for (int i = 0; i < 6; ++i)
        puzzle(1);
    EXPECT_EQ(map->getTile(48, 48)->floorHeight, 4);
    EXPECT_EQ(map->getTile(49, 49)->floorHeight, 5);

    // Row and column: eight steps come back to the start, nothing rebuilt.
    puzzle(3);
    EXPECT_EQ(Trap::puzzleCursorX, 1);
    puzzle(2);
    puzzle(2);
    EXPECT_EQ(Trap::puzzleCursorY, 2);
    const u8 h = map->getTile(49, 50)->floorHeight;
    puzzle(0);
    EXPECT_EQ(map->getTile(49, 50)->floorHeight, h + 2) << "the centre follows the cursor";
    for (int i = 0; i < 7; ++i)
        puzzle(3);
    EXPECT_EQ(Trap::puzzleCursorX, 0);
    puzzle(9);
    EXPECT_EQ(Trap::puzzleCursorX, 0);
    EXPECT_EQ(Trap::puzzleCursorY, 2);
}

TEST_F(Traps, SetVariableOperations) {
    useLevel();
    Player* player = Player::instance();
    const struct {
        int value, op, before, after;
    } cases[] = {{70, 0, 0, 6}, {3, 0, 10, 13}, {3, 1, 10, 7},  {3, 1, 1, 62},
                 {9, 2, 40, 9}, {6, 3, 13, 4},  {6, 4, 9, 15},  {5, 5, 6, 3},
                 {2, 6, 5, 20}, {33, 6, 1, 2},  {4, 7, 21, 21}, {4, -1, 21, 21}};
    for (const auto& c : cases) {
        player->variables[5] = static_cast<u8>(c.before);
        std::unique_ptr<ZOLTObject> t(make(objecttest::trap(1, TRAP_SET_VARIABLE, {c.value, 5, c.op})));
        t->trigger(1, false);
        EXPECT_EQ(player->variables[5], c.after) << c.value << " op " << c.op << " on " << c.before;
    }
    // Variable 0 is not written.
    player->variables[0] = 17;
    std::unique_ptr<ZOLTObject> t(make(objecttest::trap(1, TRAP_SET_VARIABLE, {3, 0, 2})));
    t->trigger(1, false);
    EXPECT_EQ(player->variables[0], 17);
}

// Variable numbers name the player's 256 variables: a set-variable trap
// given another stores nothing and says so, and still fires its triggers.
TEST_F(Traps, SetVariableOutsideTheVariablesStoresNothingAndSaysSo) {
    useLevel();
    std::vector<std::string> journal;
    listener(&journal, "level");
    Player* player = Player::instance();
    const struct {
        int number;
        std::vector<std::string> printed;
    } cases[] = {
        {5, {"catch: setvar: val=70 varNr=5 operation=0", "new value = 6"}},
        {256,
         {"catch: setvar: val=70 varNr=256 operation=0",
          "WARNING: setvar - no variable 256, nothing stored"}},
        {-3,
         {"catch: setvar: val=70 varNr=-3 operation=0", "WARNING: setvar - no variable -3, nothing stored"}},
    };
    for (const auto& c : cases) {
        player->variables[5] = 0;
        journal.clear();
        ScrollLines scroll;
        std::unique_ptr<ZOLTObject> t(
            make(objecttest::trap(1, TRAP_SET_VARIABLE, {70, c.number, 0}, {objecttest::trigger(2, 50)})));
        t->trigger(1, false);
        EXPECT_EQ(scroll.lines, c.printed) << c.number;
        EXPECT_EQ(player->variables[5], c.number == 5 ? 6 : 0) << c.number;
        EXPECT_EQ(journal, std::vector<std::string>({"level trigger 50"})) << c.number;
    }
}

// The compare value is printed as it is compared, all 64 bits of it.
TEST_F(Traps, CheckVariablePrintsTheTotalItCompares) {
    useLevel();
    Player* player = Player::instance();
    for (int i = 0; i < 11; ++i)
        player->variables[20 + i] = 7;
    player->variables[40] = 1;
    player->variables[41] = 2;
    player->variables[42] = 3;
    const struct {
        int first, count, operation;
        const char* printed;
    } cases[] = {{20, 11, 0, "Final compare value = 8589934591"}, // eleven octal sevens, 8^11 - 1
                 {40, 3, 0, "Final compare value = 83"},
                 {40, 3, 1, "Final compare value = 6"}};
    for (const auto& c : cases) {
        ScrollLines scroll;
        std::unique_ptr<ZOLTObject> t(
            make(objecttest::trap(1, TRAP_CHECK_VARIABLE, {0, c.first, c.count, c.operation})));
        t->trigger(1, false);
        ASSERT_EQ(scroll.lines.size(), 2u);
        EXPECT_EQ(scroll.lines[1], c.printed);
    }
}

TEST_F(Traps, VariableTrapsFireTheirTriggerChildren) {
    useLevel();
    std::vector<std::string> journal;
    listener(&journal, "level");
    Player* player = Player::instance();
    player->variables[10] = 1;
    player->variables[11] = 2;
    player->variables[12] = 3;
    // Set variable fires its triggers whatever it did (here nothing).
    add(objecttest::trap(1, TRAP_SET_VARIABLE, {1, 0, 0}, {objecttest::trigger(2, 50)}));
    // Check variable: octal digits 1 2 3 = 83, or their sum 6.
    add(objecttest::trap(2, TRAP_CHECK_VARIABLE, {83, 10, 3, 0}, {objecttest::trigger(2, 60)}));
    add(objecttest::trap(3, TRAP_CHECK_VARIABLE, {84, 10, 3, 0}, {objecttest::trigger(2, 70)}));
    add(objecttest::trap(4, TRAP_CHECK_VARIABLE, {6, 10, 3, 1}, {objecttest::trigger(2, 80)}));
    // Variables past the last are not read: 255 and beyond count nothing.
    player->variables[255] = 4;
    add(objecttest::trap(5, TRAP_CHECK_VARIABLE, {4, 255, 30000, 1}, {objecttest::trigger(2, 90)}));
    add(objecttest::trap(6, TRAP_CHECK_VARIABLE, {0, -5, 3, 1}, {objecttest::trigger(2, 91)}));
    World* world = World::instance();
    for (u32 link = 1; link <= 6; ++link)
        world->fireLink(link);
    std::vector<std::string> fired;
    for (const std::string& line : journal)
        if (line.find("level trigger ") == 0 && std::stoi(line.substr(14)) >= 50)
            fired.push_back(line);
    EXPECT_EQ(fired, std::vector<std::string>({"level trigger 50", "level trigger 60", "level trigger 80",
                                               "level trigger 90", "level trigger 91"}));
}

TEST_F(Traps, CheckVariableOverManyOctalDigitsWrapsInsteadOfOverflowing) {
    useLevel();
    std::vector<std::string> journal;
    listener(&journal, "level");
    Player* player = Player::instance();
    for (int i = 0; i < 256; ++i)
        player->variables[i] = 7;
    // 256 octal sevens keep the low 64 bits, all set.
    add(objecttest::trap(1, TRAP_CHECK_VARIABLE, {5, 0, 256, 0}, {objecttest::trigger(2, 50)}));
    add(objecttest::trap(2, TRAP_CHECK_VARIABLE, {-1, 0, 256, 0}, {objecttest::trigger(2, 51)}));
    World::instance()->fireLink(1);
    World::instance()->fireLink(2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "level trigger 50"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "level trigger 51"), 1);
}

TEST_F(Traps, CreateObjectsPutsHiddenObjectsIntoTheLevelAndLeaves) {
    Map* map = useLevel();
    Base key;
    key.tileX = 4;
    const std::string hidden = objecttest::object(8, key, {}, "");
    Trap* t = add<Trap>(objecttest::trap(11, TRAP_CREATE_OBJECTS, {}, {hidden, objecttest::trigger(3, 1)}));
    ASSERT_EQ(t->otherChildren.count, 1);
    ZOLTObject* object = t->otherChildren[0];
    World::instance()->fireLink(11);
    EXPECT_EQ(map->objects.countOf(t), 0) << "the trap leaves the level";
    EXPECT_EQ(map->objects.countOf(object), 1);
    EXPECT_EQ(object->parent, nullptr);
    EXPECT_EQ(object->tileX, 4) << "at its own record position";
    // The forced signal reached the object with the trap's other children;
    // after it the object is the level's alone, and the trap, out of the
    // level, is still the level's to delete.
    EXPECT_EQ(t->allChildren.count, 1);
    EXPECT_EQ(t->otherChildren.count, 0);
    EXPECT_EQ(map->retired.countOf(t), 1);

    // Under a parent it leaves the parent's lists.
    Trap* holder = add<Trap>(
        objecttest::trap(12, TRAP_TEXT, {}, {objecttest::trap(0, TRAP_CREATE_OBJECTS, {}, {hidden})}));
    ZOLTObject* inner = holder->traps[0];
    ZOLTObject* second = inner->otherChildren[0];
    World::instance()->fireLink(12);
    EXPECT_EQ(holder->traps.count, 0);
    EXPECT_EQ(holder->allChildren.count, 0);
    EXPECT_EQ(map->objects.countOf(second), 1);
}

// A create-objects trap of thousands of hidden objects puts them all into the
// level and keeps none of them in its lists, in one pass over each list.
TEST_F(Traps, CreateObjectsOfThousandsLeavesTheTrapsListsEmptyOfThem) {
    Map* map = useLevel();
    Trap* t = add<Trap>(objecttest::trap(13, TRAP_CREATE_OBJECTS, {}, {objecttest::trigger(3, 1)}));
    for (int i = 0; i < 20000; ++i)
        t->addChild(new RecordingObject(OBJECT_SCENERY), true);
    const int before = map->objects.count;
    World::instance()->fireLink(13);
    EXPECT_EQ(map->objects.count, before - 1 + 20000);
    EXPECT_EQ(t->otherChildren.count, 0);
    ASSERT_EQ(t->allChildren.count, 1);
    EXPECT_EQ(t->allChildren[0]->type, OBJECT_TRIGGER);
    EXPECT_EQ(map->retired.count, 1);
}

// The forced link a create-objects trap gives its objects may be cut by the
// frame's budget and then given up with the level; the objects are the
// level's alone all the same, each in one list, so the teardown deletes each
// once.
TEST_F(Traps, CreatedObjectsLeaveTheTrapEvenWhenItsForcedLinkIsGivenUp) {
    Map* map = useLevel();
    Trap* t = add<Trap>(objecttest::trap(14, TRAP_CREATE_OBJECTS, {}, {objecttest::trigger(3, 1)}));
    std::vector<ZOLTObject*> made;
    for (int i = 0; i < 5000; ++i) {
        made.push_back(new RecordingObject(OBJECT_SCENERY));
        t->addChild(made.back(), true);
    }
    const u32 budget = LinkFire::frameBudget;
    LinkFire::frameBudget = 1000;
    LinkFire::newFrame();
    World::instance()->fireLink(14);
    EXPECT_GT(LinkFire::waiting(), 0) << "the forced link is cut by the budget";
    EXPECT_EQ(map->objects.count, 5000) << "the objects are in the level, the trap out of it";
    LinkFire::forget(map);
    EXPECT_EQ(LinkFire::waiting(), 0);
    EXPECT_EQ(t->otherChildren.count, 0);
    ASSERT_EQ(t->allChildren.count, 1);
    EXPECT_EQ(t->allChildren[0]->type, OBJECT_TRIGGER);
    int inLevel = 0;
    for (ZOLTObject* o : made)
        inLevel += map->objects.countOf(o) == 1 && o->parent == nullptr;
    EXPECT_EQ(inLevel, 5000);
    LinkFire::frameBudget = budget;
    const size_t before = ZOLTObject::registeredCount();
    map->deleteObjects();
    EXPECT_EQ(ZOLTObject::registeredCount(), before - 5000 - 2) << "each object deleted once";
}

TEST_F(Traps, DoorTrapWorksTheDoorOnItsOwnTile) {
    useLevel();
    // A locked door (lock id 3) at tile (2, 2) and one at tile (5, 5).
    auto door = [](int x, int openness) {
        Base b;
        b.tileX = x;
        b.tileY = x;
        objecttest::Bytes lock;
        lock.u8v(3).u8v(1);
        objecttest::Bytes part;
        part.str("door.tga").u8v(0);
        part.i32v(openness == 0 ? 0 : 0x3F800000); // 0.0 or 1.0
        return objecttest::object(15, b, {objecttest::object(11, Base(), {}, lock.data)}, part.data);
    };
    DoorObject* nearDoor = add<DoorObject>(door(2, 0));
    DoorObject* farDoor = add<DoorObject>(door(5, 0));
    ASSERT_EQ(nearDoor->otherChildren.count, 1);
    Base at;
    at.tileX = 2;
    at.tileY = 2;
    const struct {
        int arg;
        float openness;
        int state;
    } cases[] = {{1, 0.0f, DOOR_OPENING}, {2, 1.0f, DOOR_CLOSING}, {3, 0.0f, DOOR_OPENING},
                 {3, 1.0f, DOOR_CLOSING}, {2, 0.0f, DOOR_AT_REST}, {4, 0.0f, DOOR_AT_REST}};
    for (const auto& c : cases) {
        nearDoor->state = DOOR_AT_REST;
        nearDoor->openness = c.openness;
        std::unique_ptr<ZOLTObject> t(make(objecttest::trap(1, TRAP_DOOR, {c.arg}, {}, at)));
        t->trigger(1, false);
        EXPECT_EQ(nearDoor->state, c.state)
            << "arg " << c.arg << " at " << c.openness << ": locks are not consulted";
        EXPECT_EQ(farDoor->state, DOOR_AT_REST);
    }
    // No door on the trap's tile: nothing happens.
    Base empty;
    empty.tileX = 4;
    empty.tileY = 4;
    nearDoor->state = DOOR_AT_REST;
    nearDoor->openness = 0.0f;
    std::unique_ptr<ZOLTObject> t(make(objecttest::trap(1, TRAP_DOOR, {1}, {}, empty)));
    t->trigger(1, false);
    EXPECT_EQ(nearDoor->state, DOOR_AT_REST);
    EXPECT_EQ(farDoor->state, DOOR_AT_REST);
}

TEST_F(Traps, TriggersFireOnlyForTheirOwnKind) {
    useLevel();
    std::vector<std::string> journal;
    listener(&journal, "level");
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6};
    for (int kind : kinds) {
        journal.clear();
        std::unique_ptr<ZOLTObject> o(make(objecttest::trigger(kind, 200 + kind)));
        Trigger* t = static_cast<Trigger*>(o.get());
        t->onMove();
        t->onUse();
        t->onLook();
        t->onOpen();
        const std::vector<std::string> expected =
            (kind == 0 || kind == 2 || kind == 3 || kind == 5)
                ? std::vector<std::string>({"level trigger " + std::to_string(200 + kind)})
                : std::vector<std::string>();
        EXPECT_EQ(journal, expected) << "kind " << kind;
    }
}

// The map watches the player's feet against every move trigger at the top of
// the level: it fires when he comes within three fine steps, stays listed
// while he is within them, and fires again only once he has left.
TEST_F(Traps, MoveTriggerFiresAtItsReachAndAgainOnlyAfterThePlayerLeft) {
    Map* map = useLevel();
    int fired = 0;
    RecordingObject* level = new RecordingObject(OBJECT_SCENERY);
    level->onTrigger = [&fired] { ++fired; };
    World::instance()->addObject(level);
    Base at;
    at.tileX = 3;
    at.tileY = 4;
    at.subX = 2;
    at.subY = 5;
    Trigger* t = add<Trigger>(objecttest::trigger(TRIGGER_MOVE, 77, 3, 4, at));
    const Vector3 p = t->worldPosition();
    Player* player = Player::instance();

    globalConfig->gameMode = false;
    player->feet = p;
    map->update();
    EXPECT_EQ(fired, 0) << "only in game mode";

    globalConfig->gameMode = true;
    const float reach = 3.0f * 46.875f;
    const struct {
        float dx, dz;
        int fired, listed;
        const char* what;
    } steps[] = {
        {reach + 0.25f, 0.0f, 0, 0, "just beyond the reach"},
        {reach, 0.0f, 1, 1, "at the reach"},
        {0.0f, 100.0f, 1, 1, "within it again: no second firing"},
        {0.0f, -reach, 1, 1, "at the reach on the other side"},
        {0.0f, reach + 0.25f, 1, 0, "left: off the list, no firing"},
        {30.0f, 40.0f, 2, 1, "came back: fires again"},
        {30.0f, 40.0f, 2, 1, "stayed"},
    };
    for (const auto& s : steps) {
        player->feet = Vector3(p.x + s.dx, p.y, p.z + s.dz);
        map->update();
        EXPECT_EQ(fired, s.fired) << s.what;
        EXPECT_EQ(map->activeTriggers.countOf(t), s.listed) << s.what;
    }
}

// A move trigger reached with only a little of the frame's budget left
// still fires: its scroll line is charged after its fire has begun, so it
// cannot spend what the fire needs to begin and leave the trigger listed
// as fired.
TEST_F(Traps, MoveTriggerReachedAtTheEndOfTheBudgetStillFires) {
    Map* map = useLevel();
    int fired = 0;
    RecordingObject* level = new RecordingObject(OBJECT_SCENERY);
    level->onTrigger = [&fired] { ++fired; };
    World::instance()->addObject(level);
    Base at;
    at.tileX = 3;
    at.tileY = 4;
    Trigger* t = add<Trigger>(objecttest::trigger(TRIGGER_MOVE, 78, 3, 4, at));
    globalConfig->gameMode = true;
    Player::instance()->feet = t->worldPosition();
    LinkFire::newFrame();
    ASSERT_TRUE(LinkFire::charge(LinkFire::frameBudget - LinkFire::MESSAGE_WORK / 2));
    ASSERT_TRUE(LinkFire::accepting());
    map->update();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(map->activeTriggers.countOf(t), 1);
}

// Chains of set-variable traps as level data joins them, each step a fire of
// the whole level, end in the frame they start in: through a move trigger
// in a level of 20,000 objects, deeper than any nesting of calls would go,
// and 64 steps across a level of 32,767 objects. The level is read into its
// link index once; each step gives its link to its own trap alone, and the
// trap forces it on its trigger.
TEST_F(Traps, LegalChainsReachTheirEndsInOneFrame) {
    const struct {
        int objects; // at the top of the level, the chain's included
        int steps;
        bool byMove; // started by a move trigger, else fired through the world
    } cases[] = {{20000, 6, true}, {8000, 15, false}, {40, 18, false}, {32767, 64, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, " + std::to_string(c.objects) + " objects");
        Map* map = useLevel();
        coretest::CapturedLog log;
        ScrollLines scroll;
        const int fillers = c.objects - (c.steps + 1) - (c.byMove ? 1 : 0);
        for (int i = 0; i < fillers; ++i)
            World::instance()->addObject(ZOLTObject::createByType(OBJECT_SCENERY));
        chain(100, c.steps, 1, "the end of the chain");
        Player* player = Player::instance();
        for (int k = 0; k < c.steps; ++k)
            player->variables[1 + k] = 0;
        LinkFire::newFrame();
        if (c.byMove) {
            Trigger* t = add<Trigger>(objecttest::trigger(TRIGGER_MOVE, 100, 1, 1));
            player->feet = t->worldPosition();
            globalConfig->gameMode = true;
            map->update();
        } else {
            World::instance()->fireLink(100);
        }
        ASSERT_EQ(map->objects.count, c.objects);
        int reached = 0;
        for (int k = 0; k < c.steps; ++k)
            reached += player->variables[1 + k] == 1;
        EXPECT_EQ(reached, c.steps);
        EXPECT_EQ(std::count(scroll.lines.begin(), scroll.lines.end(), "the end of the chain"), 1);
        EXPECT_EQ(LinkFire::waiting(), 0);
        EXPECT_EQ(LinkFire::objectsGivenLinksThisFrame(), static_cast<u32>(2 * c.steps + 1));
        // The level read once, and each step its look-ups, its two objects
        // and its trap's lines.
        EXPECT_GE(LinkFire::frameWork(), static_cast<u32>(c.objects));
        EXPECT_LE(LinkFire::frameWork(),
                  static_cast<u32>(c.objects) + static_cast<u32>(c.steps + 1) * 4 * LinkFire::MESSAGE_WORK);
        EXPECT_LT(LinkFire::frameWork(), LinkFire::FRAME_WORK);
        EXPECT_GE(LinkFire::objectsReadThisFrame(), static_cast<u32>(c.objects));
        EXPECT_LE(LinkFire::objectsReadThisFrame(), static_cast<u32>(c.objects + 3 * (c.steps + 1)));
        EXPECT_EQ(warnings(log), std::vector<std::string>());
    }
}

// The link index follows the level's objects when the list moves: a
// create-objects trap that leaves the level moves the text trap after it
// into its place, where the next fire finds it and gives it its link, and
// it alone. An object given a trap as a child is reached by the trap's link
// at once.
TEST_F(Traps, TheIndexFollowsTheLevelWhereItMoved) {
    useLevel();
    ScrollLines scroll;
    World* world = World::instance();
    world->addObject(ZOLTObject::createByType(OBJECT_SCENERY));
    Trap* creator = add<Trap>(objecttest::trap(5, TRAP_CREATE_OBJECTS, {}));
    Trap* six = add<Trap>(objecttest::trap(6, TRAP_TEXT, {}));
    six->strings[0] = "six";
    ZOLTObject* box = ZOLTObject::createByType(OBJECT_SCENERY);
    world->addObject(box);
    Trap* inner = static_cast<Trap*>(make(objecttest::trap(7, TRAP_TEXT, {})));
    inner->strings[0] = "seven";
    LinkFire::newFrame();
    const auto said = [&scroll](const char* line) {
        return std::count(scroll.lines.begin(), scroll.lines.end(), line);
    };
    world->fireLink(6);
    world->fireLink(7);
    EXPECT_EQ(said("six"), 1);
    EXPECT_EQ(said("seven"), 0);
    const u32 read = LinkFire::objectsReadThisFrame();
    world->fireLink(5);
    EXPECT_EQ(creator->parent, nullptr);
    EXPECT_EQ(world->currentMap->objects.count, 3) << "the creator left";
    const u32 given = LinkFire::objectsGivenLinksThisFrame();
    world->fireLink(6);
    EXPECT_EQ(said("six"), 2) << "found at its new place";
    EXPECT_EQ(LinkFire::objectsGivenLinksThisFrame() - given, 1u) << "and nothing else given the link";
    EXPECT_EQ(LinkFire::objectsReadThisFrame() - read, 2u) << "the two traps; the level is not read anew";
    box->addChild(inner, true);
    world->fireLink(7);
    EXPECT_EQ(said("seven"), 1);
    EXPECT_EQ(LinkFire::objectsGivenLinksThisFrame() - given, 3u) << "the box, then the trap in it";
}

// A chain of a thousand steps nests its fires in the list of steps waiting,
// not in calls: the object given the links at the deepest step sits as far
// up the call stack as at the first.
TEST_F(Traps, DeepChainNestsWithoutTheCallStack) {
    useLevel();
    ScrollLines scroll;
    const int steps = 1000;
    // Where the probe's frame is on the machine's own stack (a frame address,
    // not a local's, which a sanitizer may keep on a stack of its own).
    std::vector<uintptr_t> depths;
    RecordingObject* probe = new RecordingObject(OBJECT_SCENERY);
    probe->onTrigger = [&depths] {
        depths.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    };
    World::instance()->addObject(probe);
    for (int k = 0; k < steps; ++k)
        add(objecttest::trap(300 + k, TRAP_SET_VARIABLE, {1, 9, 0}, {objecttest::trigger(2, 301 + k)}));
    Trap* end = add<Trap>(objecttest::trap(300 + steps, TRAP_TEXT, {}));
    end->strings[0] = "deep";
    Player::instance()->variables[9] = 0;
    LinkFire::newFrame();
    World::instance()->fireLink(300);
    EXPECT_EQ(std::count(scroll.lines.begin(), scroll.lines.end(), "deep"), 1);
    EXPECT_EQ(Player::instance()->variables[9], steps % 64) << "one addition a step";
    ASSERT_EQ(depths.size(), static_cast<size_t>(steps + 1)) << "every step's fire reached the probe";
    const auto [low, high] = std::minmax_element(depths.begin(), depths.end());
    EXPECT_LT(*high - *low, 4096u) << "bytes of call stack between the shallowest and the deepest";
}

// A chain that costs more than a frame's budget stops where the budget runs
// out and goes on there in the next frame: the links reach the objects in
// the order of one frame's fire, each once, each step acts once, and one
// warning tells of it.
TEST_F(Traps, ChainPastTheBudgetGoesOnInTheNextFrame) {
    useLevel();
    coretest::CapturedLog log;
    ScrollLines scroll;
    // Objects of a class of their own take every link: each step gives it
    // to all of them, and a budget pays for about 110 steps.
    const int steps = 140;
    const int fillers = static_cast<int>(LinkFire::FRAME_WORK / 110);
    for (int i = 0; i < fillers; ++i)
        World::instance()->addObject(new RecordingObject(OBJECT_SCENERY));
    chain(1000, steps, 100, "past the budget");
    std::vector<u32> reached;
    RecordingObject* last = new RecordingObject(OBJECT_SCENERY);
    last->onTrigger = [&reached] { reached.push_back(0); };
    World::instance()->addObject(last);
    Player* player = Player::instance();
    for (int k = 0; k < steps; ++k)
        player->variables[100 + k] = 0;
    auto stepsDone = [&] {
        int done = 0;
        for (int k = 0; k < steps; ++k)
            done += player->variables[100 + k];
        return done;
    };
    LinkFire::newFrame();
    World::instance()->fireLink(1000);
    EXPECT_EQ(LinkFire::frameWork(), LinkFire::FRAME_WORK);
    EXPECT_GT(LinkFire::waiting(), 0);
    const int firstFrame = stepsDone();
    EXPECT_GT(firstFrame, 100);
    EXPECT_LT(firstFrame, steps);
    EXPECT_TRUE(reached.empty()) << "the object after the chain is reached first by the deepest step";
    EXPECT_FALSE(LinkFire::accepting());

    LinkFire::newFrame();
    EXPECT_EQ(LinkFire::waiting(), 0);
    EXPECT_EQ(stepsDone(), steps) << "each step once";
    for (int k = 0; k < steps; ++k)
        EXPECT_EQ(player->variables[100 + k], 1) << k;
    EXPECT_EQ(reached.size(), static_cast<size_t>(steps + 1)) << "once by every step's fire";
    EXPECT_EQ(std::count(scroll.lines.begin(), scroll.lines.end(), "past the budget"), 1);
    EXPECT_GT(LinkFire::frameWork(), 0u);
    EXPECT_LT(LinkFire::frameWork(), LinkFire::FRAME_WORK);
    EXPECT_EQ(warnings(log), std::vector<std::string>({budgetWarning(1000)}));
    LinkFire::newFrame();
    EXPECT_EQ(
        log.count("Map::fireLink - the fires from the fire of link 1000 on, which spent the budget of 1 "
                  "frames one after the other, have ended"),
        1u);
}

// The order of the links the walks deliver across the cut is the order of
// one frame's fire: the same level is fired once with the budget and once
// cut in two, and the object after the chain sees the same links.
TEST_F(Traps, PutOffFireDeliversInTheOrderOfAnUncutOne) {
    // The objects of the first level keep writing when it is put away.
    std::vector<std::string> journals[2];
    for (bool cut : {false, true}) {
        useLevel();
        std::vector<std::string>& journal = journals[cut];
        // Cut: objects that take every link, so many that the fires cost
        // about two budgets.
        const int fillers = cut ? static_cast<int>(LinkFire::FRAME_WORK / 131) : 10;
        for (int i = 0; i < fillers; ++i)
            World::instance()->addObject(new RecordingObject(OBJECT_SCENERY));
        for (int k = 0; k < 130; ++k) {
            listener(&journal, "before");
            add(objecttest::trap(2000 + k, TRAP_SET_VARIABLE, {1, 200, 0},
                                 {objecttest::trigger(2, 2001 + k), objecttest::trigger(2, 5000)}));
        }
        listener(&journal, "after");
        LinkFire::newFrame();
        World::instance()->fireLink(2000);
        EXPECT_EQ(LinkFire::waiting() > 0, cut);
        for (int frame = 0; frame < 10 && LinkFire::waiting() > 0; ++frame)
            LinkFire::newFrame();
        EXPECT_EQ(LinkFire::waiting(), 0);
    }
    // Only the links; putting the first level away released its objects' graphics.
    for (std::vector<std::string>& journal : journals)
        journal.erase(
            std::remove_if(journal.begin(), journal.end(),
                           [](const std::string& j) { return j.find(" trigger ") == std::string::npos; }),
            journal.end());
    EXPECT_GT(journals[0].size(), 130u * 130u / 2);
    EXPECT_EQ(journals[0], journals[1]);
}

// A chain that never ends (a set-variable trap whose three triggers fire
// its own link) costs one budget a frame, frame after frame, with one
// warning. While its steps wait, other fires are refused and move triggers
// in reach wait to fire; once the level is left they are given up, and the
// trigger fires when the player is found in its reach again.
TEST_F(Traps, ChainWithoutEndCostsOneBudgetAFrameWithOneWarning) {
    Map* map = useLevel();
    coretest::CapturedLog log;
    u32 reached = 0;
    RecordingObject* level = new RecordingObject(OBJECT_SCENERY);
    level->onTrigger = [&reached] { ++reached; };
    World::instance()->addObject(level);
    const std::string back = objecttest::trigger(2, 30);
    add(objecttest::trap(30, TRAP_SET_VARIABLE, {1, 9, 0}, {back, back, back}));
    Trigger* move = add<Trigger>(objecttest::trigger(TRIGGER_MOVE, 31, 5, 5));
    Player::instance()->feet = move->worldPosition();
    globalConfig->gameMode = true;
    LinkFire::newFrame();
    World::instance()->fireLink(30);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(LinkFire::frameWork(), LinkFire::FRAME_WORK);
        // It goes on every frame: a turn of it is a walk of three objects and
        // the trap's two lines.
        EXPECT_GT(reached, LinkFire::FRAME_WORK / (4 * LinkFire::MESSAGE_WORK));
        EXPECT_GT(LinkFire::waiting(), 0);
        EXPECT_LE(LinkFire::waiting(), LinkFire::MAX_WAITING);
        reached = 0;
        World::instance()->fireLink(31);
        EXPECT_EQ(reached, 0u) << "refused";
        map->update();
        EXPECT_EQ(map->activeTriggers.count, 0) << "the move trigger waits";
        EXPECT_FALSE(move->inReach);
        LinkFire::newFrame();
    }
    EXPECT_EQ(warnings(log, "WARNING: Map::fireLink - the fires"),
              std::vector<std::string>({budgetWarning(30)}));
    EXPECT_EQ(warnings(log, "WARNING: Map::fireLink - the fire of link 31 is refused").size(), 3u);

    useLevel();
    LinkFire::newFrame();
    EXPECT_EQ(LinkFire::waiting(), 0);
    int givenUp = 0;
    for (const std::string& line : warnings(log, "WARNING: Map::fireLink - "))
        givenUp +=
            line.find("put off are given up: their level is no longer the current one") != std::string::npos;
    EXPECT_EQ(givenUp, 1);
    World* world = World::instance();
    for (int i = 0; i < world->maps.count; ++i)
        if (world->maps[i] == map)
            world->setLevel(i);
    LinkFire::newFrame();
    reached = 0;
    map->update();
    EXPECT_TRUE(move->inReach);
    EXPECT_EQ(map->activeTriggers.count, 1);
    EXPECT_EQ(reached, 1u) << "the move trigger fired link 31 at last";
}

// Whether a move trigger is listed is one look at it: an update looks at
// every listed trigger once and at every trigger of the level once,
// however many there are in reach.
TEST_F(Traps, TriggerChecksAreOneForEachTrigger) {
    Map* map = useLevel();
    const int triggers = 1000;
    ScrollLines scroll;
    for (int i = 0; i < triggers; ++i)
        add(objecttest::trigger(TRIGGER_MOVE, 77, 2, 2));
    Player* player = Player::instance();
    player->feet = map->objects[0]->worldPosition();
    globalConfig->gameMode = true;
    const struct {
        float dx;
        u32 checks;
        int listed;
        int fired; // move-trigger lines so far
    } steps[] = {{0.0f, triggers, triggers, triggers},
                 {10.0f, 2 * triggers, triggers, triggers},
                 {1000.0f, 2 * triggers, 0, triggers},
                 {0.0f, triggers, triggers, 2 * triggers}};
    const Vector3 at = player->feet;
    for (const auto& s : steps) {
        LinkFire::newFrame();
        player->feet = Vector3(at.x + s.dx, at.y, at.z);
        map->update();
        EXPECT_EQ(map->triggerChecks, s.checks) << s.dx;
        EXPECT_EQ(map->activeTriggers.count, s.listed) << s.dx;
        EXPECT_EQ(std::count(scroll.lines.begin(), scroll.lines.end(), "Move trigger -> (2,2)."), s.fired)
            << s.dx;
    }
}

// A check-variable trap reading past the variables warns at every pass: a
// fire that forces it thousands of times (the child of a set-variable trap
// whose triggers fire its own link) writes its first few warnings and one
// line with the count of the rest.
TEST_F(Traps, RepeatedWarningsOfOneFireAreCountedInOneLine) {
    useLevel();
    coretest::CapturedLog log;
    LinkFire::newFrame();
    const std::string back = objecttest::trigger(2, 31);
    const std::string reading = objecttest::trap(0, TRAP_CHECK_VARIABLE, {1, 250, 40, 0});
    add(objecttest::trap(31, TRAP_SET_VARIABLE, {1, 9, 0}, {back, back, back, reading}));
    World::instance()->fireLink(31);
    // It goes deeper until no more steps may wait, and then on at that
    // depth, where the reading trap is forced at every pass; it never ends:
    // it ends when its level is left.
    for (int frame = 0; frame < 4; ++frame)
        LinkFire::newFrame();
    useLevel();
    LinkFire::newFrame();
    int warnings = 0, counts = 0;
    for (const std::string& line : log.lines()) {
        warnings += line.rfind("WARNING: Trap::checkVariable - variables 250..289 outside", 0) == 0;
        counts += line.rfind("WARNING: Trap - warnings of one fire - ", 0) == 0;
    }
    EXPECT_EQ(warnings, 20);
    EXPECT_EQ(counts, 1);
}

// What a pass's action costs is charged beside the pass: a text as a line
// and by its characters, created objects by their count, a rebuild by its
// tiles, their door frames and the warning line of each decoration that
// builds nothing (a floor cycle in a corner rebuilds the four tiles of the
// level's square round it).
TEST_F(Traps, ActionsAreChargedByWhatTheyCost) {
    Map* map = useLevel();
    Trap* text = add<Trap>(objecttest::trap(40, TRAP_TEXT, {}));
    text->strings[0] = std::string(640, 'a');
    Base inside;
    inside.tileX = 3;
    inside.tileY = 4;
    add(objecttest::trap(41, TRAP_DO, {DO_TRAP_FLOOR_CYCLE}, {}, inside));
    add(objecttest::trap(43, TRAP_DO, {DO_TRAP_FLOOR_CYCLE}, {}, Base{}));
    Decoration frame;
    frame.p1 = 2;
    for (int i = 0; i < 5; ++i)
        map->getTile(4, 5)->decorations.add(frame);
    map->getTile(3, 4)->decorations.add(frame);
    Decoration unknown, crooked;
    unknown.type = 5;
    crooked.p1 = 1;
    map->getTile(2, 3)->decorations.add(unknown);
    map->getTile(2, 3)->decorations.add(crooked);
    Trap* creator = add<Trap>(objecttest::trap(42, TRAP_CREATE_OBJECTS, {}));
    for (int i = 0; i < 5; ++i)
        creator->addChild(new RecordingObject(OBJECT_SCENERY), true);
    struct Case {
        u32 link;
        u32 atLeast; // the action's own cost, past the walk's
    } cases[] = {{40, LinkFire::MESSAGE_WORK + 10},
                 {41, 9 * LinkFire::TILE_REBUILD_WORK + 8 * LinkFire::DECORATION_REBUILD_WORK +
                          3 * LinkFire::MESSAGE_WORK},
                 {43, 4 * LinkFire::TILE_REBUILD_WORK},
                 {42, LinkFire::MESSAGE_WORK + 5}};
    // The level is read into its index by a fire of its own.
    LinkFire::newFrame();
    World::instance()->fireLink(999);
    for (const Case& c : cases) {
        LinkFire::newFrame();
        World::instance()->fireLink(c.link);
        // The walk's: the objects given the link and those read into the
        // index (the objects a create-objects trap puts into the level), a
        // unit each, two look-ups and the index's share of the trap leaving.
        const u32 walk = LinkFire::objectsReadThisFrame() + 2 * LinkFire::LOOKUP_WORK + 1;
        EXPECT_GE(LinkFire::frameWork(), c.atLeast + LinkFire::objectsGivenLinksThisFrame()) << c.link;
        EXPECT_LE(LinkFire::frameWork(), c.atLeast + walk) << c.link;
    }
}

// A trap that leaves the list a link is walking (a create-objects trap takes
// itself out of the level, or out of its parent) does not make the object
// after it miss the link. The objects it puts into the level are reached in
// the same walk, and its own children still get the link, forced.
TEST_F(Traps, ObjectAfterATrapThatLeavesTheWalkStillGetsTheLink) {
    useLevel();
    std::vector<std::string> journal;
    Base at;
    at.tileX = 2;
    at.tileY = 2;
    Trap* creator = add<Trap>(objecttest::trap(7, TRAP_CREATE_OBJECTS, {}));
    creator->addChild(new RecordingObject(OBJECT_SCENERY, &journal, "hidden"), true);
    add(objecttest::trap(7, TRAP_DOOR, {1}, {}, at));
    objecttest::Bytes doorPart;
    doorPart.str("door.tga").u8v(0).i32v(0);
    DoorObject* door = add<DoorObject>(objecttest::object(15, at, {}, doorPart.data));
    World::instance()->fireLink(7);
    EXPECT_EQ(door->state, DOOR_OPENING) << "the door trap listed after the create-objects trap acted";
    EXPECT_EQ(journal, std::vector<std::string>({"hidden trigger 7 forced", "hidden trigger 7"}));

    std::vector<std::string> underParent;
    Trap* holder =
        add<Trap>(objecttest::trap(8, TRAP_TEXT, {}, {objecttest::trap(0, TRAP_CREATE_OBJECTS, {})}));
    holder->addChild(new RecordingObject(OBJECT_SCENERY, &underParent, "sibling"), true);
    World::instance()->fireLink(8);
    EXPECT_EQ(holder->allChildren.count, 1);
    EXPECT_EQ(underParent, std::vector<std::string>({"sibling trigger 8 forced"}));
}

// The walk of link 1 over [E, V, F, G]: V, a create-objects trap, leaves
// the level, and its set-variable child fires link 2, whose create-objects
// traps E and F leave it too. G, after them all, still gets link 1.
TEST_F(Traps, ObjectAfterTheVisitedAndTheFollowingThatBothLeftGetsTheLink) {
    useLevel();
    std::vector<std::string> journal;
    add(objecttest::trap(2, TRAP_CREATE_OBJECTS, {}));
    add(objecttest::trap(1, TRAP_CREATE_OBJECTS, {},
                         {objecttest::trap(0, TRAP_SET_VARIABLE, {1, 5, 0}, {objecttest::trigger(2, 2)})}));
    add(objecttest::trap(2, TRAP_CREATE_OBJECTS, {}));
    listener(&journal, "G");
    World::instance()->fireLink(1);
    EXPECT_EQ(journal, std::vector<std::string>({"G trigger 2", "G trigger 1"}));
    EXPECT_EQ(World::instance()->currentMap->objects.count, 1);
}

// Every order of removal (and of objects joining at the end) while a walk is
// under way: each object in the list when the walk reaches it gets the link
// once, and no object gets it twice.
TEST_F(Traps, EveryObjectInTheListWhenTheWalkReachesItGetsTheLinkOnce) {
    struct Case {
        const char* list;    // the level's objects, one letter each
        char actor;          // whose trigger changes the list
        const char* leave;   // the objects that leave the level then
        const char* join;    // new objects put at its end then
        const char* reached; // who got the link, in order
    } cases[] = {
        {"EVFG", 'V', "EFV", "", "EVG"},     {"ABCD", 'B', "B", "", "ABCD"},
        {"ABCD", 'B', "BC", "", "ABD"},      {"ABCD", 'B', "AB", "", "ABCD"},
        {"ABCD", 'B', "ABC", "", "ABD"},     {"ABCD", 'B', "A", "", "ABCD"},
        {"ABCD", 'B', "D", "", "ABC"},       {"ABCD", 'B', "C", "X", "ABDX"},
        {"ABCD", 'D', "ABCD", "X", "ABCDX"}, {"ABCD", 'A', "A", "X", "ABCDX"},
        {"ABCD", 'B', "CD", "XY", "ABXY"},   {"ABC", 'A', "ABC", "", "A"},
        {"ABCD", 'C', "BCD", "", "ABC"},     {"ABCDE", 'C', "ACE", "X", "ABCDX"},
    };
    useLevel();
    for (const Case& c : cases) {
        Map* map = World::instance()->currentMap;
        map->objects.count = 0; // the objects of the case before are the test's to keep
        std::vector<std::string> journal;
        std::map<char, RecordingObject*> objects;
        std::vector<std::unique_ptr<RecordingObject>> owned;
        auto make = [&](char name) {
            owned.push_back(std::make_unique<RecordingObject>(OBJECT_SCENERY));
            RecordingObject* o = owned.back().get();
            objects[name] = o;
            o->onTrigger = [&journal, name] { journal.push_back(std::string(1, name)); };
            return o;
        };
        for (const char* n = c.list; *n; ++n)
            World::instance()->addObject(make(*n));
        objects[c.actor]->onTrigger = [&, name = c.actor] {
            journal.push_back(std::string(1, name));
            for (const char* n = c.leave; *n; ++n)
                World::instance()->removeObject(objects[*n]);
            for (const char* n = c.join; *n; ++n)
                World::instance()->addObject(make(*n));
        };
        World::instance()->fireLink(1);
        std::string reached;
        for (const std::string& j : journal)
            if (j.size() == 1)
                reached += j;
        EXPECT_EQ(reached, c.reached)
            << c.list << " " << c.actor << " takes out " << c.leave << ", adds " << c.join;
        map->objects.count = 0;
    }
}

// A trap of the link whose action is nothing.
Trap* trapOf(u32 link) {
    Trap* t = static_cast<Trap*>(ZOLTObject::createByType(OBJECT_TRAP));
    t->linkId = link;
    t->trapType = TRAP_DO;
    t->args[0] = DO_TRAP_NOTHING;
    return t;
}

// Whether a link, not forced, that reaches the object can act: a trap of
// that link, an object of a class of its own, or a tree holding one through
// objects that only pass links on; worked out from the tree itself.
bool answers(const ZOLTObject* o, u32 link) {
    if (dynamic_cast<const Trap*>(o))
        return o->linkId == link;
    if (dynamic_cast<const RecordingObject*>(o))
        return true;
    for (int i = 0; i < o->allChildren.count; ++i)
        if (answers(o->allChildren[i], link))
            return true;
    return false;
}

// The level's link index gives each link the objects of the level whose
// trees answer it, in the list's order, through every way the level and its
// trees change: objects joining and leaving the level (also twice over,
// and a list emptied by hand), children joining and leaving a tree at any
// depth, and a trap's link set anew.
TEST_F(Traps, TheLinkIndexFollowsEveryChangeOfTheLevelAndItsTrees) {
    Map* map = useLevel();
    World* world = World::instance();
    auto box = [] {
        ZOLTObject* b = ZOLTObject::createByType(OBJECT_SCENERY);
        b->container = true;
        return b;
    };
    ZOLTObject* plain = ZOLTObject::createByType(OBJECT_SCENERY);
    Trap* one = trapOf(1);
    ZOLTObject* chest = box();
    Trap* inChest = trapOf(2);
    chest->addChild(inChest, true);
    RecordingObject* own = new RecordingObject(OBJECT_SCENERY);
    Trap* three = trapOf(3);
    Trap* underThree = trapOf(4);
    three->addChild(underThree, true);
    for (ZOLTObject* o : std::initializer_list<ZOLTObject*>{plain, one, chest, own, three})
        world->addObject(o);
    ZOLTObject* bag = box();
    Trap* inBag = trapOf(4);
    Trap* joined = trapOf(2);
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"as the level was built", [] {}},
        {"a box with a trap joins the level",
         [&] {
             bag->addChild(inBag, true);
             world->addObject(bag);
         }},
        {"the box leaves the level and goes into the chest",
         [&] {
             world->removeObject(bag);
             chest->addChild(bag, true);
         }},
        {"a trap leaves the chest", [&] { chest->removeChild(inChest); }},
        {"a trap at the top is relinked", [&] { one->setLink(3); }},
        {"a trap under a trap is relinked", [&] { underThree->setLink(1); }},
        {"a trap two boxes deep is relinked", [&] { inBag->setLink(1); }},
        {"a trap leaves the level", [&] { world->removeObject(one); }},
        {"a trap joins the level twice over",
         [&] {
             world->addObject(joined);
             world->addObject(joined);
         }},
        {"a trap joins a box in the level and leaves it again",
         [&] {
             chest->addChild(inChest, true);
             chest->removeChild(bag);
         }},
        {"the list is emptied by hand and filled again, longer, a new trap first",
         [&] {
             // The objects the index holds at their old places, so that
             // only the emptying tells of the new one.
             ASSERT_EQ(map->objects.count, 6);
             ASSERT_EQ(map->objects[0], plain);
             map->objects.count = 0;
             for (ZOLTObject* o :
                  std::initializer_list<ZOLTObject*>{trapOf(5), chest, own, three, joined, joined})
                 world->addObject(o);
             for (int i = 0; i < 4; ++i)
                 world->addObject(ZOLTObject::createByType(OBJECT_SCENERY));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (u32 link = 1; link <= 5; ++link) {
            std::vector<ZOLTObject*> expected;
            for (int i = 0; i < map->objects.count; ++i)
                if (answers(map->objects[i], link))
                    expected.push_back(map->objects[i]);
            EXPECT_EQ(LinkFire::reachedBy(map->objects, link, map), expected) << "link " << link;
        }
    }
}

// A fire gives its link to the objects the index delivers and to nothing
// else: in a level of ten thousand objects, the traps of the link, the box
// that holds one and that trap, wherever they stand; each delivered object
// costs its unit and the walk one look-up, however large the level.
TEST_F(Traps, AFireGivesItsLinkOnlyToWhatTheIndexDelivers) {
    const int fillers[] = {100, 10000};
    for (int count : fillers) {
        SCOPED_TRACE(count);
        Map* map = useLevel();
        World* world = World::instance();
        for (int i = 0; i < count; ++i) {
            world->addObject(ZOLTObject::createByType(OBJECT_SCENERY));
            if (i % (count / 4) == 0)
                world->addObject(trapOf(i == 0 ? 6 : 5));
        }
        ZOLTObject* chest = ZOLTObject::createByType(OBJECT_SCENERY);
        chest->addChild(trapOf(5), true);
        chest->addChild(ZOLTObject::createByType(OBJECT_SCENERY), true);
        world->addObject(chest);
        LinkFire::newFrame();
        world->fireLink(6);
        EXPECT_EQ(LinkFire::objectsGivenLinksThisFrame(), 1u);
        EXPECT_GE(LinkFire::objectsReadThisFrame(), static_cast<u32>(map->objects.count)) << "the index read";
        LinkFire::newFrame();
        world->fireLink(5);
        // Three traps at the top; the chest, which walks its two children.
        EXPECT_EQ(LinkFire::objectsGivenLinksThisFrame(), 6u);
        EXPECT_EQ(LinkFire::objectsReadThisFrame(), 6u);
        EXPECT_LE(LinkFire::frameWork(), 6 + LinkFire::LOOKUP_WORK);
        LinkFire::newFrame();
        world->fireLink(7);
        EXPECT_EQ(LinkFire::objectsGivenLinksThisFrame(), 0u);
        EXPECT_LE(LinkFire::frameWork(), LinkFire::LOOKUP_WORK);
    }
}

// A level destroyed takes the fires put off in it and its link index with
// it: nothing waits to read its lists when the next frame comes.
TEST_F(Traps, ALevelDestroyedTakesItsPutOffFiresWithIt) {
    useLevel();
    coretest::CapturedLog log;
    Map* gone = new Map();
    // Objects of a class of their own take every link: more than the budget.
    for (int i = 0; i < 200; ++i)
        gone->addObject(new RecordingObject(OBJECT_SCENERY));
    const u32 budget = LinkFire::frameBudget;
    LinkFire::frameBudget = 100;
    LinkFire::newFrame();
    gone->fireLink(1);
    EXPECT_GT(LinkFire::waiting(), 0);
    ASSERT_EQ(LinkFire::reachedBy(gone->objects, 1, gone).size(), 200u);
    delete gone;
    EXPECT_EQ(LinkFire::waiting(), 0);
    LinkFire::frameBudget = budget;
    LinkFire::newFrame();
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("put off are given up"), std::string::npos) << "nothing was left to give up";
}

} // namespace
