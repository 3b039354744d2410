#include "models/CollisionIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/Collision.h"
#include "models/M5LoaderTables.h"

namespace {

constexpr int VERTEX_STRIDE = 32;
constexpr u32 LEAF_TRIANGLES = 4;
// Deeper than a tree split at the median of up to 65535 triangles can grow.
constexpr int STACK_DEPTH = 64;
// Charged as the model reader charges what it builds.
using m5::HEAP_OVERHEAD;

// Below this sine of its smallest angle a triangle's inside test rounds
// too coarsely to be bounded by its box, and it is tested by every sweep.
constexpr double SLIVER_SINE = 0.05;
// The bound holds for sweeps shorter than this (ellipsoid space). The
// narrow phase leaves a normal of length 1e-5 or less as it is; a sweep this
// long can still find such a tiny triangle's plane crossed and then judge
// its face from the sphere's centre, however far off the triangle lies.
// Longer sweeps test every kept triangle.
constexpr double LONGEST_BOUNDED_SWEEP = 0.9;
// Placed by a matrix whose 3 x 3 part is a rotation to within this, and
// with radii no further apart than this ratio, the triangles keep their
// smallest angles to within the sliver bound; other sweeps test everything.
constexpr double ROTATION_TOLERANCE = 1e-4;
constexpr double LARGEST_RADIUS_RATIO = 2.0;

struct Corners {
    float p[9];
};

Corners cornersOf(const u8* vertices, const u16* indices, u32 triangle) {
    Corners c;
    for (int i = 0; i < 3; ++i)
        std::memcpy(c.p + 3 * i, vertices + static_cast<size_t>(indices[3 * triangle + i]) * VERTEX_STRIDE,
                    3 * sizeof(float));
    return c;
}

// The narrow phase computes from these bits, so triangles equal in them
// sweep alike.
int compareBits(const Corners& a, const Corners& b) {
    return std::memcmp(a.p, b.p, sizeof a.p);
}

bool finiteCorners(const Corners& c) {
    for (float f : c.p)
        if (!std::isfinite(f))
            return false;
    return true;
}

double length3(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Zero area, a zero edge or a smallest angle whose sine is below the
// bound; worked in double from the mesh's own corners.
bool isSliver(const Corners& c) {
    double q[9];
    for (int i = 0; i < 9; ++i)
        q[i] = c.p[i];
    const double ab[3] = {q[3] - q[0], q[4] - q[1], q[5] - q[2]};
    const double ac[3] = {q[6] - q[0], q[7] - q[1], q[8] - q[2]};
    const double bc[3] = {q[6] - q[3], q[7] - q[4], q[8] - q[5]};
    const double cross =
        length3(ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]);
    double lengths[3] = {length3(ab[0], ab[1], ab[2]), length3(ac[0], ac[1], ac[2]),
                         length3(bc[0], bc[1], bc[2])};
    std::sort(lengths, lengths + 3);
    if (!(lengths[0] > 0.0) || !std::isfinite(lengths[2]))
        return true;
    // The smallest angle lies between the two longest edges.
    return !(cross >= SLIVER_SINE * lengths[1] * lengths[2]);
}

u32 nodesFor(u32 count) {
    if (count == 0)
        return 0;
    if (count <= LEAF_TRIANGLES)
        return 1;
    return 1 + nodesFor(count / 2) + nodesFor(count - count / 2);
}

} // namespace

CollisionIndex::~CollisionIndex() {
    delete[] kept;
    delete[] always;
    delete[] order;
    delete[] nodes;
    delete[] scratch;
}

u64 CollisionIndex::bytesFor(u32 triangleCount) {
    // kept, always, order and scratch at most one entry per triangle each.
    return sizeof(CollisionIndex) + 4 * static_cast<u64>(triangleCount) * sizeof(u16) +
           static_cast<u64>(nodesFor(triangleCount)) * sizeof(Node) + 6 * HEAP_OVERHEAD;
}

