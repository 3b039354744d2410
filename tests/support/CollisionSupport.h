// Sweeps set up as a mover sets them up, for the tests, the benchmarks and the
// fuzz targets. Header only: the fuzz targets and the benchmarks do not link
// the tests' support library.
#pragma once

#include <cstring>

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

// Whether two sweeps ended alike, bit for bit: the found flag and, with a
// hit, its distance, contact point and triangle.
inline bool sameSweepEnd(const CollisionPacket& a, const CollisionPacket& b) {
    if (a.foundCollision != b.foundCollision)
        return false;
    return !a.foundCollision ||
           (std::memcmp(&a.nearestDistance, &b.nearestDistance, sizeof(double)) == 0 &&
            std::memcmp(&a.intersectionPoint, &b.intersectionPoint, sizeof(Vector3)) == 0 &&
            std::memcmp(a.triangle, b.triangle, sizeof a.triangle) == 0);
}

// The mover's collide-and-slide in short, in ellipsoid space: sweep (which
// passes the packet to every mesh) up to depth times, each contact turning
// the rest of the move along the plane through it; visit sees each sweep's
// end. Where the sphere ends.
template <typename Sweep, typename Visit>
Vector3 slideAlong(CollisionPacket packet, const Vector3& base, const Vector3& velocity, int depth,
                   Sweep sweep, Visit visit) {
    Vector3 position = base;
    Vector3 move = velocity;
    for (int d = 0; d < depth; ++d) {
        startSweep(packet, position, move);
        sweep(packet);
        visit(packet);
        if (!packet.foundCollision)
            return position + move;
        Vector3 toContact = move;
        toContact.setLength(static_cast<float>(packet.nearestDistance));
        Vector3 newBase = position + toContact;
        Vector3 n = newBase - packet.intersectionPoint;
        n.normalize();
        newBase += n * 0.005f;
        const Vector3 destination = position + move;
        move = destination - n * dot(destination - packet.intersectionPoint, n) - packet.intersectionPoint;
        position = newBase;
    }
    return position;
}

} // namespace testsupport
