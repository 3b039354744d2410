// The engine's chained hash table with string or 16-bit integer keys.
// Iteration order (bucket 0 upwards, newest first within a bucket since the
// last rehash) is visible to callers and must not change.
//
// The chains follow a hash that data can defeat: names chosen to share its
// value (h = 2h + c) fall into one chain, and every look-up of them walks it.
// A string table whose look-up meets a chain longer than LONG_CHAIN gets a
// second index of its nodes by a seeded hash, which every look-up and removal
// then uses; the chains, and so the order, stay as they are. Each node links
// back to the one before it in its chain, so that a removal found through the
// index unlinks it without walking the chain to it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/Types.h"

// The seeded hash of the second index: FNV-1a over the bytes from a seed
// drawn once per process, then mixed so that every bit of it counts.
u64 hashTableIndexSeed();
inline u64 hashTableIndexHash(const std::string& key) {
    u64 h = hashTableIndexSeed();
    for (char c : key)
        h = (h ^ static_cast<u8>(c)) * 1099511628211ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}
// Integer keys have no second index (their chains are bounded by the key's
// range); this only lets the template compile for them.
template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>>
inline u64 hashTableIndexHash(I key) {
    return static_cast<u64>(key);
}

// Each character counts as a signed 8-bit value whatever the signedness of
// plain char on the target, so bytes 128..255 subtract and the bucket of a key
// (and with it the iteration order) is the same on every machine.
inline u32 hashTableHash(const std::string& key) {
    u32 h = 0;
    for (char c : key)
        h = 2u * h + static_cast<u32>(static_cast<i32>(static_cast<i8>(c)));
    return h;
}

template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>> inline u32 hashTableHash(I key) {
    return static_cast<u32>(key);
}

