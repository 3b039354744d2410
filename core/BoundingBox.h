// Axis-aligned boxes.
#pragma once

#include "core/Vector3.h"

// Keeps two corners that extend only pushes outward from where they stand, so the corners must
// hold sensible values before the first point. Neither is checked against the other: a min above
// max on any axis makes isPointInBox false for every point.
struct BoundingBox {
    Vector3 min;
    Vector3 max;

    BoundingBox() = default;
    BoundingBox(const Vector3& min, const Vector3& max) : min(min), max(max) {}

    Vector3 getCenter() const { return min + (max - min) * 0.5f; }

    void extend(const Vector3& p) {
        if (p.x > max.x)
            max.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
        if (p.z > max.z)
            max.z = p.z;
        if (p.x < min.x)
            min.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        if (p.z < min.z)
            min.z = p.z;
    }
};

// Bounds included.
inline bool isPointInBox(const Vector3& p, const BoundingBox& box) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
           p.z <= box.max.z;
}
