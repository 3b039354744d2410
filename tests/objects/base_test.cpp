// The object base: the factory without classes, the base record and its
// children, descriptions, world positions, the child lists and the
// camera-facing billboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Stream.h"
#include "graphics/TextureHandle.h"
#include "objects/KeyObject.h"
#include "objects/LockObject.h"
#include "objects/Trigger.h"
#include "objects/ZOLTObject.h"
#include "shell/Camera.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/objects/ObjectRecords.h"
#include "tests/world/WorldObjects.h"
#include "tests/world/WorldTestSupport.h"
#include "world/Map.h"
#include "world/PickQuery.h"
#include "world/World.h"

namespace {

using worldtest::Bytes;

// Adds nothing to the base class but a type, so whatever the tests see is the base's own loading,
// describing, picking and child handling. It is made on the stack, without the factory.
class Plain : public ZOLTObject {
  public:
    explicit Plain(int t = OBJECT_SCENERY) { type = t; }
};

// Notes each trigger call before handing it to the base class, so a test can read which objects a
// call reached, how often, and with which arguments.
class Forwarding : public ZOLTObject {
  public:
    explicit Forwarding(int t) { type = t; }
    void trigger(u32 link, bool force) override {
        seen.push_back({link, force});
        // The base call passes the trigger on to the children. Without it the box in
        // ChildListsAndLinks would note its own call and its children would see nothing.
        ZOLTObject::trigger(link, force);
    }
    std::vector<std::pair<u32, bool>> seen;
};

// The record stops before the child count, so each caller appends its own count and whatever
// follows. The fields ahead of the texture name take 16 bytes: 4 + 4 + 2 + 2 + 4.
Bytes baseRecord() {
    Bytes b;
    b.i32v(315).u8v(9).u8v(1).u8v(0).u8v(1).i16v(0x1234).u8v(3).u8v(1).i32v(77).str("key_gold.tga");
    // The eight shorts of the place, 16 bytes in all. The height 40 stands between subX 5 and subY
    // 6, and the differing values show up a reader that swaps them.
    b.i16v(12).i16v(30).i16v(5).i16v(40).i16v(6).i16v(2).i16v(1).i16v(20);
    b.str("a").str("gold key").str("gold keys").str("Garamon");
    return b;
}

// Runs through all 256 values a type byte can hold, so an id that gains or loses a class fails
// here as well as one that makes the wrong class.
TEST(ObjectBase, FactoryMakesTheClassOfEachTypeId) {
    for (int id = 0; id < 256; ++id) {
        // Thirteen ids in all: four single ones and the nine from 14 to 22. The list in
        // ManyObjectsOfEveryClassStayApart holds the same ids and has to change along with this
        // one.
        const bool hasClass = id == 2 || id == 8 || id == 10 || id == 11 || (id >= 14 && id <= 22);
        std::unique_ptr<ZOLTObject> o(ZOLTObject::createByType(static_cast<u8>(id)));
        if (!hasClass) {
            EXPECT_EQ(o, nullptr) << id;
            continue;
        }
        // An assertion rather than an expectation, because the lines below read through the
        // pointer.
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->type, id);
        EXPECT_EQ(o->parent, nullptr);
        EXPECT_EQ(o->billboardTexture, nullptr);
        EXPECT_EQ(o->icon, nullptr);
        EXPECT_EQ(o->allChildren.count, 0);
        EXPECT_EQ(o->name, "");
    }
}

