// The generated modules end to end: every object of every level is read by
// its class with nothing logged as an error or a warning, and the levels'
// objects build their graphics on the headless device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/Mesh.h"
#include "objects/CritterObject.h"
#include "objects/DoorObject.h"
#include "objects/LinkFire.h"
#include "objects/SpriteAnimSet.h"
#include "objects/Trigger.h"
#include "shell/Camera.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/graphics/GfxTestSupport.h"
#include "world/Map.h"
#include "world/World.h"

namespace {

// Adds an object before its descendants, depth first. It relies on the children forming a tree, as
// a loop among them would recurse without end, and o must not be null.
void collect(ZOLTObject* o, std::vector<ZOLTObject*>& out) {
    out.push_back(o);
    for (int i = 0; i < o->allChildren.count; ++i)
        collect(o->allChildren[i], out);
}

class DemoModule : public gfxtest::DriverTest {
  protected:
    // Lines logged after the file database was built that report a fault.
    std::vector<std::string> faults() const {
        // Matches the words at the start of a line, since rfind(text, 0) == 0 is true for a prefix
        // alone. The warning about a directory that was not found is let through, so a module may
        // lack some directories.
        std::vector<std::string> out;
        for (const std::string& l : log.lines())
            if ((l.rfind("ERROR", 0) == 0 || l.rfind("WARNING", 0) == 0) &&
                l.rfind("WARNING: Failed to find directory '", 0) != 0)
                out.push_back(l);
        return out;
    }
    void load(const std::string& module) {
        // Both paths must be in place before start(), and the device must run before the world
        // loads. The function returns void because ASSERT_TRUE can leave no other kind.
        config->basePath = testsupport::binaryDir() + "/bin/";
        config->dataPath = testsupport::binaryDir() + module;
        ASSERT_TRUE(start());
        World::instance()->load();
    }
    // Every object of level n, children included.
    std::vector<ZOLTObject*> objectsOf(int n) {
        // The vector is a copy of the pointers, so a caller can walk it while firing links moves
        // objects into or out of the level's own list. The objects still belong to the world.
        std::vector<ZOLTObject*> all;
        Map* map = World::instance()->maps[n];
        for (int i = 0; i < map->objects.count; ++i)
            collect(map->objects[i], all);
        return all;
    }
    // Built with the fixture, before SetUp() and load() run, so it is in place when the module's
    // load writes its lines.
    coretest::CapturedLog log;
};

// The record types of which a module must hold at least one object, counted over its levels
// together.
const int CLASS_IDS[] = {2, 8, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22};

TEST_F(DemoModule, EveryObjectOfBothLevelsLoadsAndBuildsItsGraphics) {
    load("/bin/uw1module");
    World* world = World::instance();
    ASSERT_EQ(world->maps.count, 2);
    std::map<int, int> byType;
    for (int n = 0; n < 2; ++n) {
        ASSERT_NE(world->maps[n], nullptr);
        const std::vector<ZOLTObject*> all = objectsOf(n);
        EXPECT_GT(world->maps[n]->objects.count, 0) << "level " << n;
        for (ZOLTObject* o : all) {
            // operator[] starts a type at 0, so one that does not occur reads as 0 in the check
            // below and fails it.
            ++byType[o->type];
            for (int i = 0; i < o->allChildren.count; ++i)
                EXPECT_EQ(o->allChildren[i]->parent, o);
            // The three lists must split the children between them. A child missing from its list,
            // or entered in two, makes the sums differ.
            EXPECT_EQ(o->allChildren.count, o->otherChildren.count + o->traps.count + o->triggers.count);
        }
    }
    for (int id : CLASS_IDS)
        EXPECT_GT(byType[id], 0) << "no object of type " << id << " in the demo module";
    // Shows that the log really is captured; without it, an empty list of faults would prove
    // nothing.
    EXPECT_EQ(log.count("Loading names of 2 levels"), 1u) << "the log is captured";
    EXPECT_EQ(faults(), std::vector<std::string>());

    Camera camera(1.0f, 20000);
    camera.lookAt(Vector3(600, 200, 600), Vector3(1200, 150, 1200), Vector3(0, 1, 0));
    camera.apply();
    for (int n = 0; n < 2; ++n) {
        // Icons, door meshes and animation sets are looked at once their level is active.
        world->setLevel(n);
        ASSERT_EQ(world->currentMap, world->maps[n]);
        for (ZOLTObject* o : objectsOf(n)) {
            EXPECT_NE(o->icon, nullptr);
            // A mesh is asked of doors that stand in the level itself, not of one held by another
            // object.
            if (o->type == OBJECT_DOOR && o->parent == nullptr) {
                EXPECT_NE(static_cast<DoorObject*>(o)->mesh, nullptr) << o->name;
            }
            if (o->type == OBJECT_CRITTER) {
                CritterObject* c = static_cast<CritterObject*>(o);
                ASSERT_NE(c->animSet, nullptr);
                EXPECT_GT(c->animSet->sizes.count, 0) << "pack " << c->animPack;
                EXPECT_GT(c->animSet->sequences[CritterObject::SEQUENCE_DYING].count, 0) << c->animPack;
            }
        }
        if (driver->beginScene()) {
            world->render();
            driver->endScene();
        }
        world->currentMap->update();
    }
    // Going back to level 0 leaves level 1 as well, so the last check takes in activation,
    // drawing, updating and the change of level.
    world->setLevel(0);
    EXPECT_EQ(faults(), std::vector<std::string>());
}

TEST_F(DemoModule, FullSizeModuleLoadsWithoutFaults) {
    load("/fullmodule");
    World* world = World::instance();
    ASSERT_EQ(world->maps.count, 9);
    std::map<int, int> byType;
    int total = 0;
    for (int n = 0; n < 9; ++n) {
        ASSERT_NE(world->maps[n], nullptr) << n;
        for (ZOLTObject* o : objectsOf(n)) {
            ++byType[o->type];
            ++total;
        }
    }
    // A lower bound on objects with children counted, so a level cut short shows even if each type
    // still occurs.
    EXPECT_GE(total, 4020);
    for (int id : CLASS_IDS)
        EXPECT_GT(byType[id], 0) << id;
    world->setLevel(0);
    EXPECT_EQ(faults(), std::vector<std::string>());
}

// Every link of a module fired on its own, each in a frame of its own, and
// every trigger set off: the work of the largest fire.
u32 largestFire(World* world, const std::function<std::vector<ZOLTObject*>(int)>& objectsOf) {
    // The fixture's objectsOf() is protected, so it comes in as a function wrapped in a lambda by
    // each test. The result is the largest work found for a single object, not a sum over the
    // level.
    u32 largest = 0;
    for (int n = 0; n < world->maps.count; ++n) {
        if (!world->maps[n])
            continue;
        // fireLink() is asked of the world and not of a map, so the object's level has to be
        // current first.
        world->setLevel(n);
        for (ZOLTObject* o : objectsOf(n)) {
            // Starts the count afresh for this object. For a trigger, the link, onMove() and
            // onUse() then add up in one frame, and frameWork() is read after all three.
            LinkFire::newFrame();
            world->fireLink(o->linkId);
            if (o->type == OBJECT_TRIGGER) {
                static_cast<Trigger*>(o)->onMove();
                static_cast<Trigger*>(o)->onUse();
            }
            largest = std::max(largest, LinkFire::frameWork());
        }
        // A fired trap may have asked for a teleport. Clearing the request keeps it from being
        // carried over to the next level.
        world->teleportPending = false;
    }
    return largest;
}

// No real level comes near the frame's budget of link work.
TEST_F(DemoModule, TheLargestFireOfTheDemoIsFarBelowTheFramesBudget) {
    load("/bin/uw1module");
    const u32 largest = largestFire(World::instance(), [this](int n) { return objectsOf(n); });
    std::printf("largest fire of the demo module: %u units of work (the frame's budget is %u)\n", largest,
                LinkFire::FRAME_WORK);
    // A result of 0 would mean that nothing fired, and the limit below would then hold for no good
    // reason.
    EXPECT_GT(largest, 0u);
    // Asks for less than a twentieth of the budget: a largest fire of 100 units needs a budget
    // above 2000.
    EXPECT_LT(largest * 20, LinkFire::FRAME_WORK);
}

TEST_F(DemoModule, TheLargestFireOfTheFullSizeModuleIsFarBelowTheFramesBudget) {
    load("/fullmodule");
    const u32 largest = largestFire(World::instance(), [this](int n) { return objectsOf(n); });
    std::printf("largest fire of the full-size module: %u units of work (the frame's budget is %u)\n",
                largest, LinkFire::FRAME_WORK);
    EXPECT_GT(largest, 0u);
    EXPECT_LT(largest * 20, LinkFire::FRAME_WORK);
}

// "a" before a consonant, "an" before a vowel, in every description that
// begins with an indefinite article.
bool articleAgrees(const std::string& text) {
    // The closing space keeps the two apart: "You see an iron key." fails the first at the n and
    // matches the second, and the letter at index 11, the i, is then judged.
    for (const char* article : {"You see a ", "You see an "}) {
        const std::string a(article);
        // A text with another beginning, or with nothing after the article, counts as agreeing.
        // The length check also keeps the index below inside the text.
        if (text.rfind(a, 0) != 0 || text.size() <= a.size())
            continue;
        const bool vowel = std::string("aeiouAEIOU").find(text[a.size()]) != std::string::npos;
        return vowel == (a == "You see an ");
    }
    return true;
}

TEST_F(DemoModule, DescriptionsNameWhatIsSeenWithTheRightArticle) {
    load("/bin/uw1module");
    std::map<std::string, int> seen;
    int pillars = 0;
    // A decoration takes its world material when its level is activated.
    Camera camera(1.0f, 20000);
    camera.lookAt(Vector3(600, 200, 600), Vector3(1200, 150, 1200), Vector3(0, 1, 0));
    camera.apply();
    for (int n = 0; n < 2; ++n) {
        World::instance()->setLevel(n);
        for (ZOLTObject* o : objectsOf(n)) {
            // Skipped before describe() is called, so objects not meant to be described need give
            // no text.
            if (!o->describable)
                continue;
            const std::string text = o->describe();
            EXPECT_TRUE(articleAgrees(text)) << text;
            ++seen[text];
            if (o->type == OBJECT_DECORATION && o->name.find("pillar") != std::string::npos) {
                // Counted so that the two checks on pillars cannot pass for lack of one. They make
                // sure a pillar is not described by the floor or wall its material may come from.
                ++pillars;
                EXPECT_EQ(text.find("floor"), std::string::npos) << text;
                EXPECT_EQ(text.find("wall"), std::string::npos) << text;
            }
        }
    }
    EXPECT_GT(pillars, 0);
    for (const char* text : {"You see an iron key.", "You see a flawless emerald.",
                             "You see a marble pillar.", "You see an edible apple."})
        EXPECT_GT(seen[text], 0) << text;
}

TEST_F(DemoModule, FullSizeModulesCrittersHaveNames) {
    load("/fullmodule");
    int critters = 0;
    std::map<std::string, int> names;
    for (int n = 0; n < 9; ++n)
        for (ZOLTObject* o : objectsOf(n)) {
            // Stands before the critter filter, so the article is checked on objects of other
            // types too. No level is activated here, so describe() has to work without one.
            if (o->describable) {
                EXPECT_TRUE(articleAgrees(o->describe())) << o->describe();
            }
            if (o->type != OBJECT_CRITTER)
                continue;
            ++critters;
            const std::string name = static_cast<CritterObject*>(o)->npcName();
            EXPECT_FALSE(name.empty()) << "critter at " << o->tileX << ", " << o->tileY << " of level " << n;
            ++names[name];
        }
    EXPECT_GT(critters, 9);
    EXPECT_GT(names.size(), 5u) << "not all of one name";
    // The watchman two tiles ahead of the player's start.
    CritterObject* watchman = nullptr;
    // There is no break, so with two critters on the tile the later one would be taken.
    for (ZOLTObject* o : objectsOf(0))
        if (o->type == OBJECT_CRITTER && o->tileX == 31 && o->tileY == 4)
            watchman = static_cast<CritterObject*>(o);
    ASSERT_NE(watchman, nullptr);
    // An attitude of 3 is what the description below words as "friendly".
    EXPECT_EQ(watchman->attitude, 3);
    EXPECT_EQ(watchman->describe(), "You see a friendly goblin named " + watchman->npcName() + ".");
}

} // namespace
