// Small geometric helpers shared by the picking, collision and game code.
#pragma once

#include "core/Vector3.h"

// pi in single precision, as the game's angles use it.
constexpr float PI = 3.14159265358979f;

// Truncated toward zero like a plain conversion, but a value no int can hold
// (from a damaged file, or a division by a zero size) saturates, and NaN
// gives 0, instead of being undefined.
int saturatingToInt(float v);

// lo when v < lo, hi when v > hi, else v (as a reference to the argument).
// The bounds come first, unlike std::clamp; the engine uses this one only.
template <typename T> inline const T& clamp(const T& lo, const T& hi, const T& v) {
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Barycentric test on the sign bits, so -0.0 in the two edge terms counts as
// outside and -0.0 in the third as inside.
bool isPointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// The ground-plane angle of v in [0, 2 pi): 0 toward -z, pi/2 toward +x,
// pi toward +z; 0 when the ground-plane part is 0.01 long or less.
float getHeadingAngle(const Vector3& v);