// Thousands of objects of every class, each whole and apart from the
// others, aligned for any field; deleting one ends it and leaves the rest,
// also when later objects take the deleted ones' rooms.
TEST(ObjectBase, ManyObjectsOfEveryClassStayApart) {
    // One id for each class the factory makes. The index arithmetic below takes remainders by 13,
    // the length of this list.
    const u8 ids[] = {2, 8, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    std::vector<ZOLTObject*> made;
    for (int i = 0; i < 6000; ++i) {
        ZOLTObject* o = ZOLTObject::createByType(ids[i % 13]);
        ASSERT_NE(o, nullptr);
        // The address must suit the most strictly aligned standard type, whatever the size of the
        // class made before it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % alignof(std::max_align_t), 0u);
        o->itemId = static_cast<u32>(i);
        // Lengths run from 0 to 39, so the names include both strings short enough to sit inside
        // the object in common libraries and ones that need their own memory.
        o->name = std::string(static_cast<size_t>(i % 40), 'a' + i % 26);
        made.push_back(o);
    }
    // Deletes every second object, so each freed room lies between objects that stay and whose
    // contents are checked at the end.
    for (size_t i = 0; i < made.size(); i += 2)
        delete made[i];
    // Objects made after the deletions (they may take the deleted ones'
    // rooms) are whole and apart from those that stayed.
    for (size_t i = 0; i < made.size(); i += 2) {
        // The shift by 5 gives each slot another class than the one deleted there, as 5 is no
        // multiple of 13. A reused room therefore has to suit a different class.
        ZOLTObject* o = ZOLTObject::createByType(ids[(i + 5) % 13]);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % alignof(std::max_align_t), 0u);
        // The id and the name must be fresh defaults, not what the deleted object left in the same
        // memory.
        EXPECT_EQ(o->itemId, 0u);
        EXPECT_EQ(o->name, "");
        o->itemId = static_cast<u32>(i);
        // Capital letters mark the second batch, so a name left over from the first batch cannot
        // pass for a new one.
        o->name = std::string(static_cast<size_t>(i % 40), 'A' + i % 26);
        made[i] = o;
    }
    // A set keeps equal pointers once, so its size falls below the vector's if two live objects
    // share an address.
    std::set<ZOLTObject*> apart(made.begin(), made.end());
    EXPECT_EQ(apart.size(), made.size());
    int wrong = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        // Rebuilds what each slot should hold. Slot 4 was replaced: letter 'E', type ids[9] = 19,
        // name of four letters. Slot 7 stayed: letter 'h', type ids[7] = 17, name of seven.
        const char letter = static_cast<char>((i % 2 ? 'a' : 'A') + i % 26);
        const u8 type = ids[(i % 2 ? i : i + 5) % 13];
        // Counts bad objects instead of expecting each one, so a broken allocator gives one number
        // rather than thousands of messages.
        wrong +=
            made[i]->itemId != i || made[i]->type != type || made[i]->name != std::string(i % 40, letter);
    }
    for (ZOLTObject* o : made)
        delete o;
    EXPECT_EQ(wrong, 0);
}

// The four triggers differ in target link, and the listener on the map writes down each link that
// arrives. The journal therefore tells which triggers ran and in what order.
TEST(ObjectBase, LookAndUseRunTheirOwnTriggers) {
    coretest::makeConfig("/tmp/");
    std::vector<std::string> journal;
    worldtest::RecordingObject listener(OBJECT_SCENERY, &journal, "level");
    Map map;
    map.addObject(&listener);
    // The triggers find their targets through the world's current map. The map is a local, so the
    // pointer is cleared again at the end of the test.
    World::instance()->currentMap = &map;
    Plain o;
    Trigger look, use, open, lookAgain;
    look.kind = TRIGGER_LOOK;
    look.targetLink = 1;
    use.kind = TRIGGER_USE;
    use.targetLink = 2;
    open.kind = TRIGGER_OPEN;
    open.targetLink = 3;
    lookAgain.kind = TRIGGER_LOOK;
    lookAgain.targetLink = 4;
    // The second argument forces the child in, since the object is not a container and would
    // otherwise refuse it.
    for (Trigger* t : {&look, &use, &open, &lookAgain})
        o.addChild(t, true);
    // Both look triggers run, in the order they were added, while the use and open triggers stay
    // quiet.
    o.look();
    EXPECT_EQ(journal, (std::vector<std::string>{"level trigger 1", "level trigger 4"}));
    // Emptied so that the next comparison sees nothing but what use() causes.
    journal.clear();
    o.use();
    EXPECT_EQ(journal, (std::vector<std::string>{"level trigger 2"}));
    Plain item;
    EXPECT_FALSE(o.useWith(&item));
    World::instance()->currentMap = nullptr;
}

