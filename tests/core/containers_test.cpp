#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Array.h"
#include "core/HashTable.h"

namespace {

struct GrowthCase {
    int reserveCount;
    int adds;
    int expectedCapacity;
};

TEST(Array, CapacityFollowsGrowthRule) {
    const GrowthCase cases[] = {
        {0, 0, 16},  {0, 15, 16}, {0, 16, 32}, {0, 31, 32},  {0, 32, 64},
        {20, 0, 40}, {15, 0, 16}, {16, 0, 32}, {20, 39, 40}, {20, 40, 80},
    };
    for (const GrowthCase& c : cases) {
        Array<int> a(c.reserveCount);
        for (int i = 0; i < c.adds; ++i)
            a.add(i * 3);
        EXPECT_EQ(a.capacity, c.expectedCapacity) << "reserve " << c.reserveCount << " adds " << c.adds;
        ASSERT_EQ(a.count, c.adds);
        for (int i = 0; i < c.adds; ++i)
            ASSERT_EQ(a[i], i * 3) << "element " << i;
    }
}

// The 16 starting slots exist as capacity from construction, but no storage
// is allocated until an element arrives; copies of such an array stay so.
TEST(Array, StartingSlotsAreAllocatedByTheFirstAdd) {
    Array<std::string> a;
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 16);
    a.reserve(15);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.begin(), a.end());
    EXPECT_EQ(a.countOf("x"), 0);
    a.removeValue("x");

    Array<std::string> copy(a);
    Array<std::string> assigned;
    assigned.add("old");
    assigned = a;
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_EQ(assigned.data, nullptr);
    EXPECT_EQ(assigned.count, 0);
    EXPECT_EQ(assigned.capacity, 16);

    for (Array<std::string>* x : {&a, &copy, &assigned}) {
        x->add("first");
        ASSERT_NE(x->data, nullptr);
        EXPECT_EQ(x->capacity, 16);
        EXPECT_EQ(x->count, 1);
        EXPECT_EQ((*x)[0], "first");
    }

    Array<int> reserved(20);
    EXPECT_NE(reserved.data, nullptr);
    EXPECT_EQ(reserved.capacity, 40);
}

// Slots lent by an owner hold the first elements; the add that needs one
// more moves everything into the array's own storage without touching the
// lent memory again, and capacity follows the usual rule throughout. (The
// sanitizer build reports a delete of the lent stack slots.)
TEST(Array, LentSlotsHoldTheFirstElementsThenTheArrayMovesOut) {
    int* lent[3] = {};
    int values[40];
    Array<int*> a;
    a.useStorage(lent, 3);
    for (int i = 0; i < 3; ++i)
        a.add(&values[i]);
    EXPECT_EQ(a.data, lent);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(lent[2], &values[2]);
    a.add(a[0]);
    EXPECT_NE(a.data, lent);
    for (int i = 4; i < 17; ++i)
        a.add(&values[i]);
    EXPECT_EQ(a.capacity, 32);
    ASSERT_EQ(a.count, 17);
    EXPECT_EQ(a[3], &values[0]);
    for (int i = 4; i < 17; ++i)
        EXPECT_EQ(a[i], &values[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lent[i], &values[i]) << "lent slot " << i << " written after the move";

    // Emptied without clear, the array keeps lending; destroyed, it frees
    // nothing that was lent.
    Array<int*> b;
    b.useStorage(lent, 3);
    b.add(&values[9]);
    b.count = 0;
    b.add(&values[10]);
    EXPECT_EQ(lent[0], &values[10]);
    Array<int*> copy(b);
    EXPECT_NE(copy.data, lent);
    EXPECT_EQ(copy[0], &values[10]);
}

TEST(Array, ClearedArrayGrowsAgainFromTwo) {
    Array<int> a;
    a.add(1);
    a.clear();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    const int expected[] = {2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 8; ++i) {
        a.add(i);
        EXPECT_EQ(a.capacity, expected[i]) << "after add " << i + 1;
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(Array, RemovalKeepsOrderAndTakesFirstMatch) {
    Array<int> a;
    for (int v : {5, 7, 9, 7, 11})
        a.add(v);
    a.removeValue(7);
    ASSERT_EQ(a.count, 4);
    EXPECT_EQ(a.countOf(7), 1);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[1], 9);
    EXPECT_EQ(a[2], 7);
    EXPECT_EQ(a[3], 11);
    // The freed slot keeps a stale copy of the former last element.
    EXPECT_EQ(a.data[4], 11);

    a.removeValue(42);
    EXPECT_EQ(a.count, 4);

    a.removeAt(0);
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(a[0], 9);
    EXPECT_EQ(a.back(), 11);

    a.popBack();
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.back(), 7);
    EXPECT_EQ(a.data[2], 11);
}

TEST(Array, AddOfOwnElementSurvivesGrowth) {
    Array<std::string> a;
    for (int i = 0; i < 15; ++i)
        a.add("s" + std::to_string(i));
    a.add(a[0]); // the 16th add moves the storage
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.back(), "s0");
}

