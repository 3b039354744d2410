// The movement flags: the game's movement key handlers and mouse walking set
// them, the player's movement step reads them.
#pragma once

#include "core/Vector3.h"

struct MovementKeys {
    enum Flag {
        FORWARD = 0,
        BACK = 1,
        LEFT = 2,
        RIGHT = 3,
        SPARE_4 = 4, // set by nothing; cleared with the others
        SPARE_5 = 5,
        KEY_E = 6,
        KEY_Q = 7,
        FLAG_COUNT = 8
    };

    // All clear. The global instance is cleared this way before main runs.
    MovementKeys();

    void clearAll();

    // (forward - back, right - left, Q - E, spare 5 - spare 4), each set flag
    // counting 1.
    Vector4 getDirection() const;

    bool flags[FLAG_COUNT];
};

extern MovementKeys movementKeys;
