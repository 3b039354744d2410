// The engine's chained hash table with string or 16-bit integer keys.
// Iteration order (bucket 0 upwards, newest first within a bucket since the
// last rehash) is visible to callers and must not change.
#pragma once

#include <string>
#include <type_traits>

#include "core/Types.h"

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
    }

    // Never replaces: an existing key gives false and keeps its value. The
    // growth test runs first, also for an insert that is then refused.
    bool insert(K key, V value) {
        if (static_cast<u64>(count) > 2ull * bucketCount)
            rehash();
        u32 b = bucketOf(key);
        for (Node* n = buckets[b]; n; n = n->next)
            if (n->key == key)
                return false;
        buckets[b] = new Node{key, value, buckets[b]};
        ++count;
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

    bool remove(K key) {
        Node** link = &buckets[bucketOf(key)];
        while (*link) {
            Node* n = *link;
            if (n->key == key) {
                *link = n->next;
                delete n;
                --count;
                return true;
            }
            link = &n->next;
        }
        return false;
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
                u32 nb = hashTableHash(n->key) % newCount;
                n->next = fresh[nb];
                fresh[nb] = n;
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

  private:
    Node* findNode(const K& key) const {
        for (Node* n = buckets[bucketOf(key)]; n; n = n->next)
            if (n->key == key)
                return n;
        return nullptr;
    }
};
