// The registry of every object made: an object leaves it in one step however
// many objects there are and in whatever order they go, and a level's
// teardown takes every object the level holds out of it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/ZOLTObject.h"
#include "world/Map.h"

namespace {

const int OBJECTS = 4096;

std::vector<ZOLTObject*> makeObjects(int n) {
    std::vector<ZOLTObject*> made;
    for (int i = 0; i < n; ++i)
        made.push_back(ZOLTObject::createByType(OBJECT_SCENERY));
    return made;
}

// Orders of deletion, as indices into the objects in the order made.
std::vector<int> oldestFirst(int n) {
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        order.push_back(i);
    return order;
}

std::vector<int> newestFirst(int n) {
    std::vector<int> order;
    for (int i = n; i-- > 0;)
        order.push_back(i);
    return order;
}

// From both ends in turn, towards the middle.
std::vector<int> fromBothEnds(int n) {
    std::vector<int> order;
    for (int lo = 0, hi = n - 1; lo <= hi; ++lo, --hi) {
        order.push_back(lo);
        if (hi != lo)
            order.push_back(hi);
    }
    return order;
}

// Every other one, then the rest: each deletion moves another object.
std::vector<int> evensThenOdds(int n) {
    std::vector<int> order;
    for (int i = 0; i < n; i += 2)
        order.push_back(i);
    for (int i = 1; i < n; i += 2)
        order.push_back(i);
    return order;
}

// A fixed scramble: 1,237 is prime to the count.
std::vector<int> scrambled(int n) {
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        order.push_back(static_cast<int>((static_cast<long long>(i) * 1237 + 11) % n));
    return order;
}

struct OrderCase {
    const char* name;
    std::vector<int> (*order)(int);
};

TEST(ObjectRegistry, EachDeletionTakesOneStepInEveryOrder) {
    const OrderCase cases[] = {{"oldest first", oldestFirst},
                               {"newest first", newestFirst},
                               {"from both ends", fromBothEnds},
                               {"evens then odds", evensThenOdds},
                               {"scrambled", scrambled}};
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = ZOLTObject::registeredCount();
        std::vector<ZOLTObject*> objects = makeObjects(OBJECTS);
        ASSERT_EQ(ZOLTObject::registeredCount(), before + OBJECTS);
        const std::vector<int> order = c.order(OBJECTS);
        ASSERT_EQ(order.size(), static_cast<size_t>(OBJECTS));
        const u64 steps = ZOLTObject::registryRemovalSteps();
        for (int k = 0; k < OBJECTS; ++k) {
            delete objects[order[k]];
            objects[order[k]] = nullptr;
            if (k == OBJECTS / 2 - 1) {
                EXPECT_EQ(ZOLTObject::registeredCount(), before + OBJECTS / 2) << "half of them gone";
            }
        }
        for (ZOLTObject* o : objects)
            ASSERT_EQ(o, nullptr) << "the order names every object once";
        EXPECT_EQ(ZOLTObject::registryRemovalSteps() - steps, static_cast<u64>(OBJECTS));
        EXPECT_EQ(ZOLTObject::registeredCount(), before);
    }
}

// The objects kept are still the registry's to take out after others have
// gone and been made again in their rooms.
TEST(ObjectRegistry, ObjectsMadeAfterDeletionsLeaveItAsTheOthersDo) {
    const size_t before = ZOLTObject::registeredCount();
    std::vector<ZOLTObject*> objects = makeObjects(64);
    for (int i = 0; i < 64; i += 3) {
        delete objects[i];
        objects[i] = ZOLTObject::createByType(OBJECT_KEY);
    }
    ASSERT_EQ(ZOLTObject::registeredCount(), before + 64);
    const u64 steps = ZOLTObject::registryRemovalSteps();
    for (int i : scrambled(64))
        delete objects[i];
    EXPECT_EQ(ZOLTObject::registryRemovalSteps() - steps, 64u);
    EXPECT_EQ(ZOLTObject::registeredCount(), before);
}

// A level of top-level objects, each holding children and a nested trap,
// torn down through the level's own teardown.
TEST(ObjectRegistry, LevelTeardownTakesOutEveryObjectOnceInOneStepEach) {
    const size_t before = ZOLTObject::registeredCount();
    Map map;
    int made = 0;
    for (int i = 0; i < 500; ++i) {
        ZOLTObject* box = ZOLTObject::createByType(OBJECT_SCENERY);
        ZOLTObject* key = ZOLTObject::createByType(OBJECT_KEY);
        ZOLTObject* trap = ZOLTObject::createByType(OBJECT_TRAP);
        ZOLTObject* trigger = ZOLTObject::createByType(OBJECT_TRIGGER);
        ASSERT_TRUE(box->addChild(key, true));
        ASSERT_TRUE(box->addChild(trap, true));
        ASSERT_TRUE(trap->addChild(trigger, true));
        map.addObject(box);
        made += 4;
    }
    // A trap that took itself out of the level is still the level's.
    ZOLTObject* retired = ZOLTObject::createByType(OBJECT_TRAP);
    map.retire(retired);
    ++made;
    ASSERT_EQ(ZOLTObject::registeredCount(), before + made);
    const u64 steps = ZOLTObject::registryRemovalSteps();
    map.deleteObjects();
    EXPECT_EQ(ZOLTObject::registryRemovalSteps() - steps, static_cast<u64>(made));
    EXPECT_EQ(ZOLTObject::registeredCount(), before);
    EXPECT_EQ(map.objects.count, 0);
    EXPECT_EQ(map.retired.count, 0);
}

} // namespace
