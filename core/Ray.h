// The pick ray: a segment from start to end that remembers the nearest hit
// over any number of triangles, meshes and objects tested in turn.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/Matrix.h"
#include "core/Types.h"
#include "core/Vector3.h"

struct Ray {
    // Geometry (toObjectSpace saves and fromObjectSpace restores start..signZ).
    Vector3 start;
    Vector3 end;
    float length;
    Vector3 dir;
    Vector3 invDir;          // infinite for a zero dir component
    i32 signX, signY, signZ; // 1 where the invDir component is negative

    bool stopAtFirstHit;
    bool hasHit;
    float hitDistance;
    Vector3 hitPoint;
    Vector3 hitTriangle[3];

    // From (0, 0, 0) to (1, 0, 0), no hit.
    Ray();

    // Recomputes length, dir, invDir and the signs from start and end.
    void update();
    void transform(const Matrix& m);
    void clearHit();

    // Records the hit when it is at least as near as the recorded one (so of
    // two equally distant triangles the later wins). One-sided triangles
    // count only when their front faces the ray.
    bool intersectTriangle(const Vector3& a, const Vector3& b, const Vector3& c, bool twoSided);

    // Triangle i uses indices 3i, 3i+1, 3i+2; true when any triangle of this
    // call was accepted. Plain positions, or any 32-byte vertex whose first 12
    // bytes are its position (the mesh vertex format).
    bool intersectMesh(const Vector3* vertices, const u16* indices, u16 triangleCount, bool twoSided) {
        return intersectStrided(reinterpret_cast<const u8*>(vertices), sizeof(Vector3), indices,
                                triangleCount, twoSided);
    }
    template <typename Vertex, typename = std::enable_if_t<!std::is_same_v<Vertex, Vector3>>>
    bool intersectMesh(const Vertex* vertices, const u16* indices, u16 triangleCount, bool twoSided) {
        static_assert(sizeof(Vertex) == 32, "mesh vertices are 32 bytes with the position first");
        return intersectStrided(reinterpret_cast<const u8*>(vertices), 32, indices, triangleCount, twoSided);
    }

    // Moves the ray (and the distance of a recorded hit) into the space of an
    // object whose world matrix inverts to inverseWorld; the world geometry is
    // saved into saved when given. hitPoint and hitTriangle stay in the space
    // in which they were recorded.
    void toObjectSpace(const Matrix& inverseWorld, Ray* saved);
    // The reverse: restores the geometry from saved (or, without one, moves
    // the ray back with world) and turns a recorded hit distance back into
    // world units.
    void fromObjectSpace(const Matrix& world, const Ray* saved);

  private:
    bool intersectStrided(const u8* vertices, u32 stride, const u16* indices, u16 triangleCount,
                          bool twoSided);
    void copyGeometry(const Ray& from);
};
