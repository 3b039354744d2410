// What a sweep can touch of one mesh: a tree of boxes over the mesh's
// triangles in its own coordinates, built once and shared by every instance
// of the mesh, so that a sweep tests only the triangles near its path.
//
// A sweep through the index ends exactly as checkTriangles over the whole
// mesh would end it: the candidates are tested in triangle order, each by
// the same narrow phase with the same transform, so that equal distances
// resolve to the same triangle. What is left out could record no contact:
//
// - An exact repeat of an earlier triangle (the same three corner positions,
//   bit for bit, in the same order) gives the same distance as its first
//   copy and is never strictly nearer. A rotation of the corners is kept:
//   the narrow phase starts from the first corner, so a rotated copy can
//   round to a different contact.
// - A triangle wholly outside the box of the sphere's path, widened far
//   beyond the rounding of the narrow phase. Triangles on which the narrow
//   phase's rounding does not stay near the geometry (slivers, zero area,
//   corners that are not finite numbers) are tested by every sweep that
//   reaches the mesh, and sweeps the bound does not cover (fast ones, placed
//   by a matrix that is not a rotation and translation, odd radii) test
//   every kept triangle.
#pragma once

#include "core/Matrix.h"
#include "core/Types.h"

struct CollisionPacket;

class CollisionIndex {
  public:
    CollisionIndex() = default;
    CollisionIndex(const CollisionIndex&) = delete;
    CollisionIndex& operator=(const CollisionIndex&) = delete;
    ~CollisionIndex();

    // What build allocates for a mesh of that many triangles, at most.
    static u64 bytesFor(u32 triangleCount);

    // vertices: 32-byte records whose first 12 bytes are the position;
    // indices: three per triangle, each below the vertex count. The index
    // holds triangle numbers only: every sweep is given the same arrays,
    // unchanged since the build.
    void build(const u8* vertices, const u16* indices, u16 triangleCount);

    // The triangles of those arrays, placed by world, against the packet, as
    // checkTriangles with that transform would sweep them all. Leaves the
    // packet at rest (identity, world space). True when the packet's hit
    // improved.
    bool sweep(CollisionPacket& packet, const Matrix& world, const u8* vertices, const u16* indices) const;

    u32 triangleCount() const { return triangles; }
    // Triangles no sweep needs: exact repeats of earlier ones.
    u32 repeatsDropped() const { return triangles - keptCount; }
    // Triangles every sweep that reaches the mesh tests.
    u32 alwaysTestedCount() const { return alwaysCount; }

  private:
    struct Node {
        float lo[3];
        float hi[3];
        u32 first; // into order: a leaf's triangles
        u32 count; // 0 in an inner node, whose children follow as (this + 1) and right
        u32 right;
        u32 unused;
    };

    void buildNode(const u8* vertices, const u16* indices, u32 node, u32 first, u32 count, u32& nextNode);

    u32 triangles = 0;

    u16* kept = nullptr; // triangle numbers, ascending: every triangle but the repeats
    u32 keptCount = 0;
    u16* always = nullptr; // ascending: the kept triangles every reaching sweep tests
    u32 alwaysCount = 0;
    u16* order = nullptr; // the other kept triangles, grouped by leaf
    u32 orderCount = 0;
    Node* nodes = nullptr;
    u32 nodeCount = 0;
    u16* scratch = nullptr; // a sweep's candidates; one sweep at a time
    float meshLo[3] = {0.0f, 0.0f, 0.0f};
    float meshHi[3] = {0.0f, 0.0f, 0.0f};
    bool meshBoxKnown = false;
};
