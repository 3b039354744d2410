// A sweep through a mesh's collision index tests only the triangles near its
// path and ends bit for bit as the sweep of every triangle would.
#include "models/CollisionIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "CollisionSupport.h"
#include "core/MathUtils.h"
#include "graphics/VertexFormats.h"
#include "models/Collision.h"

namespace {

using testsupport::ellipsoidPacket;
using testsupport::PLAYER_RADIUS;

// Sweeps a moving ellipsoid through triangle meshes twice, once through a CollisionIndex and once
// over the whole mesh, and demands the same end from both. Meshes are written by hand, laid out as
// a grid or drawn at random. The index is built from a mesh's arrays and gets the same arrays
// again at each sweep, so a mesh must stay unchanged in between. The work done is read from the
// running counter trianglesTested(), as the difference before and after a sweep.
struct MeshData {
    std::vector<NormalVertex> vertices;
    std::vector<u16> indices;

    // Indices have 16 bits, so a mesh must stay within 65,536 vertices; beyond that the cast would
    // wrap round to earlier ones.
    u16 vertex(const Vector3& p) {
        vertices.push_back(NormalVertex{p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
        return static_cast<u16>(vertices.size() - 1);
    }
    // Gives each triangle three vertices of its own, even where corners coincide, so equal
    // triangles share positions but not indices. The corner order is kept, and with it the side
    // the triangle faces.
    void triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
        const u16 i = vertex(a);
        const u16 j = vertex(b);
        const u16 k = vertex(c);
        indices.insert(indices.end(), {i, j, k});
    }
    u16 count() const { return static_cast<u16>(indices.size() / 3); }
    // The pointer holds only until the next vertex is added, as the vector may then move.
    const u8* bytes() const { return reinterpret_cast<const u8*>(vertices.data()); }
};

// Furniture as it is placed: turned by a heading in eighths, then moved.
Matrix placement(int heading, const Vector3& at) {
    Matrix rotation;
    // Heading 3 is 135 degrees; negative headings turn the other way.
    rotation.makeRotationY(static_cast<float>(heading) * PI / 4.0f);
    Matrix translation;
    translation.makeTranslation(at);
    return rotation * translation;
}

// The whole mesh, as an object without an index sweeps it.
bool sweepAll(CollisionPacket& packet, const Matrix& world, const MeshData& mesh) {
    // The mesh's corners are in its own space, so the packet gets the matrix to the world and the
    // flag that says the points are not there yet.
    packet.transform = world;
    packet.pointsInWorldSpace = 0;
    const bool improved = checkTriangles(&packet, mesh.bytes(), mesh.indices.data(), mesh.count());
    // Puts the packet back to identity and world space, the state expectAtRest asks of an indexed
    // sweep too; a slide sends a packet through several sweeps.
    packet.transform = Matrix();
    packet.pointsInWorldSpace = 1;
    return improved;
}

void expectSameEnd(const CollisionPacket& indexed, const CollisionPacket& full) {
    EXPECT_TRUE(testsupport::sameSweepEnd(indexed, full));
}

void expectAtRest(const CollisionPacket& packet) {
    EXPECT_EQ(packet.pointsInWorldSpace, 1);
    EXPECT_TRUE(packet.transform == Matrix());
}

// A floor of cells x cells quads, each two triangles, centred on the origin.
MeshData floorGrid(int cells, float size) {
    MeshData m;
    // Centres the grid: 100 cells of 10 units start at -500.
    const float start = -0.5f * cells * size;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            const float x0 = start + x * size, z0 = start + z * size;
            // Both halves of a cell have their corners in the order that makes (b - a) x (c - a)
            // point up, so the whole floor faces the falling player.
            m.triangle({x0, 0, z0}, {x0, 0, z0 + size}, {x0 + size, 0, z0 + size});
            m.triangle({x0, 0, z0}, {x0 + size, 0, z0 + size}, {x0 + size, 0, z0});
        }
    return m;
}

TEST(CollisionIndex, SweepTestsOnlyTheTrianglesNearItsPath) {
    // 20,000 triangles 10 units wide; the player steps down onto the middle.
    const MeshData mesh = floorGrid(100, 10.0f);
    CollisionIndex index;
    index.build(mesh.bytes(), mesh.indices.data(), mesh.count());
    // 100 x 100 cells of two triangles. Their 60,000 vertices still fit 16-bit indices.
    ASSERT_EQ(index.triangleCount(), 20000u);
    EXPECT_EQ(index.repeatsDropped(), 0u);
    EXPECT_EQ(index.alwaysTestedCount(), 0u);

    struct Case {
        const char* name;
        int heading;
        Vector3 at;
        Vector3 centre; // world
        Vector3 move;   // world
        bool hit;
    };
    // The second centre lies 110 above its floor, since the floor was lifted to 40. The third move
    // has no downward part and so must miss.
    const Case cases[] = {
        {"straight down onto the floor", 0, {0, 0, 0}, {3, 115, 4}, {0, -20, 0}, true},
        {"turned and moved", 3, {5000, 40, -2000}, {5003, 150, -1996}, {10, -20, 5}, true},
        {"walking along above it", 1, {0, 0, 0}, {0, 130, 0}, {30, 0, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix world = placement(c.heading, c.at);
        // Both sweeps start from copies of one packet, so a difference at the end can only come
        // from the sweep.
        CollisionPacket full = testsupport::sweepPacket(c.centre, c.move);
        CollisionPacket indexed = full;

        const u64 before = trianglesTested();
        sweepAll(full, world, mesh);
        const u64 wholeMesh = trianglesTested() - before;
        index.sweep(indexed, world, mesh.bytes(), mesh.indices.data());
        // The counter holds both sweeps by now, so the first one's share is taken off as well.
        const u64 tested = trianglesTested() - before - wholeMesh;

        EXPECT_EQ(wholeMesh, 20000u);
        // The path's box with its margin (under 1.8 radii on each side) spans
        // under 300 units, under 420 when turned by an odd eighth: with the
        // leaves it meets, at most a fifth of the 100 x 100 cells.
        EXPECT_GT(tested, 0u);
        // A box of 420 units covers 42 x 42 cells, or 3528 triangles, which stays under a fifth of
        // the 20,000.
        EXPECT_LE(tested, 4000u);
        // Makes sure that the case really hits or misses as planned, so that two equal ends mean
        // something.
        EXPECT_EQ(full.foundCollision, c.hit ? 1 : 0);
        expectSameEnd(indexed, full);
        expectAtRest(indexed);
    }
}

TEST(CollisionIndex, RepeatsAreDroppedAndRotationsKept) {
    const Vector3 a(0, 0, 0), b(0, 0, 100), c(100, 0, 0);
    struct Case {
        const char* name;
        int copies;
        bool shareVertices; // the copies index the same three vertices
        bool rotateEvery;   // every other copy starts from its second corner
        u32 kept;
    };
    // 21845 triples are 65,535 vertices, so the highest index is 65,534, just within 16 bits. In
    // the third case 500 copies start at one corner and 500 at the next, which leaves one of each.
    const Case cases[] = {
        {"21845 copies over their own vertices", 21845, false, false, 1},
        {"21845 copies of one vertex triple", 21845, true, false, 1},
        {"copies and rotated copies", 1000, false, true, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MeshData mesh;
        if (k.shareVertices) {
            mesh.vertex(a);
            mesh.vertex(b);
            mesh.vertex(c);
        }
        for (int i = 0; i < k.copies; ++i) {
            // Odd copies run b, c, a: the same face and the same side, but another first corner.
            const bool rotated = k.rotateEvery && (i & 1);
            if (k.shareVertices)
                mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
            else if (rotated)
                mesh.triangle(b, c, a);
            else
                mesh.triangle(a, b, c);
        }
        CollisionIndex index;
        index.build(mesh.bytes(), mesh.indices.data(), mesh.count());
        // triangleCount still includes the repeats, so the kept ones are what remains after the
        // dropped are taken off.
        EXPECT_EQ(index.triangleCount() - index.repeatsDropped(), k.kept);

        const Matrix world = placement(2, {1000, 0, 1000});
        CollisionPacket full = testsupport::sweepPacket({1000 + 20, 115, 1000 - 20}, {5, -20, 5});
        CollisionPacket indexed = full;
        const u64 before = trianglesTested();
        index.sweep(indexed, world, mesh.bytes(), mesh.indices.data());
        // Repeats must cost nothing in the sweep either: the 21845 copies are tested once.
        EXPECT_EQ(trianglesTested() - before, k.kept);
        sweepAll(full, world, mesh);
        EXPECT_EQ(full.foundCollision, 1);
        expectSameEnd(indexed, full);
    }
}

TEST(CollisionIndex, EqualContactsKeepTheEarlierTriangle) {
    // Two coplanar floors that the sphere meets at one distance: the later
    // one lies first by position, so only testing in triangle order keeps
    // the earlier. Far off, enough floor for the tree to split them.
    MeshData mesh;
    mesh.triangle({10, 0, -40}, {10, 0, 60}, {60, 0, -40});   // 0: right of the touch point
    mesh.triangle({-60, 0, -40}, {-60, 0, 60}, {12, 0, -40}); // 1: left of it
    // Forty small triangles in a row 3000 units away, 40 wide and 50 apart, where the sweep cannot
    // reach them.
    for (int i = 0; i < 40; ++i)
        mesh.triangle({-5000.0f + 50 * i, 0, 3000}, {-5000.0f + 50 * i, 0, 3040},
                      {-4960.0f + 50 * i, 0, 3000});
    CollisionIndex index;
    index.build(mesh.bytes(), mesh.indices.data(), mesh.count());

    const Matrix world = placement(0, {0, 0, 0});
    // The point below the centre, (11, 0, -30), lies inside triangle 0.
    CollisionPacket full = testsupport::sweepPacket({11, 115, -30}, {0, -20, 0});
    CollisionPacket indexed = full;
    index.sweep(indexed, world, mesh.bytes(), mesh.indices.data());
    sweepAll(full, world, mesh);
    ASSERT_EQ(full.foundCollision, 1);
    // The packet keeps the triangle it hit in units of the radii, so a first corner at x = 10
    // reads as 10 divided by the radius. That singles out triangle 0, as triangle 1 begins at x =
    // -60.
    EXPECT_FLOAT_EQ(full.triangle[0].x, 10.0f / PLAYER_RADIUS.x);
    expectSameEnd(indexed, full);
}

// Corners from a small set of places, so that meshes share corners, repeat
// triangles and rotate them; sizes from slivers to walls.
struct RandomMesh {
    std::mt19937 random;
    // A fixed seed lets a failing mesh be made again. The engine's numbers are set by the C++
    // standard, but those of the distributions may differ between libraries.
    explicit RandomMesh(unsigned seed) : random(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    // Returns 0 to n - 1, so n must be at least 1; make checks that the mesh has a triangle before
    // it picks one.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    Vector3 point(float spread) {
        return Vector3(uniform(-spread, spread), uniform(-10, 200), uniform(-spread, spread));
    }

    MeshData make(int triangles) {
        MeshData m;
        // Half the meshes are crowded and half are loose, so that sweeps meet both many and few
        // triangles.
        const float spread = pick(2) ? 150.0f : 600.0f;
        for (int i = 0; i < triangles; ++i) {
            // Kinds 0 to 4 are the special shapes, one in ten each; 5 to 9 stay as drawn. Kind 0
            // on an empty mesh also gives an ordinary triangle.
            const int kind = pick(10);
            if (kind == 0 && m.count() > 0) {
                // A repeat, or a rotation, of an earlier triangle.
                const int t = pick(m.count());
                // A turn of 0 is an exact repeat; a turn of 1 takes corners 1, 2, 0.
                const int turn = pick(3);
                Vector3 p[3];
                for (int k = 0; k < 3; ++k) {
                    // The corners are copied out first, because adding vertices may move the array
                    // that v refers to.
                    const NormalVertex& v = m.vertices[m.indices[3 * t + (k + turn) % 3]];
                    p[k] = Vector3(v.x, v.y, v.z);
                }
                m.triangle(p[0], p[1], p[2]);
                continue;
            }
            const Vector3 a = point(spread);
            Vector3 b = a + Vector3(uniform(-80, 80), uniform(-80, 80), uniform(-80, 80));
            Vector3 c = a + Vector3(uniform(-80, 80), uniform(-80, 80), uniform(-80, 80));
            // With a factor from -1 to 2 the third corner lies on the line through a and b, at
            // times outside the stretch between them.
            if (kind == 1)
                c = a + (b - a) * uniform(-1, 2); // no area
            else if (kind == 2)
                c = a + (b - a) * uniform(0, 1) + Vector3(0, 0.01f, 0); // a sliver
            else if (kind == 3)
                b = a + Vector3(uniform(-0.05f, 0.05f), 0, uniform(-0.05f, 0.05f)); // tiny
            else if (kind == 4)
                c = b; // a zero edge
            m.triangle(a, b, c);
        }
        return m;
    }
};

TEST(CollisionIndex, RandomMeshesSweepAsTheWholeMesh) {
    RandomMesh make(20261219);
    const Vector3 radii[] = {PLAYER_RADIUS, Vector3(50, 50, 50), Vector3(20, 90, 30), Vector3(1, 1, 1)};
    int hits = 0;
    int indexedSweeps = 0;
    // 40 meshes with 60 sweeps each give 2400 slides, the total behind the two limits at the end.
    for (int m = 0; m < 40; ++m) {
        // Between 50 and 449 triangles.
        const MeshData mesh = make.make(50 + make.pick(400));
        CollisionIndex index;
        index.build(mesh.bytes(), mesh.indices.data(), mesh.count());
        for (int s = 0; s < 60; ++s) {
            SCOPED_TRACE(testing::Message() << "mesh " << m << " sweep " << s);
            const Vector3 at(make.uniform(-3000, 3000), make.uniform(-50, 50), make.uniform(-3000, 3000));
            // Headings from -8 to 7, so turns in both directions are covered.
            const Matrix world = placement(make.pick(16) - 8, at);
            const Vector3 radius = radii[make.pick(4)];
            const Vector3 centre =
                at + Vector3(make.uniform(-400, 400), make.uniform(0, 300), make.uniform(-400, 400));
            // Mostly steps and falls; now and then one too long for the bound.
            const float reach = make.pick(8) == 0 ? 300.0f : 40.0f;
            const Vector3 move(make.uniform(-reach, reach), make.uniform(-reach, reach),
                               make.uniform(-reach, reach));
            // Divided by the radii the ellipsoid becomes a unit sphere, and this is the space in
            // which the packet is set up.
            const Vector3 base(centre.x / radius.x, centre.y / radius.y, centre.z / radius.z);
            const Vector3 velocity(move.x / radius.x, move.y / radius.y, move.z / radius.z);
            CollisionPacket packet = ellipsoidPacket(radius, base, velocity);

            // Each slide may take several sweeps, and the packet is kept after each one, so a
            // difference shows at the step where it arises and not only in the final place.
            std::vector<CollisionPacket> fullEnds;
            std::vector<CollisionPacket> indexedEnds;
            const u64 before = trianglesTested();
            // The callback holds a reference to the vector, which must outlive the slide.
            auto keep = [](std::vector<CollisionPacket>& ends) {
                return [&ends](const CollisionPacket& p) { ends.push_back(p); };
            };
            const Vector3 fullEnd = testsupport::slideAlong(
                packet, base, velocity, 5, [&](CollisionPacket& p) { sweepAll(p, world, mesh); },
                keep(fullEnds));
            const u64 fullTests = trianglesTested() - before;
            const Vector3 indexedEnd = testsupport::slideAlong(
                packet, base, velocity, 5,
                [&](CollisionPacket& p) { index.sweep(p, world, mesh.bytes(), mesh.indices.data()); },
                keep(indexedEnds));
            // Takes off the whole-mesh share, as both slides have moved the counter.
            const u64 indexedTests = trianglesTested() - before - fullTests;
            EXPECT_LE(indexedTests, fullTests);
            // Adds 1 if the index saved at least one test in this slide.
            indexedSweeps += indexedTests < fullTests;
            // Stops the test here on a mismatch, as the loop below uses one index for both lists.
            ASSERT_EQ(fullEnds.size(), indexedEnds.size());
            for (size_t i = 0; i < fullEnds.size(); ++i)
                expectSameEnd(indexedEnds[i], fullEnds[i]);
            // Compares bytes and not values, so even 0 and -0 would count as different.
            EXPECT_EQ(0, std::memcmp(&fullEnd, &indexedEnd, sizeof(Vector3)));
            // Counts a slide by its first sweep only, so later contacts along the same slide do
            // not raise the number.
            hits += fullEnds[0].foundCollision;
        }
    }
    // The cases must reach both contacts and the index's savings.
    EXPECT_GT(hits, 200);
    EXPECT_GT(indexedSweeps, 1000);
}

TEST(CollisionIndex, SweepsOutsideTheBoundTestEveryKeptTriangle) {
    MeshData mesh = floorGrid(10, 10.0f);
    CollisionIndex index;
    index.build(mesh.bytes(), mesh.indices.data(), mesh.count());
    Matrix scaled;
    scaled.makeScaling(Vector3(2, 2, 2));
    struct Case {
        const char* name;
        Matrix world;
        Vector3 radius;
        Vector3 move; // world
    };
    // Each case breaks one condition of the bound: a move of 120 instead of 20, a matrix that
    // scales, and radii ten times apart.
    const Case cases[] = {
        {"a long fall", placement(0, {0, 0, 0}), PLAYER_RADIUS, {0, -120, 0}},
        {"a scaled placement", scaled, PLAYER_RADIUS, {0, -20, 0}},
        {"radii far apart", placement(0, {0, 0, 0}), Vector3(10, 100, 10), {0, -20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionPacket full = testsupport::sweepPacket({2, 115, 3}, c.move, c.radius);
        CollisionPacket indexed = full;
        const u64 before = trianglesTested();
        index.sweep(indexed, c.world, mesh.bytes(), mesh.indices.data());
        // The grid has 10 x 10 x 2 = 200 triangles without repeats, so here the index falls back
        // to testing everything.
        EXPECT_EQ(trianglesTested() - before, 200u);
        sweepAll(full, c.world, mesh);
        expectSameEnd(indexed, full);
        expectAtRest(indexed);
    }
}

TEST(CollisionIndex, SliversAndCornersThatAreNoNumbersAreAlwaysTested) {
    const MeshData plain = floorGrid(40, 10.0f);
    // The odd triangles are added after a copy of the plain floor, so the two meshes differ by
    // these three alone.
    MeshData mesh = plain;
    mesh.triangle({500, 0, 500}, {600, 0, 500}, {550, 0.001f, 500}); // a sliver far off
    mesh.triangle({500, 0, 500}, {500, 0, 500}, {600, 0, 500});      // a zero edge
    // Comparisons with a value that is not a number are false, so this corner cannot be placed in
    // any box.
    mesh.triangle({NAN, 0, 0}, {1, 0, 0}, {0, 0, 1});
    CollisionIndex plainIndex;
    plainIndex.build(plain.bytes(), plain.indices.data(), plain.count());
    CollisionIndex index;
    index.build(mesh.bytes(), mesh.indices.data(), mesh.count());
    EXPECT_EQ(plainIndex.alwaysTestedCount(), 0u);
    EXPECT_EQ(index.alwaysTestedCount(), 3u);

    CollisionPacket full = testsupport::sweepPacket({2, 115, 3}, {0, -20, 0});
    CollisionPacket indexed = full;
    CollisionPacket plainSweep = full;
    const Matrix world = placement(0, {0, 0, 0});
    const u64 before = trianglesTested();
    // The plain floor's sweep gives the number of tests the path itself needs.
    plainIndex.sweep(plainSweep, world, plain.bytes(), plain.indices.data());
    const u64 plainTested = trianglesTested() - before;
    index.sweep(indexed, world, mesh.bytes(), mesh.indices.data());
    const u64 tested = trianglesTested() - before - plainTested;
    // Fewer than the floor's 3200 triangles, so the plain sweep did leave some out.
    EXPECT_LT(plainTested, 2000u);
    // The floor ends at 200 and two of the added triangles lie 500 units off, yet the three are
    // tested on top of the same floor triangles.
    EXPECT_EQ(tested, plainTested + 3);
    sweepAll(full, world, mesh);
    expectSameEnd(indexed, full);
}

TEST(CollisionIndex, EmptyMeshNeverHits) {
    MeshData mesh;
    CollisionIndex index;
    // With a count of 0 the index has nothing to read, which matters because data() of an empty
    // vector may be null.
    index.build(mesh.bytes(), mesh.indices.data(), 0);
    CollisionPacket packet = testsupport::sweepPacket({0, 0, 0}, {0, -20, 0});
    const u64 before = trianglesTested();
    EXPECT_FALSE(index.sweep(packet, Matrix(), mesh.bytes(), mesh.indices.data()));
    EXPECT_EQ(trianglesTested(), before);
    EXPECT_EQ(packet.foundCollision, 0);
    // The packet must be in its resting state even when there was nothing to test.
    expectAtRest(packet);
}

} // namespace