TEST(ObjectBase, ReadsTheBaseRecordInItsOrder) {
    Bytes b = baseRecord();
    // A child count of zero, then one byte standing in for a class part. The base loader must
    // leave that byte unread.
    b.i16v(0).u8v(0xAB);
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    Plain o;
    o.loadFromStream(s);
    EXPECT_EQ(o.itemId, 315u);
    EXPECT_EQ(o.reserved0, 9);
    // The three flags come from the bytes 1, 0, 1. The 0 in the middle tells container apart from
    // its neighbours.
    EXPECT_TRUE(o.pickable);
    EXPECT_FALSE(o.container);
    EXPECT_TRUE(o.owned);
    EXPECT_EQ(o.reserved1, 0x1234);
    EXPECT_EQ(o.qualityClass, 3);
    EXPECT_TRUE(o.describable);
    EXPECT_EQ(o.linkId, 77u);
    EXPECT_EQ(o.textureName, "key_gold.tga");
    EXPECT_EQ(o.tileX, 12);
    EXPECT_EQ(o.tileY, 30);
    EXPECT_EQ(o.subX, 5);
    EXPECT_EQ(o.z, 40) << "height comes before subY";
    EXPECT_EQ(o.subY, 6);
    EXPECT_EQ(o.heading, 2);
    EXPECT_EQ(o.quantity, 1);
    EXPECT_EQ(o.quality, 20);
    EXPECT_EQ(o.article, "a");
    EXPECT_EQ(o.name, "gold key");
    EXPECT_EQ(o.pluralName, "gold keys");
    EXPECT_EQ(o.ownerName, "Garamon");
    EXPECT_EQ(o.allChildren.count, 0);
    EXPECT_EQ(s.readByte(), 0xAB) << "the class part follows the child count";
}

// The data ends after the id and one more byte, which goes to reserved0. Later numbers come out
// with all bits set, strings come out empty, and the missing child count must not start a run of
// children.
TEST(ObjectBase, TruncatedRecordGivesSentinels) {
    Bytes b;
    b.i32v(5).u8v(1);
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    Plain o;
    o.loadFromStream(s);
    EXPECT_EQ(o.itemId, 5u);
    EXPECT_FALSE(o.pickable);
    EXPECT_EQ(o.linkId, 0xFFFFFFFFu);
    EXPECT_EQ(o.textureName, "");
    EXPECT_EQ(o.tileX, -1);
    EXPECT_EQ(o.quality, -1);
    EXPECT_EQ(o.ownerName, "");
    EXPECT_EQ(o.allChildren.count, 0);
}

TEST(ObjectBase, RecordCutInsideItsPlaceReadsTheShortsThatFit) {
    const Bytes whole = baseRecord();
    // The place begins after 16 bytes of fixed fields and the texture name with its terminator: 16
    // + 12 + 1 = 29.
    const size_t placeStart = 16 + std::string("key_gold.tga").size() + 1;
    const i16 expected[8] = {12, 30, 5, 40, 6, 2, 1, 20};
    // Stops at 15 bytes, one short of the whole place, so at least the last short is missing in
    // each round.
    for (size_t kept = 0; kept < 16; ++kept) {
        SCOPED_TRACE(kept);
        const std::string cut = whole.data.substr(0, placeStart + kept);
        InStream s(cut.data(), static_cast<u32>(cut.size()));
        Plain o;
        o.loadFromStream(s);
        EXPECT_EQ(o.linkId, 77u);
        EXPECT_EQ(o.textureName, "key_gold.tga");
        const i16 got[8] = {o.tileX, o.tileY, o.subX, o.z, o.subY, o.heading, o.quantity, o.quality};
        // Short i needs its bytes up to 2 * i + 2. With 5 bytes kept, shorts 0 and 1 are read, and
        // short 2 is -1 although one of its bytes is there: a half short is not used.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(got[i], 2 * i + 2 <= kept ? expected[i] : -1) << "short " << i;
        EXPECT_EQ(o.name, "");
        EXPECT_EQ(o.allChildren.count, 0);
    }
}

