// Sweeps set up as a mover sets them up, for the tests, the benchmarks and the
// fuzz targets. Header only: the fuzz targets and the benchmarks do not link
// the tests' support library.
#pragma once

#include "core/Vector3.h"
#include "models/Collision.h"

namespace testsupport {

// The player's ellipsoid, in world units.
inline const Vector3 PLAYER_RADIUS(77.0f, 110.0f, 77.0f);

// A packet ready for one sweep with its base point and velocity already in
// ellipsoid space, started as the player starts its sweeps (startSweep), the
// world-space fields left as a new packet has them.
inline CollisionPacket ellipsoidPacket(const Vector3& radius, const Vector3& basePoint,
                                       const Vector3& velocity) {
    CollisionPacket p;
    p.radius = radius;
    startSweep(p, basePoint, velocity);
    return p;
}

// The same from the ellipsoid's centre and its move in world units, which the
// packet keeps beside their ellipsoid-space forms (each axis divided by its
// radius).
inline CollisionPacket sweepPacket(const Vector3& centre, const Vector3& move,
                                   const Vector3& radius = PLAYER_RADIUS) {
    CollisionPacket p =
        ellipsoidPacket(radius, Vector3(centre.x / radius.x, centre.y / radius.y, centre.z / radius.z),
                        Vector3(move.x / radius.x, move.y / radius.y, move.z / radius.z));
    p.worldPosition = centre;
    p.worldVelocity = move;
    return p;
}

} // namespace testsupport
