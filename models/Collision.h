// Swept-ellipsoid collision: an axis-aligned ellipsoid moves along a straight
// velocity against triangles, and the packet keeps the nearest contact over
// every mesh swept in one pass.
//
// Everything is tested in ellipsoid space (each axis divided by the radius on
// that axis), where the ellipsoid is the unit sphere. The arithmetic is
// single precision throughout, in a fixed order, so that contacts at equal
// distances resolve the same way on every run; only the nearest distance is
// kept as a double.
#pragma once

#include "core/Matrix.h"
#include "core/Types.h"
#include "core/Vector3.h"

// Below this |normal . velocity| a sweep counts as parallel to the plane.
constexpr float COLLISION_PARALLEL_EPSILON = 1e-5f;

// The state of one swept move. The mover fills the move and clears the hit
// before each sweep; every caller of checkTriangles sets transform and
// pointsInWorldSpace for its triangles. Between callers the packet rests with
// the identity transform and pointsInWorldSpace = 1: a caller that sets its
// own matrix restores that right after its call.
struct CollisionPacket {
    Vector3 radius;           // ellipsoid radii, world units
    Vector3 worldVelocity;    // the move, world units
    Vector3 worldPosition;    // ellipsoid centre, world units
    float sweepRadius = 0.0f; // |worldVelocity| * 1.1 + largest radius; for choosing what to test

    Vector3 velocity; // the move, ellipsoid space
    float velocityLength = 0.0f;
    Vector3 normalizedVelocity;
    Vector3 basePoint; // sphere centre at the start of the sweep, ellipsoid space

    u8 foundCollision = 0;         // 1 once a hit is recorded in this sweep
    double nearestDistance = -1.0; // along velocity to the hit; only valid while foundCollision is 1
    Vector3 intersectionPoint;     // contact point, ellipsoid space
    Vector3 triangle[3];           // corners of the hit triangle, ellipsoid space

    Matrix transform;          // applied to corners first when pointsInWorldSpace is 0
    u8 pointsInWorldSpace = 1; // 1: corners are world positions, transform skipped
};

// Readies the packet for one sweep of its unit sphere from basePoint along
// velocity (both in ellipsoid space): the velocity's length and direction
// worked out and the last hit cleared. The one way every mover (the player)
// and every test starts a sweep.
void startSweep(CollisionPacket& packet, const Vector3& basePoint, const Vector3& velocity);

// The smallest root of a t^2 + b t + c strictly between 0 and maxR, written
// through root; false (root untouched) when there is none. Roots that are not
// finite (a = 0) never qualify.
bool lowestRoot(float a, float b, float c, float maxR, float* root);

// Sweeps the packet's unit sphere against one triangle in ellipsoid space.
// Triangles facing away from the motion are never hit. Records the hit when it
// is strictly nearer than the recorded one (a tie keeps the earlier); true
// only when this call recorded a hit.
bool checkTriangle(CollisionPacket* packet, const Vector3& p1, const Vector3& p2, const Vector3& p3);

// vertices: 32-byte records whose first 12 bytes are the position as three
// floats (the NormalVertex layout); indices: three per triangle, each below
// the vertex count. True when at least one triangle improved the packet's hit;
// the packet's found flag and nearest hit are the result over all calls.
bool checkTriangles(CollisionPacket* packet, const void* vertices, const u16* indices, u16 triangleCount);

// Triangles checkTriangle has been given since the program began: what
// sweeps cost, counted where the cost is.
u64 trianglesTested();