TEST(ObjectBase, ChildrenWithoutAClassAreLoggedAndSkippedByteByByte) {
    coretest::CapturedLog log;
    Bytes b = baseRecord();
    // Two children are announced, and the ids 3 and 23 have no class. Each costs just its type
    // byte, as the loader cannot know how long such a record is, so 0x5A comes next.
    b.i16v(2).u8v(3).u8v(23).u8v(0x5A);
    InStream s(b.data.data(), static_cast<u32>(b.data.size()));
    Plain o;
    o.loadFromStream(s);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ERROR: ZOLTObject::loadFromStream - Could not create object of type '3'",
                               "ERROR: ZOLTObject::loadFromStream - Could not create object of type '23'"}));
    EXPECT_EQ(s.readByte(), 0x5A);

    // A huge child count ends with the data instead of logging for ever.
    coretest::CapturedLog log2;
    Bytes c = baseRecord();
    // The count promises 32767 children but the data holds one byte of them. One logged line shows
    // that the loop stops at the end of the data.
    c.i16v(32767).u8v(3);
    InStream s2(c.data.data(), static_cast<u32>(c.data.size()));
    Plain o2;
    o2.loadFromStream(s2);
    EXPECT_EQ(log2.lines().size(), 1u);
    // Closes the tally of logged lines, so those written above do not use up part of the allowance
    // the next block measures.
    ZOLTObject::endLevelLoad();

    // A level of bad ids writes the first few lines and, at the end of the
    // level's objects, one count of the rest.
    coretest::CapturedLog log3;
    Bytes d = baseRecord();
    // Here the data really holds as many bad type bytes as the count says, so the limit on log
    // lines ends the logging, not the end of the data.
    d.i16v(30000);
    for (int i = 0; i < 30000; ++i)
        d.u8v(3);
    InStream s3(d.data.data(), static_cast<u32>(d.data.size()));
    Plain o3;
    o3.loadFromStream(s3);
    ZOLTObject::endLevelLoad();
    const std::vector<std::string> lines = log3.lines();
    // Twenty lines in full and one summary. The summary counts the rest: 30000 - 20 = 29980.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[19], "ERROR: ZOLTObject::loadFromStream - Could not create object of type '3'");
    EXPECT_EQ(lines[20], "WARNING: ZOLTObject::loadFromStream - 29980 more lines like the last not written");
}

// Locks nested depth deep around the innermost record: lock k (lock id k,
// locked when k is odd) the only child of lock k - 1. Each lock's record
// opens before its child and closes with its class part after it.
std::string lockChain(int depth, const std::string& innermost) {
    // Built in two flat loops rather than by recursion, so a chain of 200000 locks costs memory
    // for the string but no stack. A lock's class part is two bytes, its id and its locked flag.
    std::string opening, closing;
    objecttest::Base lock;
    lock.name = "lock";
    for (int k = 0; k < depth; ++k)
        opening += objecttest::object(OBJECT_LOCK, lock, {""}, "");
    // Runs from depth - 1 down to 0, because the deepest lock closes first. For depth 2 the
    // closing bytes are 1, 1 for the inner lock, then 0, 0 for the outer one.
    for (int k = depth; k-- > 0;)
        closing += Bytes().u8v(k).u8v(k % 2).data;
    return opening + innermost + closing;
}

// The class part is the single byte of the key id, the last byte of the record. A reader that lost
// its place earlier therefore shows up as a wrong id.
std::string keyRecord(const std::string& name, int keyId) {
    objecttest::Base b;
    b.name = name;
    return objecttest::object(OBJECT_KEY, b, {}, Bytes().u8v(keyId).data);
}

// A trap holding a critter (with its private variables and an inventory of
// nested locks) and a trigger: class parts of every length and kind.
std::string mixedTree() {
    Bytes critter;
    critter.i16v(5).i16v(0).i16v(30).u8v(3).u8v(4).u8v(5).str("Shak").i16v(3).i16v(1).i16v(2).i16v(3);
    critter.str("").str("head.tga").u8v(1);
    objecttest::Base b;
    // The inventory puts further nesting inside a subtree that is itself dropped, so skipping has
    // to follow children below the guard as well.
    const std::string inventory = lockChain(3, keyRecord("inner key", 5));
    return objecttest::object(OBJECT_TRAP, b,
                              {objecttest::object(OBJECT_CRITTER, b, {inventory}, critter.data),
                               objecttest::trigger(TRIGGER_USE, 9)},
                              objecttest::trapPart(16, {1, 2, 3}, "a text"));
}