void CollisionIndex::build(const u8* vertices, const u16* indices, u16 triangleCount) {
    triangles = triangleCount;
    if (triangles == 0)
        return;
    kept = new u16[triangles];
    scratch = new u16[triangles];

    // Repeats: sorted by their corner bits (ties by number), a triangle
    // equal to the one before it is a later copy of the group's first.
    for (u32 t = 0; t < triangles; ++t)
        scratch[t] = static_cast<u16>(t);
    std::sort(scratch, scratch + triangles, [&](u16 a, u16 b) {
        const int order = compareBits(cornersOf(vertices, indices, a), cornersOf(vertices, indices, b));
        return order != 0 ? order < 0 : a < b;
    });
    for (u32 t = 0; t < triangles; ++t)
        kept[t] = 1;
    for (u32 i = 1; i < triangles; ++i)
        if (compareBits(cornersOf(vertices, indices, scratch[i - 1]),
                        cornersOf(vertices, indices, scratch[i])) == 0)
            kept[scratch[i]] = 0;
    keptCount = 0;
    for (u32 t = 0; t < triangles; ++t)
        if (kept[t])
            kept[keptCount++] = static_cast<u16>(t);

    // Slivers and triangles off the finite numbers are tested by every
    // sweep; scratch (free until the first sweep) says which are.
    u32 slivers = 0;
    for (u32 i = 0; i < keptCount; ++i) {
        const Corners c = cornersOf(vertices, indices, kept[i]);
        scratch[i] = !finiteCorners(c) || isSliver(c);
        slivers += scratch[i];
    }
    always = new u16[slivers > 0 ? slivers : 1];
    order = new u16[keptCount - slivers > 0 ? keptCount - slivers : 1];
    for (u32 i = 0; i < keptCount; ++i) {
        if (scratch[i]) {
            always[alwaysCount++] = kept[i];
            continue;
        }
        const Corners c = cornersOf(vertices, indices, kept[i]);
        order[orderCount++] = kept[i];
        // The box of what a sweep may leave out, which sets its margin.
        for (int k = 0; k < 9; ++k) {
            const int a = k % 3;
            if (!meshBoxKnown || c.p[k] < meshLo[a])
                meshLo[a] = c.p[k];
            if (!meshBoxKnown || c.p[k] > meshHi[a])
                meshHi[a] = c.p[k];
            meshBoxKnown = meshBoxKnown || a == 2;
        }
    }

    nodeCount = nodesFor(orderCount);
    if (nodeCount > 0) {
        nodes = new Node[nodeCount];
        u32 next = 1;
        buildNode(vertices, indices, 0, 0, orderCount, next);
    }
}

void CollisionIndex::buildNode(const u8* vertices, const u16* indices, u32 node, u32 first, u32 count,
                               u32& nextNode) {
    Node& n = nodes[node];
    float centreLo[3] = {0.0f, 0.0f, 0.0f};
    float centreHi[3] = {0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < count; ++i) {
        const Corners c = cornersOf(vertices, indices, order[first + i]);
        for (int a = 0; a < 3; ++a) {
            const float lo = std::min(c.p[a], std::min(c.p[3 + a], c.p[6 + a]));
            const float hi = std::max(c.p[a], std::max(c.p[3 + a], c.p[6 + a]));
            const float centre = 0.5f * lo + 0.5f * hi;
            if (i == 0 || lo < n.lo[a])
                n.lo[a] = lo;
            if (i == 0 || hi > n.hi[a])
                n.hi[a] = hi;
            if (i == 0 || centre < centreLo[a])
                centreLo[a] = centre;
            if (i == 0 || centre > centreHi[a])
                centreHi[a] = centre;
        }
    }
    n.unused = 0;
    if (count <= LEAF_TRIANGLES) {
        n.first = first;
        n.count = count;
        n.right = 0;
        return;
    }
    // Halves by count, along the axis where the triangles' centres spread
    // most: the depth stays that of a balanced tree whatever the geometry.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (centreHi[a] - centreLo[a] > centreHi[axis] - centreLo[axis])
            axis = a;
    const u32 half = count / 2;
    auto centreOf = [&](u16 t) {
        const Corners c = cornersOf(vertices, indices, t);
        return 0.5f * std::min(c.p[axis], std::min(c.p[3 + axis], c.p[6 + axis])) +
               0.5f * std::max(c.p[axis], std::max(c.p[3 + axis], c.p[6 + axis]));
    };
    std::nth_element(order + first, order + first + half, order + first + count, [&](u16 a, u16 b) {
        const float ca = centreOf(a);
        const float cb = centreOf(b);
        return ca != cb ? ca < cb : a < b;
    });
    n.first = first;
    n.count = 0;
    const u32 left = nextNode++;
    buildNode(vertices, indices, left, first, half, nextNode);
    const u32 right = nextNode++;
    nodes[node].right = right;
    buildNode(vertices, indices, right, first + half, count - half, nextNode);
}

