// What the player tests of player_test.cpp and player_collide_test.cpp
// measure against: where resting feet stand and how far a test drops him.
#pragma once

#include <gtest/gtest.h>

#include "PlayerTestSupport.h"

namespace playertest {

// Feet resting on a floor stand this far above it: the contact push-off of
// 0.005 in ellipsoid space, times the 110 vertical radius.
inline constexpr float STANDING_GAP = 0.55f;
inline constexpr float FLOOR_STEP = 62.5f;
// Where a test drops the player from: a little above the floor, so that he
// lands and stands STANDING_GAP above it.
inline constexpr float DROP = 10.0f;

inline void expectNear(const Vector3& expected, const Vector3& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

} // namespace playertest
