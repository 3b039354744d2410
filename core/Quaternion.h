// Rotation quaternions (keyframes of skeletal animation).
#pragma once

#include <cmath>

struct Quaternion {
    float x, y, z, w;

    Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    // The rotation about X by a1, then Y by a2, then Z by a3; sets this one
    // and returns a copy.
    Quaternion fromEuler(float a1, float a2, float a3) {
        float s1 = std::sin(a1 / 2), c1 = std::cos(a1 / 2);
        float s2 = std::sin(a2 / 2), c2 = std::cos(a2 / 2);
        float s3 = std::sin(a3 / 2), c3 = std::cos(a3 / 2);
        x = s1 * c2 * c3 - c1 * s2 * s3;
        y = c1 * s2 * c3 + s1 * c2 * s3;
        z = c1 * c2 * s3 - s1 * s2 * c3;
        w = c1 * c2 * c3 + s1 * s2 * s3;
        return *this;
    }
};