// addSlots makes n elements with one growth at most: reserve(count + n)
// when they do not fit, else the slots the array already has. Elements
// added before keep their values and the array is never left full.
TEST(Array, AddSlotsGrowsOnceForTheWholeRun) {
    struct Case {
        int addsBefore;
        int slots;
        int expectedCapacity;
    } cases[] = {
        {0, 0, 16},    {0, 1, 16},  {0, 15, 16}, {0, 16, 32},
        {0, 100, 200}, {10, 5, 16}, {10, 6, 32}, {20, 40, 120},
    };
    for (const Case& c : cases) {
        Array<int> a;
        for (int i = 0; i < c.addsBefore; ++i)
            a.add(i);
        int* first = a.addSlots(c.slots);
        for (int i = 0; i < c.slots; ++i)
            first[i] = 1000 + i;
        EXPECT_EQ(a.capacity, c.expectedCapacity) << c.addsBefore << " then " << c.slots;
        ASSERT_EQ(a.count, c.addsBefore + c.slots);
        EXPECT_LT(a.count, a.capacity);
        for (int i = 0; i < a.count; ++i)
            ASSERT_EQ(a[i], i < c.addsBefore ? i : 1000 + i - c.addsBefore) << "element " << i;
        if (c.addsBefore + c.slots == 0) {
            EXPECT_EQ(a.data, nullptr) << "nothing to hold, nothing allocated";
        }
    }

    // Lent slots hold a run that fits in them; a longer one moves the
    // elements out first, never writing past the lent memory.
    short lent[4] = {};
    Array<short> a;
    a.useStorage(lent, 4);
    a.add(7);
    short* run = a.addSlots(3);
    EXPECT_EQ(a.data, lent);
    run[0] = 8, run[1] = 9, run[2] = 10;
    run = a.addSlots(2);
    run[0] = 11, run[1] = 12;
    EXPECT_NE(a.data, lent);
    ASSERT_EQ(a.count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], 7 + i) << i;
    EXPECT_EQ(lent[3], 10);

    // Growth moves elements, and the add after a run grows as usual.
    Array<std::string> names;
    names.add(std::string(40, 'x'));
    std::string* more = names.addSlots(40);
    for (int i = 0; i < 40; ++i)
        more[i] = "n" + std::to_string(i);
    EXPECT_EQ(names.capacity, 82);
    EXPECT_EQ(names[0], std::string(40, 'x'));
    EXPECT_EQ(names[40], "n39");
    names.add("last");
    EXPECT_EQ(names.back(), "last");
    EXPECT_EQ(names.count, 42);
}

struct Record {
    std::string name;
    Array<int> frames;
    bool operator==(const Record& o) const { return name == o.name; }
};

