/*
 * Keeps one shared set of movement flags and reduces opposing pairs to signed axes.
 */
#include "world/MovementKeys.h"

MovementKeys movementKeys;

MovementKeys::MovementKeys() {
    clearAll();
}

void MovementKeys::clearAll() {
    for (bool& f : flags)
        f = false;
}

Vector4 MovementKeys::getDirection() const {
    auto value = [this](int flag) { return flags[flag] ? 1.0f : 0.0f; };
    // Opposite flags held together cancel to 0; BACK alone gives x = -1.
    return Vector4(value(FORWARD) - value(BACK), value(RIGHT) - value(LEFT), value(KEY_Q) - value(KEY_E),
                   value(SPARE_5) - value(SPARE_4));
}
