/*
 * Checks the root finder and the sweep of a moving sphere against indexed triangles, using contact
 * distances worked out by hand. A sweep case builds a packet from radii, start and velocity in
 * ellipsoid space, wraps its triangles in a small vertex and index buffer, and runs the check. The
 * packet carries the state: it goes in with the motion and comes out with the nearest hit so far,
 * so a second sweep on the same packet competes with the first. Later tests cover index order,
 * scaling by the radii and the object matrix.
 */
#include "models/Collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CollisionSupport.h"
#include "graphics/VertexFormats.h"

namespace {

using testsupport::ellipsoidPacket;

// Corner order carries meaning: it fixes the normal, (b - a) x (c - a), and so which side can be
// hit.
struct Triangle {
    Vector3 a, b, c;
};

// Normal (0, 0, -1): its front faces a sphere coming from -z.
const Triangle FRONT = {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}};
// The same triangle wound the other way: normal (0, 0, +1).
const Triangle BACK = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
// Zero area: three corners on the x axis.
const Triangle FLAT = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
// Two corners in one place: one of its edges has zero length.
const Triangle PINCHED = {{0, 0, 0}, {0, 0, 0}, {4, 0, 0}};

// Gives every triangle three vertices of its own, even where corners coincide, so the indices
// simply count up. They are u16, so a mesh can hold 21,845 triangles at most before the cast in
// add wraps.
struct MeshData {
    std::vector<NormalVertex> vertices;
    std::vector<u16> indices;

    void add(const Triangle& t) {
        for (const Vector3& p : {t.a, t.b, t.c}) {
            indices.push_back(static_cast<u16>(vertices.size()));
            // Normals and texture coordinates are junk on purpose: only the
            // position may be read.
            vertices.push_back(NormalVertex{p.x, p.y, p.z, 9.0f, -9.0f, 9.0f, 1e30f, -1e30f});
        }
    }
    u16 triangleCount() const { return static_cast<u16>(indices.size() / 3); }
};

// The result tells whether this call recorded a hit nearer than the packet's, not whether the
// packet holds one: a farther mesh returns false while foundCollision stays 1.
bool sweep(CollisionPacket* packet, const MeshData& mesh) {
    return checkTriangles(packet, mesh.vertices.data(), mesh.indices.data(), mesh.triangleCount());
}

// Keeps the order of the list, which the tie cases rely on: of two equally distant triangles the
// earlier one wins.
MeshData meshOf(std::initializer_list<Triangle> triangles) {
    MeshData m;
    for (const Triangle& t : triangles)
        m.add(t);
    return m;
}