// Counts what is made and ended of it; the value tells copies apart.
struct Counted {
    static int made;
    static int ended;
    int value = -1;
    Counted() { ++made; }
    explicit Counted(int v) : value(v) { ++made; }
    Counted(const Counted& o) : value(o.value) { ++made; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { ++ended; }
};
int Counted::made = 0;
int Counted::ended = 0;

// Elements that need constructing are made only for the slots that hold
// one (or held one, or were handed out by addSlots), not for the rest of the
// capacity, and each of them is ended once. A slot freed by a removal keeps
// its element, and the next add assigns it rather than making another.
TEST(Array, OnlyTheSlotsInUseAreConstructed) {
    struct Case {
        const char* what;
        int adds, slots;
        int made;     // after the adds and the run
        int capacity; // which the made ones do not reach
    } cases[] = {
        {"nothing", 0, 0, 0, 16},
        {"a run into the first storage", 0, 10, 10, 16},
        {"a run that grows the storage", 0, 100, 100, 200},
        // Five adds make their values (a temporary each, made and ended)
        // and the growth moves them: five more.
        {"adds, then a run that grows", 5, 40, 5 * 2 + 5 + 40, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Counted::made = Counted::ended = 0;
        {
            Array<Counted> a;
            for (int i = 0; i < c.adds; ++i)
                a.add(Counted(i));
            Counted* run = a.addSlots(c.slots);
            for (int i = 0; i < c.slots; ++i)
                EXPECT_EQ(run[i].value, -1) << "a slot of the run is default-constructed";
            EXPECT_EQ(Counted::made, c.made);
            EXPECT_EQ(a.capacity, c.capacity);
            for (int i = 0; i < c.adds; ++i)
                EXPECT_EQ(a[i].value, i);
        }
        EXPECT_EQ(Counted::ended, Counted::made) << "each made element ended once";
    }

    Counted::made = Counted::ended = 0;
    {
        Array<Counted> a;
        const Counted one(1);
        a.add(one);
        a.add(one);
        a.popBack();
        a.add(Counted(2)); // into the slot the pop left
        EXPECT_EQ(Counted::made, 4) << "one, two copies and the temporary two";
        EXPECT_EQ(a[1].value, 2);
        Array<Counted> copy(a);
        EXPECT_EQ(Counted::made, 6) << "a copy makes its two elements only";
        Array<Counted> assigned;
        assigned = a;
        EXPECT_EQ(Counted::made, 8);
        EXPECT_EQ(assigned[0].value, 1);
        a.clear();
        EXPECT_EQ(Counted::ended, 1 + 2) << "the temporary, then the cleared two";
    }
    EXPECT_EQ(Counted::ended, Counted::made);
}

// Growth assigns elements; with shallow assignment the nested arrays would
// share storage and be freed twice (the sanitizer build catches that).
TEST(Array, CopiesAndAssignmentsAreDeep) {
    Array<Record> records;
    for (int i = 0; i < 70; ++i) {
        Record r;
        r.name = "record" + std::to_string(i);
        for (int f = 0; f <= i % 20; ++f)
            r.frames.add(i * 100 + f);
        records.add(r);
    }
    Array<Record> copy(records);
    Array<Record> assigned;
    assigned.add(Record{"old", Array<int>()});
    assigned = records;
    assigned = assigned;

    EXPECT_EQ(copy.capacity, records.capacity);
    ASSERT_EQ(copy.count, 70);
    ASSERT_EQ(assigned.count, 70);
    records[3].frames[0] = -1;
    records[3].name = "changed";
    EXPECT_EQ(copy[3].frames[0], 300);
    EXPECT_EQ(assigned[3].frames[0], 300);
    EXPECT_EQ(assigned[3].name, "record3");
    EXPECT_NE(copy[69].frames.data, records[69].frames.data);
    EXPECT_EQ(assigned[69].frames.count, 10);

    Array<Record> cleared;
    cleared.clear();
    Array<Record> copyOfCleared(cleared);
    EXPECT_EQ(copyOfCleared.data, nullptr);
    copyOfCleared.add(records[0]);
    EXPECT_EQ(copyOfCleared.capacity, 2);
}

// Independent reference of the bucket formula: values worked out by hand.
TEST(HashTable, StringBucketsTakeCharactersAsSigned) {
    struct Case {
        std::string key;
        u32 hash;
    } cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 292},
        {"Tex", 658},
        {"tex", 786},
        {"\x80", 0xFFFFFF80u},
        {"\xff\xfe", 0xFFFFFFFCu},
        {"caf\xe9", 1361},
    };
    HashTable<std::string, int> t;
    for (const Case& c : cases) {
        EXPECT_EQ(hashTableHash(c.key), c.hash) << c.key;
        EXPECT_EQ(t.bucketOf(c.key), c.hash % 101) << c.key;
    }
    HashTable<u16, int> codes;
    EXPECT_EQ(codes.bucketOf(u16(0xFFFF)), 65535u % 101);
}

// Nodes are owned one by one: a copy would free them twice.
static_assert(!std::is_copy_constructible_v<HashTable<std::string, std::string>>);
static_assert(!std::is_copy_assignable_v<HashTable<std::string, std::string>>);