namespace {

// Each triangle in turn, as checkTriangles sweeps a whole mesh.
bool sweepTriangles(CollisionPacket& packet, const u8* vertices, const u16* indices, const u16* list,
                    u32 count) {
    bool improved = false;
    for (u32 i = 0; i < count; ++i)
        if (checkTriangles(&packet, vertices, indices + 3 * static_cast<size_t>(list[i]), 1))
            improved = true;
    return improved;
}

// The mesh-space box holding every point the sweep can touch, or false when
// the bound does not cover this sweep.
bool reachInMesh(const CollisionPacket& packet, const Matrix& world, const float meshLo[3],
                 const float meshHi[3], float boxLo[3], float boxHi[3]) {
    if (world.m[0][3] != 0.0f || world.m[1][3] != 0.0f || world.m[2][3] != 0.0f || world.m[3][3] != 1.0f)
        return false;
    double l[3][3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            l[i][j] = world.m[i][j];
        t[i] = world.m[3][i];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double g = l[i][0] * l[j][0] + l[i][1] * l[j][1] + l[i][2] * l[j][2];
            if (!(std::fabs(g - (i == j ? 1.0 : 0.0)) <= ROTATION_TOLERANCE))
                return false;
        }
    const double r[3] = {packet.radius.x, packet.radius.y, packet.radius.z};
    const double rmin = std::min(r[0], std::min(r[1], r[2]));
    const double rmax = std::max(r[0], std::max(r[1], r[2]));
    if (!(rmin > 0.0) || !(rmax <= LARGEST_RADIUS_RATIO * rmin))
        return false;
    const double base[3] = {packet.basePoint.x, packet.basePoint.y, packet.basePoint.z};
    const double v[3] = {packet.velocity.x, packet.velocity.y, packet.velocity.z};
    const double speed = length3(v[0], v[1], v[2]);
    if (!(speed < LONGEST_BOUNDED_SWEEP))
        return false;

    // Wide of every rounding of the narrow phase: its contacts lie within
    // the unit sphere's reach of the path, give or take what the single
    // precision of corners and solves at these sizes can move them.
    double meshSize = 0.0;
    double meshFar = 0.0;
    for (int a = 0; a < 3; ++a) {
        meshSize +=
            (static_cast<double>(meshHi[a]) - meshLo[a]) * (static_cast<double>(meshHi[a]) - meshLo[a]);
        meshFar =
            std::max(meshFar, static_cast<double>(std::max(std::fabs(meshLo[a]), std::fabs(meshHi[a]))));
    }
    const double reach = speed + std::sqrt(meshSize) * (1.0 + ROTATION_TOLERANCE) / rmin + 1.0;
    double far =
        (std::max(std::fabs(t[0]), std::max(std::fabs(t[1]), std::fabs(t[2]))) + 3.0 * meshFar) / rmin;
    for (int a = 0; a < 3; ++a)
        far = std::max(far, std::max(std::fabs(base[a]), std::fabs(base[a] + v[a])));
    const double margin = 1.5 + 0.01 * reach + 1e-6 * reach * reach + 1e-4 * far;

    // The path's box in world units, then carried back through the
    // rotation's inverse: its transpose, widened for how far the two can
    // differ within the tolerance.
    double centre[3];
    double halfSize[3];
    double span = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double lo = std::min(base[a], base[a] + v[a]) - margin;
        const double hi = std::max(base[a], base[a] + v[a]) + margin;
        centre[a] = 0.5 * (lo + hi) * r[a] - t[a];
        halfSize[a] = 0.5 * (hi - lo) * r[a];
        span += std::fabs(centre[a]) + halfSize[a];
    }
    for (int j = 0; j < 3; ++j) {
        double c = 0.0;
        double h = 0.0;
        for (int i = 0; i < 3; ++i) {
            // Row i of the placement is where mesh axis i goes; mesh
            // coordinate i of a world point is its dot product with it.
            c += centre[i] * l[j][i];
            h += halfSize[i] * std::fabs(l[j][i]);
        }
        h += 10.0 * ROTATION_TOLERANCE * span;
        const float lo = static_cast<float>(c - h);
        const float hi = static_cast<float>(c + h);
        if (!std::isfinite(lo) || !std::isfinite(hi))
            return false;
        boxLo[j] = std::nextafter(lo, -INFINITY);
        boxHi[j] = std::nextafter(hi, INFINITY);
    }
    return true;
}

} // namespace

bool CollisionIndex::sweep(CollisionPacket& packet, const Matrix& world, const u8* vertices,
                           const u16* indices) const {
    packet.transform = world;
    packet.pointsInWorldSpace = 0;
    bool improved = false;
    float lo[3];
    float hi[3];
    if (!meshBoxKnown || !reachInMesh(packet, world, meshLo, meshHi, lo, hi)) {
        improved = sweepTriangles(packet, vertices, indices, kept, keptCount);
    } else {
        u32 found = 0;
        u32 stack[STACK_DEPTH];
        int depth = 0;
        if (nodeCount > 0)
            stack[depth++] = 0;
        while (depth > 0) {
            const Node& n = nodes[stack[--depth]];
            if (n.hi[0] < lo[0] || n.lo[0] > hi[0] || n.hi[1] < lo[1] || n.lo[1] > hi[1] || n.hi[2] < lo[2] ||
                n.lo[2] > hi[2])
                continue;
            if (n.count > 0) {
                for (u32 i = 0; i < n.count; ++i)
                    scratch[found++] = order[n.first + i];
                continue;
            }
            const u32 self = static_cast<u32>(&n - nodes);
            stack[depth++] = n.right;
            stack[depth++] = self + 1;
        }
        // In triangle order, merged with the ones always tested, so that of
        // equal contacts the earlier triangle's stays.
        std::sort(scratch, scratch + found);
        u32 a = 0;
        u32 b = 0;
        while (a < found || b < alwaysCount) {
            const bool fromFound = b >= alwaysCount || (a < found && scratch[a] < always[b]);
            const u16 triangle = fromFound ? scratch[a++] : always[b++];
            if (sweepTriangles(packet, vertices, indices, &triangle, 1))
                improved = true;
        }
    }
    packet.transform = Matrix();
    packet.pointsInWorldSpace = 1;
    return improved;
}