// Compares each component by itself, so the tolerance bounds the error on an axis, not the length
// of the difference.
void expectVectorNear(const Vector3& expected, const Vector3& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(LowestRoot, TakesTheSmallestRootStrictlyInsideTheRange) {
    struct Case {
        const char* name;
        float a, b, c, maxR;
        bool found;
        float root;
    };
    // With 1, -3, 2 the roots are 1 and 2, and both ends of the range are exclusive: a bound of 1
    // rejects root 1, and a double root at 0 is rejected too. With a = -1 the quadratic formula's
    // minus branch gives 2 and its plus branch 1, so the roots must be ordered before choosing. A
    // zero a counts as no root, even though 2x - 1 = 0 has one at 0.5.
    const Case cases[] = {
        {"two roots inside", 1, -3, 2, 5, true, 1},
        {"smaller root at the bound", 1, -3, 2, 1, false, 0},
        {"only the smaller inside", 1, -3, 2, 1.5f, true, 1},
        {"negative root skipped", 1, 1, -2, 5, true, 1},
        {"larger root when the smaller is negative and the bound tight", 1, 1, -2, 1.0001f, true, 1},
        {"double root at zero", 1, 0, 0, 5, false, 0},
        {"negative a gives swapped roots", -1, 3, -2, 5, true, 1},
        {"no real root", 1, 0, 1, 5, false, 0},
        {"linear equation", 0, 2, -1, 5, false, 0},
        {"all zero", 0, 0, 0, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -7, so a write to the output when no root is found shows up below.
        float root = -7.0f;
        EXPECT_EQ(c.found, lowestRoot(c.a, c.b, c.c, c.maxR, &root));
        // Exact comparison works because the discriminants of the found cases are 1 and 9, whose
        // square roots are whole numbers.
        EXPECT_EQ(c.found ? c.root : -7.0f, root);
    }
}

// Unit radii: ellipsoid space is world space, so the geometry can be read
// straight off the numbers.
TEST(CheckTriangles, SingleTriangleSweeps) {
    struct Case {
        const char* name;
        Triangle triangle;
        Vector3 base, velocity;
        bool hit;
        // Length travelled along the velocity, not a fraction of it: from z = -3 a unit sphere
        // meets the plane z = 0 after 2.0, though a velocity of 4 makes that half the move.
        // Distance and contact are read only for hits.
        double distance;
        Vector3 contact;
    };
    // The centre passes the corner at the origin with a sideways offset of 0.6 in x and y, 0.72
    // squared. They touch when dz squared is 1 - 0.72 = 0.28, after about 2.471.
    const double cornerDistance = 3.0 - std::sqrt(1.0 - 0.72);
    // The centre passes the edge x = 0 half a unit to the side, so they touch when dz is sqrt(1 -
    // 0.25), after about 2.134.
    const double edgeDistance = 3.0 - std::sqrt(0.75);
    // Sliding along the plane 0.5 in front of it, at y = 1, into the edge
    // x + y = 4: touched once 0.25 + (3 - x)^2 / 2 = 1.
    const double slideX = 3.0 - std::sqrt(1.5);
    // A contact exactly at the start or end of the move is no hit: from x = -3 a move of 2 just
    // reaches the corner and misses, while 2.5 hits at 2.0. Starting in overlap with the face
    // gives distance 0 and the sphere's own surface point, z = -0.5 + 1 = 0.5, which lies beyond
    // the plane. Triangles without area have no facing, so their corners and edges stop the sphere
    // from either side.
    const Case cases[] = {
        {"face hit", FRONT, {1, 1, -3}, {0, 0, 4}, true, 2.0, {1, 1, 0}},
        {"face beyond this move", FRONT, {1, 1, -3}, {0, 0, 1}, false, 0, {}},
        {"plane already behind the sphere", FRONT, {1, 1, 3}, {0, 0, 4}, false, 0, {}},
        {"back face", BACK, {1, 1, -3}, {0, 0, 4}, false, 0, {}},
        {"corner", FRONT, {-0.6f, -0.6f, -3}, {0, 0, 6}, true, cornerDistance, {0, 0, 0}},
        {"corner of a back face", BACK, {-0.6f, -0.6f, -3}, {0, 0, 6}, false, 0, {}},
        {"edge", FRONT, {-0.5f, 2, -3}, {0, 0, 6}, true, edgeDistance, {0, 2, 0}},
        {"edge of a back face", BACK, {-0.5f, 2, -3}, {0, 0, 6}, false, 0, {}},
        {"corner reached before the end", FRONT, {-3, 0, 0}, {2.5f, 0, 0}, true, 2.0, {0, 0, 0}},
        {"corner reached exactly at the end", FRONT, {-3, 0, 0}, {2, 0, 0}, false, 0, {}},
        {"corner touched at the start", FRONT, {-1, 0, 0}, {2, 0, 0}, false, 0, {}},
        // Across the plane (normal . direction = 0) is tested; the face is
        // skipped, so only the far edge stops the sphere.
        {"embedded, sliding into an edge",
         FRONT,
         {1, 1, -0.5f},
         {1, 0, 0},
         true,
         slideX - 1.0,
         {static_cast<float>((slideX + 3) / 2), static_cast<float>((5 - slideX) / 2), 0}},
        {"parallel exactly one away", FRONT, {1, 1, -1}, {4, 0, 0}, false, 0, {}},
        {"parallel beyond reach", FRONT, {1, 1, -1.5f}, {4, 0, 0}, false, 0, {}},
        {"starts overlapping the face", FRONT, {1, 1, -0.5f}, {0, 0, 4}, true, 0.0, {1, 1, 0.5f}},
        {"zero velocity", FRONT, {1, 1, -0.5f}, {0, 0, 0}, false, 0, {}},
        {"zero area: corner", FLAT, {-3, 0, 0}, {2.5f, 0, 0}, true, 2.0, {0, 0, 0}},
        {"zero area: edge", FLAT, {1, -3, 0}, {0, 2.5f, 0}, true, 2.0, {1, 0, 0}},
        {"zero area: edge seen from behind its line", FLAT, {1, 3, 0}, {0, -2.5f, 0}, true, 2.0, {1, 0, 0}},
        {"zero-length edge", PINCHED, {-3, 0, 0}, {2.5f, 0, 0}, true, 2.0, {0, 0, 0}},
        {"zero-length edge passed beside", PINCHED, {-2, 0, -1.5f}, {0, 0, 3}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionPacket packet = ellipsoidPacket({1, 1, 1}, c.base, c.velocity);
        MeshData mesh = meshOf({c.triangle});
        EXPECT_EQ(c.hit, sweep(&packet, mesh));
        EXPECT_EQ(c.hit ? 1 : 0, packet.foundCollision);
        if (c.hit) {
            EXPECT_NEAR(c.distance, packet.nearestDistance, 1e-5);
            expectVectorNear(c.contact, packet.intersectionPoint, 1e-5f);
            // Exact equality holds because unit radii leave the corners unscaled.
            EXPECT_EQ(c.triangle.a, packet.triangle[0]);
            EXPECT_EQ(c.triangle.b, packet.triangle[1]);
            EXPECT_EQ(c.triangle.c, packet.triangle[2]);
        } else {
            // A miss must leave the -1 that marks a packet without a hit.
            EXPECT_EQ(-1.0, packet.nearestDistance);
        }
    }
}

TEST(CheckTriangles, ZeroCountLeavesThePacketAlone) {
    CollisionPacket packet = ellipsoidPacket({1, 1, 1}, {1, 1, -3}, {0, 0, 4});
    packet.foundCollision = 1;
    // The mesh below would be hit at distance 2. A stored 123 is farther than that, so a call that
    // ignored the zero count would overwrite the packet and be noticed.
    packet.nearestDistance = 123.0;
    packet.intersectionPoint = Vector3(5, 6, 7);
    CollisionPacket before = packet;
    MeshData mesh = meshOf({FRONT});
    // False although foundCollision is already 1: a hit left from an earlier call is not reported
    // again.
    EXPECT_FALSE(checkTriangles(&packet, mesh.vertices.data(), mesh.indices.data(), 0));
    EXPECT_EQ(0, std::memcmp(&before, &packet, sizeof packet));
}

TEST(CheckTriangles, KeepsTheNearestHitAcrossCalls) {
    const Triangle nearer = FRONT;
    // One unit behind FRONT, so hit at 3.0 instead of 2.0; the velocity of 8 is long enough to
    // reach both.
    const Triangle farther = {{0, 0, 1}, {0, 4, 1}, {4, 0, 1}};
    // Same plane as FRONT and hit at the same spot and time.
    const Triangle twin = {{-4, -4, 0}, {-4, 8, 0}, {8, -4, 0}};
    const Vector3 base(1, 1, -3), velocity(0, 0, 8);

    {
        SCOPED_TRACE("farther first, then nearer");
        CollisionPacket packet = ellipsoidPacket({1, 1, 1}, base, velocity);
        EXPECT_TRUE(sweep(&packet, meshOf({farther})));
        EXPECT_NEAR(3.0, packet.nearestDistance, 1e-6);
        EXPECT_TRUE(sweep(&packet, meshOf({nearer})));
        EXPECT_NEAR(2.0, packet.nearestDistance, 1e-6);
        EXPECT_EQ(nearer.a, packet.triangle[0]);
        expectVectorNear({1, 1, 0}, packet.intersectionPoint, 1e-6f);
    }
    {
        SCOPED_TRACE("nearer first: a farther hit changes nothing");
        CollisionPacket packet = ellipsoidPacket({1, 1, 1}, base, velocity);
        EXPECT_TRUE(sweep(&packet, meshOf({nearer})));
        CollisionPacket before = packet;
        EXPECT_FALSE(sweep(&packet, meshOf({farther})));
        // Comparing the bytes catches a change to any field, including the stored triangle and
        // contact point.
        EXPECT_EQ(0, std::memcmp(&before, &packet, sizeof packet));
    }
    // Both orders are needed: with one alone, a rule that favoured a particular triangle, not the
    // earlier one, could pass.
    for (bool twinFirst : {false, true}) {
        SCOPED_TRACE(twinFirst ? "tie, twin first" : "tie, front first");
        const Triangle& first = twinFirst ? twin : nearer;
        const Triangle& second = twinFirst ? nearer : twin;
        CollisionPacket packet = ellipsoidPacket({1, 1, 1}, base, velocity);
        // Within one call as well as across two calls.
        EXPECT_TRUE(sweep(&packet, meshOf({first, second})));
        EXPECT_EQ(first.a, packet.triangle[0]);
        EXPECT_EQ(first.b, packet.triangle[1]);
        // An equal distance does not replace the stored hit, so only a strictly nearer triangle
        // returns true.
        EXPECT_FALSE(sweep(&packet, meshOf({second})));
        EXPECT_EQ(first.a, packet.triangle[0]);
        EXPECT_EQ(2.0, packet.nearestDistance);
    }
    {
        SCOPED_TRACE("one call, nearest anywhere in the list");
        CollisionPacket packet = ellipsoidPacket({1, 1, 1}, base, velocity);
        // BACK is skipped for its winding, farther is recorded at 3.0, nearer replaces it at 2.0,
        // and the last farther changes nothing.
        EXPECT_TRUE(sweep(&packet, meshOf({BACK, farther, nearer, farther})));
        EXPECT_NEAR(2.0, packet.nearestDistance, 1e-6);
        EXPECT_EQ(nearer.b, packet.triangle[1]);
    }
}

TEST(CheckTriangles, IndicesPickTheCornersAndOrderTheirWinding) {
    // Corners listed out of order; the indices wind them toward -z.
    std::vector<NormalVertex> vertices = {{4, 0, 0, 0, 0, 0, 0, 0},
                                          {0, 0, 0, 0, 0, 0, 0, 0},
                                          {0, 4, 0, 0, 0, 0, 0, 0},
                                          {77, 77, 77, 0, 0, 0, 0, 0}};
    // Picks (0,0,0), (0,4,0), (4,0,0), the winding of FRONT; the other array gives that of BACK.
    // No index refers to the vertex at 77.
    const u16 front[] = {1, 2, 0};
    const u16 back[] = {1, 0, 2};
    CollisionPacket packet = ellipsoidPacket({1, 1, 1}, {1, 1, -3}, {0, 0, 4});
    // The back winding goes first because its miss leaves the packet usable for the second call.
    EXPECT_FALSE(checkTriangles(&packet, vertices.data(), back, 1));
    EXPECT_TRUE(checkTriangles(&packet, vertices.data(), front, 1));
    EXPECT_EQ(Vector3(0, 0, 0), packet.triangle[0]);
    EXPECT_EQ(Vector3(0, 4, 0), packet.triangle[1]);
    EXPECT_EQ(Vector3(4, 0, 0), packet.triangle[2]);
}

// A wall at z = 500 in world units and the player's ellipsoid: the hit comes
// when the centre is one z-radius short of the wall.
TEST(CheckTriangles, RadiiScaleTheWorldIntoEllipsoidSpace) {
    const Vector3 radius(77, 110, 77);
    // The path along x = y = 0 meets the wall on its long edge, where x + y = 0. Face and edge
    // agree there on distance and contact.
    const Triangle wall = {{-1000, -1000, 500}, {-1000, 1000, 500}, {1000, -1000, 500}};
    Vector3 worldVelocity(0, 0, 600);
    Vector3 velocity(worldVelocity.x / radius.x, worldVelocity.y / radius.y, worldVelocity.z / radius.z);
    CollisionPacket packet = ellipsoidPacket(radius, {0, 0, 0}, velocity);
    ASSERT_TRUE(sweep(&packet, meshOf({wall})));
    // The centre travels 500 - 77 = 423 world units, and the packet measures in z-radii: about
    // 5.49 of the 7.79 the move allows.
    EXPECT_NEAR(423.0 / 77.0, packet.nearestDistance, 1e-4);
    expectVectorNear({0, 0, 500.0f / 77.0f}, packet.intersectionPoint, 1e-5f);
    expectVectorNear({-1000.0f / 77.0f, -1000.0f / 110.0f, 500.0f / 77.0f}, packet.triangle[0], 1e-4f);
    expectVectorNear({-1000.0f / 77.0f, 1000.0f / 110.0f, 500.0f / 77.0f}, packet.triangle[1], 1e-4f);
}

// Corners are scaled by the reciprocal of each radius, not divided by it: the
// two round differently for these coordinates, and equal-distance contacts
// between neighbouring meshes depend on every mesh rounding alike.
TEST(CheckTriangles, CornersAreScaledByTheReciprocalRadius) {
    const Vector3 radius(77, 110, 77);
    const Triangle wall = {{-141, -5, 205}, {-141, 10, 205}, {282, -5, 205}};
    // Guards the test itself: if the two ways of scaling rounded alike for these numbers, the
    // exact comparisons below could not tell them apart.
    ASSERT_NE(-141.0f / 77.0f, -141.0f * (1.0f / 77.0f));
    ASSERT_NE(-5.0f / 110.0f, -5.0f * (1.0f / 110.0f));
    CollisionPacket packet = ellipsoidPacket(radius, {0, 0, 0}, {0, 0, 4});
    ASSERT_TRUE(sweep(&packet, meshOf({wall})));
    EXPECT_EQ(Vector3(-141.0f * (1.0f / 77.0f), -5.0f * (1.0f / 110.0f), 205.0f * (1.0f / 77.0f)),
              packet.triangle[0]);
    EXPECT_EQ(Vector3(282.0f * (1.0f / 77.0f), -5.0f * (1.0f / 110.0f), 205.0f * (1.0f / 77.0f)),
              packet.triangle[2]);
}

// An object's triangles come in its own space with its matrix; the packet
// stores what it tested, after the matrix and in ellipsoid space.
TEST(CheckTriangles, ObjectMatrixAppliesBeforeTheRadii) {
    const Vector3 radius(77, 110, 77);
    Matrix scale, rotate, translate;
    scale.makeScaling(Vector3(2, 3, 2));
    rotate.makeRotationY(0.7f);
    translate.makeTranslation(Vector3(300, 40, 900));
    const Matrix world = scale * rotate * translate;

    const Triangle local = {{-100, -50, -20}, {-100, 80, -20}, {120, -50, -20}};
    // Places the corners by hand, so the same geometry can be swept once in world space and once
    // through the packet's matrix.
    Triangle placed = {world.transformPoint(local.a), world.transformPoint(local.b),
                       world.transformPoint(local.c)};

    // Start and velocity are already divided by the radii: world (300, 60, 0), moving 1,500 along
    // z toward the object placed near z = 900.
    Vector3 start(300 / 77.0f, 60 / 110.0f, 0);
    Vector3 velocity(0, 0, 1500 / 77.0f);

    CollisionPacket inWorld = ellipsoidPacket(radius, start, velocity);
    ASSERT_TRUE(sweep(&inWorld, meshOf({placed})));

    CollisionPacket withMatrix = ellipsoidPacket(radius, start, velocity);
    withMatrix.transform = world;
    // The matrix goes together with this flag: 0 says the corners are in object space, while a new
    // packet has 1 and the identity.
    withMatrix.pointsInWorldSpace = 0;
    ASSERT_TRUE(sweep(&withMatrix, meshOf({local})));

    // Exact, not near: the matrix path must round just as transformPoint followed by the
    // reciprocal radii does, or equal contacts would stop being equal between the two paths.
    EXPECT_EQ(inWorld.nearestDistance, withMatrix.nearestDistance);
    EXPECT_EQ(inWorld.intersectionPoint, withMatrix.intersectionPoint);
    for (int i = 0; i < 3; ++i) {
        const Vector3& w = i == 0 ? placed.a : i == 1 ? placed.b : placed.c;
        EXPECT_EQ(Vector3(w.x * (1.0f / 77.0f), w.y * (1.0f / 110.0f), w.z * (1.0f / 77.0f)),
                  withMatrix.triangle[i]);
    }
    // Ignoring the matrix would test the untransformed triangle, which this
    // path misses or meets elsewhere.
    CollisionPacket ignored = ellipsoidPacket(radius, start, velocity);
    // The result is dropped because a miss and a hit elsewhere are both acceptable; only a hit at
    // the same distance fails.
    sweep(&ignored, meshOf({local}));
    EXPECT_FALSE(ignored.foundCollision && ignored.nearestDistance == inWorld.nearestDistance);
}

// These defaults are what a sweep without an object matrix builds on: corners taken as world
// positions, and -1 as the distance while nothing has been hit.
TEST(CollisionPacket, StartsAtRestWithIdentityAndWorldSpace) {
    CollisionPacket packet;
    EXPECT_EQ(Matrix(), packet.transform);
    EXPECT_EQ(1, packet.pointsInWorldSpace);
    EXPECT_EQ(0, packet.foundCollision);
    EXPECT_EQ(-1.0, packet.nearestDistance);
}

} // namespace