TEST(HashTable, InsertNeverReplaces) {
    HashTable<std::string, std::string> t;
    EXPECT_TRUE(t.insert("Door", "a"));
    EXPECT_FALSE(t.insert("Door", "b"));
    EXPECT_TRUE(t.insert("door", "c")); // case matters
    EXPECT_EQ(t.count, 2);
    std::string out = "untouched";
    EXPECT_TRUE(t.find("Door", out));
    EXPECT_EQ(out, "a");
    EXPECT_TRUE(t.find("door", out));
    EXPECT_EQ(out, "c");
    out = "untouched";
    EXPECT_FALSE(t.find("DOOR", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(t.contains("door"));
    EXPECT_FALSE(t.contains("doo"));
    EXPECT_EQ(t.lookups, 5u);

    EXPECT_TRUE(t.remove("Door"));
    EXPECT_FALSE(t.remove("Door"));
    EXPECT_FALSE(t.contains("Door"));
    EXPECT_EQ(t.count, 1);
    EXPECT_TRUE(t.insert("Door", "d"));
    EXPECT_TRUE(t.find("Door", out));
    EXPECT_EQ(out, "d");
}

TEST(HashTable, RehashThresholds) {
    HashTable<u16, int> t;
    for (int i = 0; i < 203; ++i)
        ASSERT_TRUE(t.insert(u16(i), i));
    EXPECT_EQ(t.bucketCount, 101u);
    // 203 entries: the next insert tests 203 > 202 first, also when refused.
    EXPECT_FALSE(t.insert(u16(0), -1));
    EXPECT_EQ(t.bucketCount, 303u);
    EXPECT_EQ(t.count, 203);
    for (int i = 203; i < 607; ++i)
        ASSERT_TRUE(t.insert(u16(i), i));
    EXPECT_EQ(t.bucketCount, 303u);
    EXPECT_TRUE(t.insert(u16(607), 607));
    EXPECT_EQ(t.bucketCount, 909u);
    for (int i = 0; i < 608; ++i) {
        int v = -5;
        ASSERT_TRUE(t.find(u16(i), v));
        ASSERT_EQ(v, i);
    }
    for (int i = 0; i < 608; i += 2)
        ASSERT_TRUE(t.remove(u16(i)));
    EXPECT_EQ(t.count, 304);
    EXPECT_EQ(t.bucketCount, 909u);
}

// Models the buckets with vectors (front = chain head) to predict the order.
struct OrderModel {
    std::vector<std::vector<std::string>> buckets = std::vector<std::vector<std::string>>(101);
    size_t count = 0;
    static u32 hashOf(const std::string& s) {
        u32 h = 0;
        for (unsigned char c : s)
            h = 2u * h + (c >= 128 ? u32(int(c) - 256) : u32(c));
        return h;
    }
    void insert(const std::string& key) {
        if (count > 2 * buckets.size()) {
            std::vector<std::vector<std::string>> fresh(buckets.size() * 3);
            for (auto& chain : buckets)
                for (auto& k : chain) {
                    auto& dst = fresh[hashOf(k) % fresh.size()];
                    dst.insert(dst.begin(), k);
                }
            buckets = fresh;
        }
        auto& chain = buckets[hashOf(key) % buckets.size()];
        chain.insert(chain.begin(), key);
        ++count;
    }
    void remove(const std::string& key) {
        auto& chain = buckets[hashOf(key) % buckets.size()];
        for (auto it = chain.begin(); it != chain.end(); ++it)
            if (*it == key) {
                chain.erase(it);
                --count;
                return;
            }
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (auto& chain : buckets)
            out.insert(out.end(), chain.begin(), chain.end());
        return out;
    }
};

TEST(HashTable, IterationOrderMatchesBucketsAndChains) {
    for (int total : {12, 250, 700}) {
        HashTable<std::string, int> t;
        OrderModel model;
        for (int i = 0; i < total; ++i) {
            std::string key = "File" + std::to_string(i % 37);
            key += char(0x80 + i % 100);
            key += std::to_string(i);
            if (i % 5 == 0)
                key[0] = 'f';
            ASSERT_TRUE(t.insert(key, i));
            model.insert(key);
        }
        std::vector<std::string> seen;
        for (HashTable<std::string, int>::Iterator it(&t); it.isValid(); it.next())
            seen.push_back(it.key());
        EXPECT_EQ(seen, model.order()) << total << " entries";
        EXPECT_EQ(t.bucketCount, model.buckets.size());
    }
}

// Names chosen to share the chains' hash: every two-letter block "ab" or
// "b`" adds the same to it, so blocks of them make 2^blocks names of one
// chain.
std::vector<std::string> namesOfOneHash(int count, int blocks) {
    std::vector<std::string> names;
    for (int bits = 0; bits < count; ++bits) {
        std::string name;
        for (int k = 0; k < blocks; ++k)
            name += (bits >> k) & 1 ? "b`" : "ab";
        names.push_back(name);
    }
    return names;
}

template <typename Table> std::vector<std::string> keysInOrder(const Table& table) {
    std::vector<std::string> seen;
    for (auto it = table.iterate(); it; ++it)
        seen.push_back(it.key());
    return seen;
}

// Every chain read from its head and, through the back links, from its tail
// gives the same nodes.
template <typename Table> bool chainsLinkBothWays(const Table& table) {
    for (u32 b = 0; b < table.bucketCount; ++b) {
        std::vector<const void*> forward;
        const typename Table::Node* last = nullptr;
        for (const typename Table::Node* n = table.buckets[b]; n; n = n->next) {
            if (n->prev != last)
                return false;
            forward.push_back(n);
            last = n;
        }
        for (const typename Table::Node* n = last; n; n = n->prev) {
            if (forward.empty() || forward.back() != n)
                return false;
            forward.pop_back();
        }
        if (!forward.empty())
            return false;
    }
    return true;
}

// Look-ups of names of one chain stay a few probes each, through the second
// index, and the chains keep them in the order they always had.
TEST(HashTable, NamesSharingOneHashCostAFewProbesEach) {
    const std::vector<std::string> names = namesOfOneHash(12000, 14);
    ASSERT_EQ(hashTableHash(names[0]), hashTableHash(names[11999]));
    HashTable<std::string, int> table;
    OrderModel model;
    for (int i = 0; i < 12000; ++i) {
        ASSERT_TRUE(table.insert(names[i], i));
        model.insert(names[i]);
    }
    EXPECT_NE(table.index, nullptr);
    std::vector<std::string> seen;
    for (auto it = table.iterate(); it; ++it)
        seen.push_back(it.key());
    EXPECT_EQ(seen, model.order()) << "the order the chains give";
    EXPECT_LT(table.probes, 12000u * 8u) << "inserts";
    const u64 before = table.probes;
    for (int i = 0; i < 12000; ++i) {
        int v = -1;
        ASSERT_TRUE(table.find(names[i], v));
        EXPECT_EQ(v, i);
    }
    EXPECT_LT(table.probes - before, 12000u * 4u) << "look-ups";
    // Removing half keeps the rest found and the removed ones gone.
    for (int i = 0; i < 12000; i += 2)
        ASSERT_TRUE(table.remove(names[i]));
    for (int i = 0; i < 12000; ++i)
        EXPECT_EQ(table.contains(names[i]), i % 2 == 1) << i;
    // The chains are the table's own: every node is still in the one bucket.
    int inBucket = 0;
    for (auto* n = table.buckets[table.bucketOf(names[1])]; n; n = n->next)
        ++inBucket;
    EXPECT_EQ(inBucket, 6000);
    int iterated = 0;
    for (auto it = table.iterate(); it; ++it)
        ++iterated;
    EXPECT_EQ(iterated, 6000);
}

// A removal takes the head, the middle or the tail of a chain, short (walked)
// or long (through the second index), and of a table rehashed before or
// after; the rest keep the order the chains give, linked both ways. After the
// removals some of the removed keys come back, then the keys past the first
// ones inserted.
TEST(HashTable, RemovalKeepsTheChainsOrderAndLinks) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        size_t first;                // keys inserted before the removals
        std::vector<size_t> removed; // indexes into keys, in this order
        int insertedAgain;           // of the removed keys, in that order
        bool indexed;
    };
    const std::vector<std::string> four = namesOfOneHash(4, 2);
    std::vector<std::string> spread;
    for (int i = 0; i < 900; ++i)
        spread.push_back("File" + std::to_string(i % 37) + char(0x80 + i % 100) + std::to_string(i));
    std::vector<size_t> everyThird;
    for (size_t i = 0; i < 600; i += 3)
        everyThird.push_back(i);
    const std::vector<std::string> many = namesOfOneHash(300, 10);
    std::vector<size_t> manyMixed;
    for (size_t i = 0; i < many.size(); i += 2)
        manyMixed.push_back((i * 7) % many.size());
    const Case cases[] = {
        {"middle, head, tail of one short chain", four, 4, {1, 3, 0}, 2, false},
        {"the only node", {four[0]}, 1, {0}, 1, false},
        {"every third of a rehashed table, rehashed again after", spread, 600, everyThird, 120, false},
        {"one long chain, in mixed order", many, 300, manyMixed, 40, true},
    };
    for (const Case& c : cases) {
        HashTable<std::string, int> table;
        OrderModel model;
        for (size_t i = 0; i < c.first; ++i) {
            ASSERT_TRUE(table.insert(c.keys[i], int(i)));
            model.insert(c.keys[i]);
        }
        EXPECT_EQ(table.index != nullptr, c.indexed) << c.what;
        const u32 bucketsBefore = table.bucketCount;
        for (size_t k : c.removed) {
            ASSERT_TRUE(table.remove(c.keys[k])) << c.what;
            model.remove(c.keys[k]);
        }
        EXPECT_FALSE(table.remove(c.keys[c.removed[0]])) << c.what << ": gone already";
        EXPECT_EQ(table.count, int(model.count)) << c.what;
        EXPECT_EQ(keysInOrder(table), model.order()) << c.what;
        EXPECT_TRUE(chainsLinkBothWays(table)) << c.what;
        std::vector<bool> present(c.keys.size(), false);
        std::fill(present.begin(), present.begin() + std::ptrdiff_t(c.first), true);
        for (size_t k : c.removed)
            present[k] = false;
        std::vector<size_t> after(c.removed.begin(), c.removed.begin() + c.insertedAgain);
        for (size_t k = c.first; k < c.keys.size(); ++k)
            after.push_back(k);
        for (size_t k : after) {
            ASSERT_TRUE(table.insert(c.keys[k], -1)) << c.what;
            model.insert(c.keys[k]);
            present[k] = true;
        }
        EXPECT_EQ(table.bucketCount, model.buckets.size()) << c.what;
        if (c.keys.size() > c.first) {
            EXPECT_GT(table.bucketCount, bucketsBefore) << c.what << ": rehashed after the removals";
        }
        EXPECT_EQ(keysInOrder(table), model.order()) << c.what << ", inserted again";
        EXPECT_TRUE(chainsLinkBothWays(table)) << c.what << ", inserted again";
        for (size_t k = 0; k < c.keys.size(); ++k)
            EXPECT_EQ(table.contains(c.keys[k]), present[k]) << c.what << " " << k;
    }
}

