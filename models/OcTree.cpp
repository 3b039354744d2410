/*
 * Sorts one submesh's triangles into nested boxes for spatial lookup. A node starts with init, is
 * filled by addTriangle, and is split only if needsSplit says so. splitAt hands the triangles to
 * eight children, drops the node's own list and recurses into the children that are still too big.
 * Triangles are stored as indices into a positions array that the nodes share and do not own, so
 * that array has to outlive them. When an allowance is passed, it travels down the whole recursion
 * and is paid and refunded at each step.
 */
#include "models/OcTree.h"

#include <cstring>

#include "core/Log.h"
#include "models/M5LoaderTables.h"

OcTree::~OcTree() {
    destroy();
}

OcTree* OcTree::init(float minX, float minY, float minZ, float maxX, float maxY, float maxZ,
                     Vector3* positionArray, int vertices, int triangleCapacity, int maxTriangleCount) {
    triangleCount = 0;
    leaf = 1;
    for (OcTree*& child : children)
        child = nullptr;
    positions = positionArray;
    vertexCount = vertices;
    capacity = triangleCapacity;
    maxTriangles = maxTriangleCount;

    delete[] triangles;
    triangles = nullptr;
    if (capacity == 0)
        logLine("FOOOBAR");
    // With no capacity there is no list, and addTriangle then refuses everything because triangles
    // is null.
    if (capacity > 0)
        triangles = new u16[static_cast<size_t>(capacity) * 3];

    Vector3 lo(minX, minY, minZ);
    Vector3 hi(maxX, maxY, maxZ);
    // Measured before padding, because needsSplit compares it with OCTREE_SPLIT_DIAGONAL. For x
    // from 0 to 10 and no other extent the diagonal is 10, while the box runs from -0.5 to 10.5.
    // The radius below does include the padding.
    diagonal = (hi - lo).length();
    box = BoundingBox(lo - Vector3(OCTREE_BOX_PADDING, OCTREE_BOX_PADDING, OCTREE_BOX_PADDING),
                      hi + Vector3(OCTREE_BOX_PADDING, OCTREE_BOX_PADDING, OCTREE_BOX_PADDING));
    centre = box.getCenter();
    radius = (box.max - centre).length();
    return this;
}

// Only corners are tested: a triangle that crosses the box with all three corners outside is
// refused.
bool OcTree::addTriangle(u16 a, u16 b, u16 c) {
    if (triangleCount >= capacity || !triangles)
        return false;
    if (!isPointInBox(positions[a], box) && !isPointInBox(positions[b], box) &&
        !isPointInBox(positions[c], box))
        return false;
    u16* slot = triangles + 3 * triangleCount;
    slot[0] = a;
    slot[1] = b;
    slot[2] = c;
    ++triangleCount;
    return true;
}

// Either sheer number or large extent asks for a split. With a limit of 100, 101 triangles split
// at any size; 21 to 100 split only from a diagonal of 1500 up; 20 or fewer stay together however
// wide they lie.
bool OcTree::needsSplit() const {
    if (triangleCount == 0)
        return false;
    if (triangleCount > maxTriangles)
        return true;
    return diagonal >= OCTREE_SPLIT_DIAGONAL && triangleCount >= OCTREE_SPLIT_MIN_TRIANGLES;
}

namespace {
// Charged as the model reader charges what it builds.
using m5::HEAP_OVERHEAD;
u64 listBytes(i32 triangles) {
    return static_cast<u64>(triangles > 0 ? triangles : 0) * 3 * sizeof(u16);
}
} // namespace

void OcTree::split() {
    splitAt(depth, nullptr);
}

void OcTree::split(OcTreeAllowance& allowance) {
    splitAt(depth, &allowance);
}

// The two overheads are the node's allocation and its list's. For 100 triangles each list is 600
// bytes, so the cost is 8 * (sizeof(OcTree) + 600 + 64).
u64 OcTree::splitCostFor(i32 triangles) {
    return 8 * (sizeof(OcTree) + listBytes(triangles) + 2 * HEAP_OVERHEAD);
}

