/*
 * Finds where a moving unit sphere first touches a set of triangles. startSweep clears the packet,
 * checkTriangles brings mesh corners into ellipsoid space, and checkTriangle tests the face, then
 * corners and edges, using lowestRoot for the contact times. Times are fractions of the velocity
 * from 0 to 1. The packet carries the nearest hit from call to call, so it must be reset before
 * each new sweep.
 */
#include "models/Collision.h"

#include <cmath>
#include <cstring>

#include "core/MathUtils.h"
#include "core/Plane.h"

void startSweep(CollisionPacket& packet, const Vector3& basePoint, const Vector3& velocity) {
    packet.velocity = velocity;
    packet.normalizedVelocity = velocity;
    packet.normalizedVelocity.normalize();
    packet.velocityLength = velocity.length();
    packet.basePoint = basePoint;
    packet.foundCollision = 0;
    packet.nearestDistance = -1.0;
}

bool lowestRoot(float a, float b, float c, float maxR, float* root) {
    float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
        return false;
    float s = std::sqrt(d);
    float r1 = (-b - s) / (2.0f * a);
    float r2 = (-b + s) / (2.0f * a);
    // A negative a, as the edge test produces, swaps the order of the roots.
    if (r1 > r2) {
        float tmp = r1;
        r1 = r2;
        r2 = tmp;
    }
    // With a = 0 the quotients are infinite or NaN; neither is a contact time.
    if (std::isfinite(r1) && r1 > 0.0f && r1 < maxR) {
        *root = r1;
        return true;
    }
    if (std::isfinite(r2) && r2 > 0.0f && r2 < maxR) {
        *root = r2;
        return true;
    }
    return false;
}

namespace {
u64 testedCount = 0;
} // namespace

u64 trianglesTested() {
    return testedCount;
}

bool checkTriangle(CollisionPacket* packet, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    ++testedCount;
    Plane plane;
    plane.fromPoints(p1, p2, p3);
    Vector3 normal = plane.normal();

    // Faces seen from behind never stop the sphere, not even at their rims:
    // the mover can always leave a surface it got behind.
    if (dot(normal, packet->normalizedVelocity) > 0.0f)
        return false;

    const Vector3& base = packet->basePoint;
    const Vector3& v = packet->velocity;
    float dist = plane.distance(base);
    float nv = dot(normal, v);

    float t0;
    bool embedded = false;
    // Moving along the plane would divide by almost zero. Closer than the radius of 1, the sphere
    // cuts the plane for the whole move, so only corners and edges can be hit.
    if (std::fabs(nv) < COLLISION_PARALLEL_EPSILON) {
        if (std::fabs(dist) >= 1.0f)
            return false;
        embedded = true;
        t0 = 0.0f;
    } else {
        // The span during which the sphere touches the plane: dist 3 and nv -4 give 1 and 0.5,
        // swapped to run from 0.5 to 1.
        t0 = (-1.0f - dist) / nv;
        float t1 = (1.0f - dist) / nv;
        if (t0 > t1) {
            float tmp = t0;
            t0 = t1;
            t1 = tmp;
        }
        if (t0 > 1.0f || t1 < 0.0f)
            return false;
        // A sphere already overlapping the plane at the start gets time 0.
        t0 = clamp(0.0f, 1.0f, t0);
    }

    bool found = false;
    float t = 1.0f;
    Vector3 contact;

    if (!embedded) {
        // The sphere's point facing the plane, carried along to time t0.
        Vector3 planePoint = base - normal + t0 * v;
        if (isPointInTriangle(planePoint, p1, p2, p3)) {
            found = true;
            t = t0;
            contact = planePoint;
        }
    }

    // A contact inside the face comes first, so corners and edges matter only without one.
    if (!found) {
        float velocitySquared = dot(v, v);
        float root;

        const Vector3* corners[3] = {&p1, &p2, &p3};
        for (const Vector3* p : corners) {
            float b = 2.0f * dot(v, base - *p);
            float c = (*p - base).lengthSquared() - 1.0f;
            // Passing the best time so far as the limit means a later corner or edge wins only if
            // it is strictly earlier.
            if (lowestRoot(velocitySquared, b, c, t, &root)) {
                t = root;
                found = true;
                contact = *p;
            }
        }

        const Vector3* edges[3][2] = {{&p1, &p2}, {&p2, &p3}, {&p3, &p1}};
        for (const auto& e : edges) {
            const Vector3& start = *e[0];
            Vector3 edge = *e[1] - start;
            Vector3 toStart = start - base;
            float edgeSquared = dot(edge, edge);
            float edgeDotVelocity = dot(edge, v);
            float edgeDotToStart = dot(edge, toStart);
            // Solves for the sphere touching the endless line through the edge, scaled by
            // edgeSquared. A zero-length edge makes a, b and c 0 and yields no root, so the
            // division below is not reached.
            float a = edgeSquared * -velocitySquared + edgeDotVelocity * edgeDotVelocity;
            float b = edgeSquared * (2.0f * dot(v, toStart)) - 2.0f * edgeDotVelocity * edgeDotToStart;
            float c = edgeSquared * (1.0f - dot(toStart, toStart)) + edgeDotToStart * edgeDotToStart;
            if (lowestRoot(a, b, c, t, &root)) {
                float f = (edgeDotVelocity * root - edgeDotToStart) / edgeSquared;
                // f is the position along the edge; beyond 0..1 the contact misses the segment.
                if (f >= 0.0f && f <= 1.0f) {
                    t = root;
                    found = true;
                    contact = start + f * edge;
                }
            }
        }
    }

    if (!found)
        return false;

    float distance = t * packet->velocityLength;
    if (packet->foundCollision && !(distance < packet->nearestDistance))
        return false;
    packet->nearestDistance = distance;
    packet->intersectionPoint = contact;
    packet->foundCollision = 1;
    packet->triangle[0] = p1;
    packet->triangle[1] = p2;
    packet->triangle[2] = p3;
    return true;
}

namespace {

constexpr int VERTEX_STRIDE = 32;

Vector3 cornerAt(const u8* vertices, u16 index) {
    float xyz[3];
    // Copying the bytes puts no alignment demand on the vertex buffer.
    std::memcpy(xyz, vertices + static_cast<size_t>(index) * VERTEX_STRIDE, sizeof xyz);
    return Vector3(xyz[0], xyz[1], xyz[2]);
}

} // namespace

bool checkTriangles(CollisionPacket* packet, const void* vertices, const u16* indices, u16 triangleCount) {
    if (triangleCount == 0)
        return false;
    const u8* bytes = static_cast<const u8*>(vertices);
    // All three radii must be non-zero.
    float invX = 1.0f / packet->radius.x;
    float invY = 1.0f / packet->radius.y;
    float invZ = 1.0f / packet->radius.z;

    bool improved = false;
    for (u32 k = 0; k < triangleCount; ++k) {
        Vector3 p[3];
        for (int i = 0; i < 3; ++i) {
            Vector3 corner = cornerAt(bytes, indices[3 * k + i]);
            // The transform comes before the division because the radii are in world units.
            if (!packet->pointsInWorldSpace)
                corner = packet->transform.transformPoint(corner);
            p[i] = Vector3(corner.x * invX, corner.y * invY, corner.z * invZ);
        }
        // Every triangle is tested even after a hit, since a later one may be nearer.
        if (checkTriangle(packet, p[0], p[1], p[2]))
            improved = true;
    }
    return improved;
}