// An object as deep as the guard allows keeps no children: they are read,
// each with everything under it, and dropped, so that its own class part and
// the rest of the level are read where the file has them, however deep the
// data nests.
TEST(ObjectBase, ChildrenPastTheNestingGuardAreReadAndDropped) {
    // The outermost lock is at level 0. With exactly guard locks the key sits at level guard and
    // is kept; one lock more and the key would be a level too deep.
    const int guard = ZOLTObject::MAX_LOAD_NESTING;
    struct Case {
        int locks;
        std::string innermost;
        bool innermostKept;
    } cases[] = {
        {guard, keyRecord("key", 77), true},
        {guard + 1, keyRecord("key", 77), false},
        {guard + 8, mixedTree(), false},
        {200000, keyRecord("key", 77), false}, // recursing this deep would overrun the stack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locks);
        coretest::CapturedLog log;
        // The second key follows the chain directly. It loads correctly only if reading the chain,
        // dropped parts included, used exactly its own bytes.
        const std::string objects = lockChain(c.locks, c.innermost) + keyRecord("after", 78);
        bool ok = false;
        std::unique_ptr<Map> map(worldtest::loadMap(worldtest::LevelBuilder(1, 1).bytes(2, objects), &ok));
        EXPECT_TRUE(ok);
        ASSERT_EQ(map->objects.count, 2);
        ZOLTObject* o = map->objects[0];
        // Walks down the kept locks. For a chain of guard locks the last step moves on to the key;
        // for longer ones the break leaves o at the lock on level guard.
        for (int k = 0; k < std::min(c.locks, guard + 1); ++k) {
            ASSERT_EQ(o->type, OBJECT_LOCK) << k;
            // A lock's id comes after everything nested in it, so the right id at level k also
            // shows that the records below were passed over exactly.
            EXPECT_EQ(static_cast<LockObject*>(o)->lockId, k) << k;
            EXPECT_EQ(static_cast<LockObject*>(o)->locked, k % 2 == 1) << k;
            EXPECT_EQ(o->name, "lock");
            if (k == guard)
                break;
            ASSERT_EQ(o->allChildren.count, 1) << k;
            EXPECT_EQ(o->allChildren[0]->parent, o);
            o = o->allChildren[0];
        }
        if (c.innermostKept) {
            ASSERT_EQ(o->type, OBJECT_KEY);
            EXPECT_EQ(static_cast<KeyObject*>(o)->keyId, 77);
        }
        // Holds for either end of the walk: the key never had children, and the lock at the guard
        // has lost its own.
        EXPECT_EQ(o->allChildren.count, 0);
        ZOLTObject* after = map->objects[1];
        ASSERT_EQ(after->type, OBJECT_KEY);
        EXPECT_EQ(after->name, "after");
        EXPECT_EQ(static_cast<KeyObject*>(after)->keyId, 78);
        // One line for the whole level, even where thousands of nested objects are dropped.
        EXPECT_EQ(log.lines(),
                  c.innermostKept
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{
                            "ERROR: ZOLTObject::loadFromStream - Objects nested deeper than 32 levels"});
    }
}

// Quantities of 1 and below read as a single thing with its article, larger ones as a number with
// the plural. An owner is named only when the object is owned and the name is not empty.
TEST(ObjectBase, Descriptions) {
    coretest::makeConfig("/tmp/");
    World* world = World::instance();
    // Six words belong to each quality class, so class 3 at quality 0 takes word 3 * 6 + 0 = 18.
    // Class 255 points far beyond the 96 words and must give no word at all.
    for (int i = 0; i < 96; ++i)
        world->qualityWords.add(i == 18 ? "fine" : "");
    struct Case {
        int quantity, quality, qualityClass;
        bool owned;
        const char* owner;
        const char* text;
    } cases[] = {
        {1, 0, 0, false, "", "You see a sword."},
        {0, 0, 0, false, "", "You see a sword."},
        {-1, 0, 0, false, "", "You see a sword."},
        {2, 0, 0, false, "", "You see 2 swords."},
        {1, 0, 3, false, "", "You see a fine sword."},
        {5, 0, 3, false, "", "You see 5 fine swords."},
        {1, 0, 0, true, "Tyball", "You see a sword belonging to Tyball."},
        {1, 0, 0, true, "", "You see a sword."},
        {1, 0, 0, false, "Tyball", "You see a sword."},
        {1, 32767, 255, false, "", "You see a sword."},
    };
    for (const Case& c : cases) {
        Plain o;
        o.article = "a";
        o.name = "sword";
        o.pluralName = "swords";
        o.quantity = static_cast<i16>(c.quantity);
        o.quality = static_cast<i16>(c.quality);
        o.qualityClass = static_cast<u8>(c.qualityClass);
        o.owned = c.owned;
        o.ownerName = c.owner;
        EXPECT_EQ(o.describe(), c.text);
    }
}

