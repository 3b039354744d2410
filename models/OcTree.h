// A tree of axis-aligned boxes over one submesh's triangles, built once when
// the submesh is made. Leaves hold the triangles as vertex-index triples;
// a triangle sits in the first child whose box holds any of its corners.
#pragma once

#include "core/BoundingBox.h"
#include "core/Types.h"
#include "core/Vector3.h"

constexpr float OCTREE_BOX_PADDING = 0.5f;
constexpr int OCTREE_ROOT_MAX_TRIANGLES = 100;
constexpr int OCTREE_CHILD_MAX_TRIANGLES = 500;
constexpr float OCTREE_SPLIT_DIAGONAL = 1500.0f;
constexpr int OCTREE_SPLIT_MIN_TRIANGLES = 21;
// Splits below this many levels are not made: a tight box can stay as large
// as its parent's, so nothing else bounds the depth of a crafted mesh.
constexpr int OCTREE_MAX_DEPTH = 32;

// Bytes a tree may still allocate while it is built; a split that would
// need more is not made and refused is set.
struct OcTreeAllowance {
    u64 bytes = 0;
    bool refused = false;      // the octree stayed unsplit for want of room
    bool indexRefused = false; // the collision index was not built for want of room
};

class OcTree {
  public:
    OcTree() = default;
    OcTree(const OcTree&) = delete;
    OcTree& operator=(const OcTree&) = delete;
    ~OcTree();

    // The box is padded on every side; the diagonal is the given box's.
    // positions must hold vertexCount entries and outlive the tree.
    OcTree* init(float minX, float minY, float minZ, float maxX, float maxY, float maxZ, Vector3* positions,
                 int vertexCount, int capacity, int maxTriangles);
    // Taken when a corner lies in the box (bounds included) and room is left.
    bool addTriangle(u16 a, u16 b, u16 c);
    bool needsSplit() const;
    void split();
    // The same split, taking every node and list it makes from the allowance
    // and giving back what it releases.
    void split(OcTreeAllowance& allowance);
    // What splitting a node of this many triangles once takes from an
    // allowance: eight children, each with room for all of them.
    static u64 splitCostFor(i32 triangles);
    void shrink();        // the list to exactly the triangles held
    void computeBounds(); // tight box of the triangles' corners, no padding
    void destroy();       // the list and the children

    Vector3* positions = nullptr;
    u16* triangles = nullptr;
    i32 triangleCount = 0;
    i32 vertexCount = 0;
    i32 capacity = 0;
    u8 leaf = 1;
    BoundingBox box;
    OcTree* children[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    Vector3 centre;
    float radius = 0.0f;
    float diagonal = 0.0f;
    i32 maxTriangles = 0;
    i32 depth = 0; // 0 at the root

  private:
    void splitAt(int level, OcTreeAllowance* allowance);
};
