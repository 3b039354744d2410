// What a level makes when it is made current, beyond what its load built:
// its batches, the decoded files its objects share (models, animations,
// masks, sprite packs) and what each object holds of its own over them (a
// model's bone matrices, bone states and poses; a critter's frame textures).
// Each level owns one; the level being made current is the charging one, so
// that what its objects make is charged to it. Every charge is also one on
// the module allowance: it is taken from both or from neither.
#pragma once

#include <string>

#include "core/HashTable.h"
#include "core/Types.h"

class UseMeter {
  public:
    static constexpr u64 UNLIMITED = ~0ull;
    // What the heap spends on one allocation besides the bytes asked for:
    // every charge of a block counts it.
    static constexpr u64 HEAP_OVERHEAD = 32;

    // True and charged to this meter and to the allowance when bytes fit
    // both; false, nothing charged, when they do not. The first refusal of
    // a meter writes one warning that names what was left out (what, name);
    // later refusals are only counted.
    bool charge(u64 bytes, const char* what, const std::string& name);
    // Gives back to both what a charge took.
    void release(u64 bytes);
    u64 left() const { return charged < limit ? limit - charged : 0; }
    // A new activation: it may warn again, and has a serial of its own.
    void restart(u64 newLimit);
    // Tells one activation from every other (of any meter), so that what
    // was left out of it can be left out again without another try.
    u64 serial() const { return activation; }

    u64 charged = 0;
    u64 limit = UNLIMITED;
    u64 refused = 0;

    // The meter charged while this lives; the one before comes back after.
    class Charging {
      public:
        explicit Charging(UseMeter* meter);
        ~Charging();
        Charging(const Charging&) = delete;
        Charging& operator=(const Charging&) = delete;

      private:
        UseMeter* previous;
    };
    // The meter of the level being made current; without one, a meter
    // without a limit of its own, so that the allowance alone bounds what
    // is made outside an activation (in play, or by a tool).
    static UseMeter& current();
    // Whether a level is being made current (a meter of its own charges).
    static bool activating() { return charging != nullptr; }

  private:
    bool warned = false;
    u64 activation = nextSerial++;
    static u64 nextSerial;
    static UseMeter* charging;
};

// Bytes an owner holds on the meter that was current when it took them,
// given back there once, when it lets go (or is destroyed).
class HeldBytes {
  public:
    HeldBytes() = default;
    ~HeldBytes() { giveBack(); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // Adds to what is held, on the current meter (the one of the first
    // take while something is held); false, nothing taken, when refused.
    bool take(u64 more, const char* what, const std::string& name);
    // Gives back part of what is held (what a reservation did not use).
    void giveBack(u64 part);
    void giveBack() { giveBack(bytes); }
    u64 held() const { return bytes; }

  private:
    UseMeter* meter = nullptr;
    u64 bytes = 0;
};

// What was left out of an activation (it did not fit), by name: within that
// activation it is left out again without another try (no file is read
// again for it); in a later one it is tried again. One entry a name.
class LeftOutNames {
  public:
    bool leftOutNow(const std::string& key);
    void leaveOut(const std::string& key);

  private:
    HashTable<std::string, u64> serials;
};

// Where the names a level's objects give lead (resolveInputPath), asked of
// the file system once a name within one activation: no file or folder
// changes while it runs, and thousands of objects may name one file.
// Outside an activation every name is looked up. What it keeps is bounded;
// past the bound names are looked up each time.
class ResolvedNames {
  public:
    static constexpr u64 MAX_BYTES = 8ull << 20;
    std::string resolve(const std::string& name);
    // Times the file system was asked.
    u64 lookups = 0;

  private:
    HashTable<std::string, std::string>* paths = nullptr;
    u64 serial = 0;
    u64 bytes = 0;
};

// A name that opens no file is known by the folder the lookup starts from
// and the name.
std::string unopenedKey(const std::string& name);