void OcTree::splitAt(int level, OcTreeAllowance* allowance) {
    if (level >= OCTREE_MAX_DEPTH)
        return;
    const u64 cost = splitCostFor(triangleCount);
    // Paid in full before anything is allocated, so a refusal leaves the node an intact leaf with
    // its list. A null allowance means no limit.
    if (allowance) {
        if (cost > allowance->bytes) {
            allowance->refused = true;
            return;
        }
        allowance->bytes -= cost;
    }
    const Vector3 lo = box.min;
    const Vector3 hi = box.max;
    const Vector3 c = box.getCenter();
    const float hy = c.y - lo.y;
    const float xs[2][2] = {{lo.x, c.x}, {c.x, hi.x}};
    const float ys[2][2] = {{lo.y, c.y}, {lo.y + hy, c.y + hy}};
    const float zs[2][2] = {{c.z, hi.z}, {lo.z, c.z}};
    // The bits of i choose the halves: bit 0 x, bit 1 z (upper half first), bit 2 y. For example i
    // = 5 takes the upper half on all three axes.
    for (int i = 0; i < 8; ++i) {
        const float* x = xs[i & 1];
        const float* z = zs[(i >> 1) & 1];
        const float* y = ys[(i >> 2) & 1];
        children[i] = new OcTree();
        children[i]->depth = level + 1;
        // Each child has room for the node's whole list, so addTriangle can refuse here only
        // because of the box, not for lack of space.
        children[i]->init(x[0], y[0], z[0], x[1], y[1], z[1], positions, vertexCount, triangleCount,
                          OCTREE_CHILD_MAX_TRIANGLES);
    }

    for (int t = 0; t < triangleCount; ++t) {
        const u16* tri = triangles + 3 * t;
        bool taken = false;
        // Stops at the first taker, so a triangle reaching into several octants is stored once, in
        // the lowest-numbered child that holds a corner.
        for (int i = 0; i < 8 && !taken; ++i)
            taken = children[i]->addTriangle(tri[0], tri[1], tri[2]);
        if (!taken) {
            const Vector3& p0 = positions[tri[0]];
            const Vector3& p1 = positions[tri[1]];
            const Vector3& p2 = positions[tri[2]];
            logLine("ERROR - OcTree::could not add triangle to ANY child..");
            logLine("        **** My bbox is (%f,%f,%f) - (%f,%f,%f)", box.min.x, box.min.y, box.min.z,
                    box.max.x, box.max.y, box.max.z);
            logLine("        **** Triangle that cannot be added is (%f,%f,%f), (%f,%f,%f), (%f,%f,%f)", p0.x,
                    p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
        }
    }

    // Must run before the node's own list is freed, since this way out keeps it. All eight
    // children go, so the full cost is refunded and the node remains a leaf.
    for (OcTree* child : children) {
        if (child->triangleCount == triangleCount) {
            // Nothing would be gained: the node keeps its triangles.
            for (OcTree*& undone : children) {
                delete undone;
                undone = nullptr;
            }
            if (allowance)
                allowance->bytes += cost;
            return;
        }
    }

    // triangleCount keeps its value although the list is gone, so an inner node must be recognised
    // by leaf or by the null list, not by its count.
    delete[] triangles;
    triangles = nullptr;
    if (allowance)
        allowance->bytes += listBytes(triangleCount);
    leaf = 0;
    // Every child is trimmed before any is split further, so that no list
    // as long as this node's waits beside a deeper split. An empty child
    // keeps its box and no list.
    for (OcTree* child : children) {
        // Refunds the unused part of the list. If the node had 100 triangles and the child took
        // 30, 600 - 180 = 420 bytes come back; an empty child returns all 600.
        const u64 before = listBytes(child->capacity);
        if (child->triangleCount < 1) {
            delete[] child->triangles;
            child->triangles = nullptr;
            child->capacity = 0;
        } else {
            child->shrink();
        }
        if (allowance)
            allowance->bytes += before - listBytes(child->capacity);
    }
    for (OcTree* child : children) {
        if (child->triangleCount < 1)
            continue;
        // Has to precede needsSplit, which reads the diagonal set here. The tight box also covers
        // the parts of triangles that reach out of the child's octant.
        child->computeBounds();
        if (child->needsSplit())
            child->splitAt(level + 1, allowance);
    }
}

// Afterwards capacity equals the count, so addTriangle takes nothing more.
void OcTree::shrink() {
    if (!triangles)
        return;
    u16* fitted = new u16[static_cast<size_t>(triangleCount) * 3];
    std::memcpy(fitted, triangles, sizeof(u16) * 3 * static_cast<size_t>(triangleCount));
    delete[] triangles;
    triangles = fitted;
    capacity = triangleCount;
}

// The start box is inside out so that the first corner sets both ends. Without triangles it would
// stay that way, which is why splitAt skips empty children.
void OcTree::computeBounds() {
    // Grown in a local: the positions could alias the member, which would keep
    // the loop from holding the box in registers.
    BoundingBox tight(Vector3(1e8f, 1e8f, 1e8f), Vector3(-1e8f, -1e8f, -1e8f));
    for (int i = 0; i < triangleCount * 3; ++i)
        tight.extend(positions[triangles[i]]);
    box = tight;
    diagonal = (box.max - box.min).length();
    centre = box.getCenter();
    radius = (box.max - centre).length();
}

// Deleting a child runs its destructor, which calls destroy in turn, so the whole subtree goes.
void OcTree::destroy() {
    delete[] triangles;
    triangles = nullptr;
    triangleCount = 0;
    for (OcTree*& child : children) {
        delete child;
        child = nullptr;
    }
}
