#include "core/HashTable.h"

#include <random>

u64 hashTableIndexSeed() {
    // Drawn once: names that share the seeded hash in one run do not in the
    // next, so no file can be made to share it.
    static const u64 seed = [] {
        std::random_device device;
        return (static_cast<u64>(device()) << 32 | device()) ^ 14695981039346656037ull;
    }();
    return seed;
}
