// What a level makes the game hold, charged where it is made: its tiles and
// pieces (by its storage), its decoration lists, its objects and their class
// parts (frame lists, states, names, child lists). Each level's storage owns
// its meter; the world sets the meter's limit before the level loads and
// reads what it charged after. While a level loads its meter is the loading
// one, so that what the objects' readers make is charged to that level.
#pragma once

#include <cstddef>

#include "core/Types.h"

class LevelMeter {
  public:
    static constexpr u64 UNLIMITED = ~0ull;

    void charge(u64 bytes) { charged += bytes; }
    // True once the level holds more than its limit: its load stops as soon
    // as it can, and the world leaves the level out.
    bool spent() const { return charged > limit; }

    u64 charged = 0;
    u64 limit = UNLIMITED;

    // The meter of the level loading, for as long as this lives; the one
    // before comes back after.
    class Loading {
      public:
        explicit Loading(LevelMeter* meter);
        ~Loading();
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;

      private:
        LevelMeter* previous;
    };
    // Charged to the level loading, if any (objects made in play, or a level
    // loaded without a meter, are not counted).
    static void chargeLoading(u64 bytes);
    static bool loadingSpent();

  private:
    static LevelMeter* loading;
};