// With a quality word in between, "a" or "an" follows that word's first letter, capital or not.
// Without one, the object's own article is printed as it stands.
TEST(ObjectBase, ArticleAgreesWithTheWordAfterIt) {
    coretest::makeConfig("/tmp/");
    World* world = World::instance();
    // Class 0: words for qualities 1..15 and 16..31; class 1 with a capital.
    for (const char* w : {"", "fresh", "edible", "", "", "", "", "Ugly", "Old", "", "", ""})
        world->qualityWords.add(w);
    // Each class has six words, picked by quality: 5 gives the second and 20 the third. Class 1 at
    // quality 20 is word 6 + 2 = 8, "Old". The positions count from the first word added, so the
    // list must start empty.
    struct Case {
        const char* article;
        const char* name;
        int quality, qualityClass, quantity;
        const char* text;
    } cases[] = {
        {"an", "apple", 0, 0, 1, "You see an apple."}, // no word: the name's own article
        {"an", "apple", 5, 0, 1, "You see a fresh apple."},
        {"a", "pear", 20, 0, 1, "You see an edible pear."},
        {"an", "apple", 20, 0, 1, "You see an edible apple."},
        {"a", "pear", 5, 1, 1, "You see an Ugly pear."},
        {"an", "egg", 20, 1, 0, "You see an Old egg."},
        {"the", "apple", 5, 0, 1, "You see the fresh apple."}, // not an indefinite article: kept
        {"", "dust", 5, 0, 1, "You see  fresh dust."},
        {"an", "apple", 5, 0, 3, "You see 3 fresh apples."},
        {"a", "iron key", 0, 0, 1, "You see a iron key."}, // the name's article is the data's
    };
    for (const Case& c : cases) {
        Plain o;
        o.article = c.article;
        o.name = c.name;
        o.pluralName = std::string(c.name) + "s";
        o.quality = static_cast<i16>(c.quality);
        o.qualityClass = static_cast<u8>(c.qualityClass);
        o.quantity = static_cast<i16>(c.quantity);
        EXPECT_EQ(o.describe(), c.text) << c.article << " " << c.quality << " " << c.name;
    }
}

// A tile is 375 units wide with eight fine cells of 46.875, and a height step is 7.75. Half of
// each is added, so even an object at all zeros stands at 23.4375, 3.875, 23.4375.
TEST(ObjectBase, WorldPositionIsTheCentreOfTheFineCell) {
    Plain o;
    EXPECT_EQ(o.worldPosition(), Vector3(23.4375f, 3.875f, 23.4375f));
    // The arguments keep the record's order, with the height between subX and subY. Height 10
    // gives 77.5 + 3.875, and tileY goes to the world's z axis: 3 * 375 = 1125.
    o.setPosition(2, 3, 7, 10, 1);
    EXPECT_EQ(o.tileX, 2);
    EXPECT_EQ(o.tileY, 3);
    EXPECT_EQ(o.subX, 7);
    EXPECT_EQ(o.z, 10);
    EXPECT_EQ(o.subY, 1);
    EXPECT_EQ(o.worldPosition(),
              Vector3(750.0f + 328.125f + 23.4375f, 77.5f + 3.875f, 1125.0f + 46.875f + 23.4375f));
}

// An object frees its billboard texture and its icon when it ends: a copy
// would free them a second time, so no object can be copied.
TEST(ObjectBase, ObjectsCannotBeCopied) {
    // Checked while compiling, so making a class copyable again stops the build instead of failing
    // a run.
    static_assert(!std::is_copy_constructible_v<ZOLTObject> && !std::is_copy_assignable_v<ZOLTObject>);
    static_assert(!std::is_copy_constructible_v<Trigger> && !std::is_copy_assignable_v<Trigger>);
}