// Removing every name of one long chain, oldest first (each the farthest
// from the head), finds each through the second index and unlinks it through
// its back link: a few steps each, never a walk along the chain.
TEST(HashTable, RemovalTakesAFewStepsWhateverItsPlaceInTheChain) {
    const std::vector<std::string> names = namesOfOneHash(12000, 14);
    HashTable<std::string, int> table;
    for (int i = 0; i < 12000; ++i)
        ASSERT_TRUE(table.insert(names[i], i));
    ASSERT_NE(table.index, nullptr);
    const u64 before = table.probes;
    u64 most = 0;
    for (int i = 0; i < 12000; ++i) {
        const u64 start = table.probes;
        ASSERT_TRUE(table.remove(names[i]));
        most = std::max(most, table.probes - start);
        if (i == 5999) {
            EXPECT_TRUE(chainsLinkBothWays(table));
            EXPECT_EQ(keysInOrder(table).size(), 6000u);
            EXPECT_EQ(keysInOrder(table).front(), names[11999]) << "the newest stays the head";
        }
    }
    // A walk to each would visit 12000 - i nodes: 72 million in all.
    EXPECT_LT(table.probes - before, 12000u * 16u);
    EXPECT_LT(most, 1000u);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.buckets[table.bucketOf(names[0])], nullptr);
    EXPECT_FALSE(table.iterate().isValid());
}

TEST(HashTable, IteratorEdges) {
    HashTable<u16, int> empty;
    HashTable<u16, int>::Iterator none(&empty);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.bucket, 101);

    HashTable<u16, int> last;
    last.insert(u16(100), 7); // bucket 100, the last one
    int visits = 0;
    for (auto it = last.iterate(); it.isValid(); it.next()) {
        ++visits;
        EXPECT_EQ(it.key(), 100);
        EXPECT_EQ(it.value(), 7);
        EXPECT_EQ(it.bucket, 100);
    }
    EXPECT_EQ(visits, 1);

    HashTable<std::string, int> same;
    same.insert("x", 1);
    // Keys compare by length as well as bytes.
    EXPECT_TRUE(same.insert(std::string("x\0", 2), 2));
    int v = 0;
    EXPECT_TRUE(same.find("x", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(same.count, 2);
}

} // namespace