template <typename K, typename V> class HashTable {
  public:
    struct Node {
        K key;
        V value;
        Node* next;
        Node* prev; // null for the head of a chain
    };

    class Iterator {
      public:
        explicit Iterator(const HashTable* table) : table(table), bucket(-1), node(nullptr) {
            skipEmptyBuckets();
        }

        bool isValid() const { return node != nullptr; }
        explicit operator bool() const { return node != nullptr; }
        K key() const { return node->key; }
        V value() const { return node->value; }

        void next() {
            node = node->next;
            skipEmptyBuckets();
        }
        Iterator& operator++() {
            next();
            return *this;
        }

        void skipEmptyBuckets() {
            while (node == nullptr) {
                ++bucket;
                if (static_cast<u32>(bucket) >= table->bucketCount)
                    return;
                node = table->buckets[bucket];
            }
        }

        const HashTable* table;
        int bucket;
        Node* node;
    };

    // Every owner in the engine uses 101.
    explicit HashTable(u32 initialBuckets = 101)
        : lookups(0), bucketCount(initialBuckets ? initialBuckets : 1), buckets(new Node*[bucketCount]()),
          count(0) {}

    // Nodes are owned one by one; a copy would free them twice.
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    ~HashTable() {
        for (u32 b = 0; b < bucketCount; ++b) {
            Node* n = buckets[b];
            while (n) {
                Node* next = n->next;
                delete n;
                n = next;
            }
        }
        delete[] buckets;
        delete[] index;
    }

    // A chain this long met by a string look-up makes the second index.
    static constexpr u32 LONG_CHAIN = 16;

    // Never replaces: an existing key gives false and keeps its value. The
    // growth test runs first, also for an insert that is then refused.
    bool insert(K key, V value) {
        if (static_cast<u64>(count) > 2ull * bucketCount)
            rehash();
        if (findNode(key))
            return false;
        u32 b = bucketOf(key);
        pushFront(buckets[b], new Node{key, value, nullptr, nullptr});
        ++count;
        if (index)
            indexAdd(buckets[b]);
        return true;
    }

    // On a miss out is left as it was.
    bool find(K key, V& out) {
        ++lookups;
        Node* n = findNode(key);
        if (!n)
            return false;
        out = n->value;
        return true;
    }

    bool contains(K key) {
        ++lookups;
        return findNode(key) != nullptr;
    }

    // Finds the node as a look-up does (through the second index when there
    // is one) and unlinks it through its back link.
    bool remove(K key) {
        Node* n = findNode(key);
        if (!n)
            return false;
        if (n->prev)
            n->prev->next = n->next;
        else
            buckets[bucketOf(key)] = n->next;
        if (n->next)
            n->next->prev = n->prev;
        if (index)
            indexRemove(n);
        delete n;
        --count;
        return true;
    }

    // Triples the buckets and relinks every node (no copies), walking the old
    // buckets upwards and each chain from its head.
    void rehash() {
        u32 newCount = bucketCount * 3;
        Node** fresh = new Node*[newCount]();
        for (u32 b = 0; b < bucketCount; ++b) {
            Node* n = buckets[b];
            while (n) {
                Node* next = n->next;
                pushFront(fresh[hashTableHash(n->key) % newCount], n);
                n = next;
            }
        }
        delete[] buckets;
        buckets = fresh;
        bucketCount = newCount;
    }

    Iterator iterate() const { return Iterator(this); }

    u32 bucketOf(const K& key) const { return hashTableHash(key) % bucketCount; }

    u32 lookups;
    u32 bucketCount;
    Node** buckets;
    int count;
    // Nodes and index slots that look-ups, inserts and removals visit, for
    // what each of them costs.
    u64 probes = 0;
    // The second index (string keys only): open addressing by
    // hashTableIndexHash, null until a long chain is met.
    Node** index = nullptr;
    u32 indexCapacity = 0;

  private:
    static constexpr bool STRING_KEYS = std::is_same_v<K, std::string>;

    static void pushFront(Node*& head, Node* node) {
        node->prev = nullptr;
        node->next = head;
        if (head)
            head->prev = node;
        head = node;
    }

    Node* findNode(const K& key) {
        if constexpr (STRING_KEYS) {
            if (index) {
                const u32 mask = indexCapacity - 1;
                for (u32 i = static_cast<u32>(hashTableIndexHash(key)) & mask; index[i]; i = (i + 1) & mask) {
                    ++probes;
                    if (index[i]->key == key)
                        return index[i];
                }
                return nullptr;
            }
        }
        u32 walked = 0;
        for (Node* n = buckets[bucketOf(key)]; n; n = n->next) {
            ++probes;
            ++walked;
            if (n->key == key)
                return n;
        }
        if constexpr (STRING_KEYS) {
            if (walked > LONG_CHAIN)
                makeIndex();
        }
        return nullptr;
    }

    void makeIndex() {
        u32 capacity = 64;
        while (capacity < 2u * static_cast<u32>(count) + 2u)
            capacity *= 2;
        delete[] index;
        index = new Node*[capacity]();
        indexCapacity = capacity;
        for (u32 b = 0; b < bucketCount; ++b)
            for (Node* n = buckets[b]; n; n = n->next)
                indexPlace(n);
    }

    void indexPlace(Node* node) {
        const u32 mask = indexCapacity - 1;
        u32 i = static_cast<u32>(hashTableIndexHash(node->key)) & mask;
        while (index[i])
            i = (i + 1) & mask;
        index[i] = node;
    }

    void indexAdd(Node* node) {
        if (2u * static_cast<u32>(count) + 2u > indexCapacity)
            makeIndex(); // the node is in its chain already
        else
            indexPlace(node);
    }

    // Linear probing's deletion: the nodes after the hole that may not stand
    // past it move back into it.
    void indexRemove(Node* node) {
        const u32 mask = indexCapacity - 1;
        u32 i = static_cast<u32>(hashTableIndexHash(node->key)) & mask;
        while (index[i] && index[i] != node) {
            ++probes;
            i = (i + 1) & mask;
        }
        if (!index[i])
            return;
        index[i] = nullptr;
        for (u32 j = (i + 1) & mask; index[j]; j = (j + 1) & mask) {
            ++probes;
            const u32 home = static_cast<u32>(hashTableIndexHash(index[j]->key)) & mask;
            // index[j] may fill the hole when its home does not lie in (i, j].
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                index[i] = index[j];
                index[j] = nullptr;
                i = j;
            }
        }
    }
};