TEST(ObjectBase, ChildListsAndLinks) {
    Forwarding box(OBJECT_FURNITURE), trap(OBJECT_TRAP), trigger(OBJECT_TRIGGER), key(OBJECT_KEY);
    // A refused child must be left untouched: its parent stays null.
    EXPECT_FALSE(box.addChild(&key, false)) << "not a container";
    EXPECT_EQ(key.parent, nullptr);
    box.container = true;
    ASSERT_TRUE(box.addChild(&trap, false));
    ASSERT_TRUE(box.addChild(&trigger, false));
    ASSERT_TRUE(box.addChild(&key, false));
    EXPECT_EQ(box.allChildren.count, 3);
    // A child enters the list of all children and one list chosen by its type. Those lists
    // together must match the full one, here 1 + 1 + 1 = 3.
    EXPECT_EQ(box.traps.count, 1);
    EXPECT_EQ(box.triggers.count, 1);
    EXPECT_EQ(box.otherChildren.count, 1);
    EXPECT_EQ(key.parent, &box);

    box.trigger(42, true);
    // Equality with a list of one entry also shows that no child is called twice, although each
    // stands in two lists.
    for (Forwarding* f : {&trap, &trigger, &key})
        EXPECT_EQ(f->seen, (std::vector<std::pair<u32, bool>>{{42, true}}));

    // Removal has to clear both the full list and the list for the type, or the child would still
    // be reached through the one left behind.
    box.removeChild(&trap);
    EXPECT_EQ(box.allChildren.count, 2);
    EXPECT_EQ(box.traps.count, 0);
    EXPECT_EQ(box.triggers.count, 1);
    EXPECT_EQ(trap.parent, &box) << "the parent stays";
    Plain stranger;
    // Removing an object that is no child changes nothing.
    box.removeChild(&stranger);
    EXPECT_EQ(box.allChildren.count, 2);

    Plain closed;
    EXPECT_TRUE(closed.addChild(&stranger, true)) << "forced";
}

TEST(ObjectBase, BillboardIsPickedFromTheFrontOnly) {
    coretest::makeConfig("/tmp/");
    Plain o;
    // Two tiles and three fine cells: 750 + 140.625 + 23.4375 = 914.0625 on both ground axes.
    o.setPosition(2, 2, 3, 0, 3); // (914.0625, 3.875, 914.0625)
    o.initGraphics(nullptr);
    ASSERT_NE(o.billboardTexture, nullptr);
    Camera camera(1.0f, 20000);
    // The middle of the square lies 50 above the object's position, as the square stands on the
    // ground.
    const Vector3 centre = o.worldPosition() + Vector3(0.0f, 50.0f, 0.0f);
    camera.lookAt(centre + Vector3(0.0f, 0.0f, -600.0f), centre, Vector3(0.0f, 1.0f, 0.0f));
    globalCurrentCamera = &camera;
    // One ray into each quarter around the middle, so both triangles of the square have to be
    // pickable.
    for (const Vector3& offset :
         {Vector3(-25, 25, 0), Vector3(25, 25, 0), Vector3(-25, -25, 0), Vector3(25, -25, 0)}) {
        PickQuery q;
        q.start = camera.position + offset;
        q.end = centre + offset + Vector3(0.0f, 0.0f, 600.0f);
        // Run once the end points are set and before pick(), so that the query works from this
        // ray.
        q.update();
        q.clearHit();
        o.pick(q);
        EXPECT_TRUE(q.hasHit) << offset.toString();
        EXPECT_EQ(q.hitKind, PICK_HIT_OBJECT);
        EXPECT_EQ(q.hitObject, &o);
    }
    // From behind: the square turns toward the camera, so a ray that runs
    // away from the camera through it meets its back.
    PickQuery back;
    // Runs along z from 600 to -600 about the middle. It crosses the same square as the rays
    // above, in the opposite direction.
    back.start = centre + Vector3(0.0f, 0.0f, 600.0f);
    back.end = centre - Vector3(0.0f, 0.0f, 600.0f);
    back.update();
    back.clearHit();
    o.pick(back);
    EXPECT_FALSE(back.hasHit);
    o.releaseGraphics(nullptr);
    EXPECT_EQ(o.billboardTexture, nullptr);
    // The camera is a local, so the global pointer must not outlive this test.
    globalCurrentCamera = nullptr;
}

} // namespace
