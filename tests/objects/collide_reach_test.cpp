// Object meshes skip the sweep when it cannot reach them; every sweep must
// end exactly as the full triangle test would leave it, also just beside
// the mesh, along its faces and from inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CollisionSupport.h"
#include "core/Matrix.h"
#include "graphics/DX9Mesh.h"
#include "graphics/Mesh.h"
#include "models/Collision.h"
#include "objects/ZOLTObject.h"

namespace {

using testsupport::sweepPacket;

// Vertices and indices in memory only, as collision reads them.
class MemoryMesh : public Mesh {
  public:
    // Copies both arrays, so the caller's vectors may end at once. Vertices are held as raw bytes,
    // the form the collision code takes them in.
    MemoryMesh(const std::vector<NormalVertex>& v, const std::vector<u16>& i) {
        vertexCount = static_cast<int>(v.size());
        indexCount = static_cast<int>(i.size());
        vertices = new u8[v.size() * sizeof(NormalVertex)];
        std::memcpy(vertices, v.data(), v.size() * sizeof(NormalVertex));
        indices = new u16[i.size()];
        std::memcpy(indices, i.data(), i.size() * sizeof(u16));
        // Comes last because the box is built from the vertices and indices just copied. The
        // argument is the size of one vertex record.
        updateCornerBox(sizeof(NormalVertex));
    }
    ~MemoryMesh() override {
        delete[] vertices;
        delete[] indices;
    }
    // Filling, drawing and uploading do nothing, so the class can be made without a graphics
    // device. The constructor alone sets the contents.
    void setData(const Tex4Vertex*, int, const u16*, int) override {}
    void setData(const Tex3Vertex*, int, const u16*, int) override {}
    void setData(const NormalVertex*, int, const u16*, int) override {}
    void setData(const PositionNormalVertex*, int, const u16*, int) override {}
    void setData(const ColoredNormalVertex*, int, const u16*, int) override {}
    void setData(const LitVertex*, int, const u16*, int) override {}
    void setData(const PositionVertex*, int, const u16*, int) override {}
    void drawWithIndexBuffer(IndexBuffer*, int, int) override {}
    void draw(bool) override {}
    void drawRange(int, int) override {}
    void drawRangeWithIndexBuffer(IndexBuffer*, int, int) override {}
    void uploadVertices() override {}
    // There is no vertex buffer behind this mesh to hand out.
    void* lockVertices() override { return nullptr; }
    void unlockVertices() override {}
    void bind() override {}
    void drawBound() override {}
};

// Derives from the object class to hand its two collision helpers on to the tests. Both are
// static, so no object is ever made.
struct Access : ZOLTObject {
    static void collide(CollisionPacket& p, const Matrix& m, const Mesh* mesh) { collideMesh(p, m, mesh); }
    static bool mayReach(const CollisionPacket& p, const Matrix& m, const Mesh* mesh) {
        return sweepMayReach(p, m, mesh);
    }
};

// A door leaf: a slab 187.5 wide, 318.75 high, 15 deep, all twelve faces.
MemoryMesh* slab() {
    const float w = 187.5f, h = 318.75f, d = 15.0f;
    std::vector<NormalVertex> v;
    // The bits of k choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is (187.5, 0, 15). The
    // index list below relies on this numbering.
    for (int k = 0; k < 8; ++k)
        v.push_back({(k & 1) ? w : 0.0f, (k & 2) ? h : 0.0f, (k & 4) ? d : 0.0f, 0, 0, 1, 0, 0});
    const std::vector<u16> i = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // The caller owns the mesh; the test puts it straight into a unique_ptr.
    return new MemoryMesh(v, i);
}

// Stricter than ==: it tells 0 from -0 and takes a NaN as equal to the same NaN, which is what
// "exactly as the full test" calls for.
bool sameBits(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Runs each sweep twice from the same starting packet, once straight through checkTriangles and
// once through collideMesh, and compares the fields a sweep can change.
TEST(CollideReach, SkippedSweepsEndAsTheFullTestWould) {
    std::unique_ptr<MemoryMesh> mesh(slab());
    Matrix world = Matrix().makeRotationY(0.7f);
    Matrix move;
    move.makeTranslation(Vector3(4000.0f, 120.0f, 2600.0f));
    // Turned first and then moved, so the leaf turns about its own origin. The odd angle keeps its
    // wide faces off the world axes.
    world = world * move;
    const Vector3 radius(77.0f, 110.0f, 77.0f);
    // Short, long, slanting and falling moves, and one of 0.01 that is close to standing still.
    const Vector3 moves[] = {{46, 0, 12}, {0, -5, 0},      {-200, 0, 0},
                             {0, 0, 400}, {150, 80, -150}, {0.01f, 0, 0}};
    int hits = 0, sweeps = 0;
    for (int gx = -12; gx <= 12; ++gx)
        for (int gy = -4; gy <= 6; ++gy)
            for (int gz = -12; gz <= 12; ++gz)
                for (const Vector3& m : moves) {
                    // The grid is centred on the middle of the leaf and reaches 276 units out on x
                    // and z. It therefore holds starts inside the slab, just beside it and well
                    // clear of it.
                    const Vector3 centre = world.transformPoint(Vector3(93.75f, 160.0f, 7.5f)) +
                                           Vector3(gx * 23.0f, gy * 41.0f, gz * 23.0f);
                    CollisionPacket reference = sweepPacket(centre, m, radius);
                    // Even rows start with no hit so far, odd rows with an earlier hit, so
                    // skipping must leave both kinds of packet as they were.
                    if (gy % 2 == 0) {
                        reference.foundCollision = 0;
                        reference.nearestDistance = -1.0;
                    } else {
                        // An earlier hit that only a nearer one replaces.
                        reference.foundCollision = 1;
                        // Any hit is nearer than 1e9, while 0.5 lets only hits in the first half
                        // of the move replace it.
                        reference.nearestDistance = (gx + gz) % 3 == 0 ? 1e9 : 0.5;
                    }
                    // Copied before the reference is touched, so both runs begin from identical
                    // packets.
                    CollisionPacket tested = reference;
                    reference.transform = world;
                    reference.pointsInWorldSpace = 0;
                    checkTriangles(&reference, mesh->vertices, mesh->indices,
                                   static_cast<u16>(mesh->indexCount / 3));
                    // Puts back an identity transform and the world space flag, the state
                    // collideMesh is expected to leave. Without these two lines the comparison
                    // below would fail on each sweep.
                    reference.transform = Matrix();
                    reference.pointsInWorldSpace = 1;
                    Access::collide(tested, world, mesh.get());
                    ++sweeps;
                    if (reference.nearestDistance != tested.nearestDistance ||
                        reference.foundCollision != tested.foundCollision ||
                        !sameBits(&reference.intersectionPoint, &tested.intersectionPoint, sizeof(Vector3)) ||
                        !sameBits(reference.triangle, tested.triangle, sizeof reference.triangle) ||
                        !(reference.transform == tested.transform) ||
                        reference.pointsInWorldSpace != tested.pointsInWorldSpace) {
                        // Ends the test at the first difference, since one cause could otherwise
                        // fill the log with up to 41250 messages.
                        ADD_FAILURE() << "sweep from grid (" << gx << ", " << gy << ", " << gz << ") move ("
                                      << m.x << ", " << m.y << ", " << m.z << ")";
                        return;
                    }
                    if (!sameBits(&reference.nearestDistance, &tested.nearestDistance, sizeof(double)))
                        ADD_FAILURE() << "distance bits differ";
                    // Distances below 0.5 can only come from this sweep, as the hits planted
                    // beforehand are at 0.5 or 1e9.
                    if (tested.foundCollision && tested.nearestDistance >= 0.0 &&
                        tested.nearestDistance < 0.5)
                        ++hits;
                }
    // Shows that the whole grid was run: 25 * 11 * 25 places with six moves each.
    EXPECT_EQ(sweeps, 25 * 11 * 25 * 6);
    // Both ways through collideMesh are taken: sweeps that hit and many that
    // end far from the leaf.
    EXPECT_GT(hits, 500);
    EXPECT_LT(hits, sweeps / 2);
}

// The pre-test as it stood while the box was gathered anew on every sweep,
// from the indexed corners at the stride collision reads; the mesh's kept box
// must rule out exactly the sweeps this does.
bool gatheredMayReach(const CollisionPacket& packet, const Matrix& world, const Mesh& mesh) {
    // Whole triangles only, cut to 16 bits like the count handed to checkTriangles. Without a
    // triangle there is no box, and the answer is the cautious one: may reach.
    const int triangles = static_cast<u16>(mesh.indexCount / 3);
    if (triangles == 0)
        return true;
    // With any other last column the transform is not affine, and the eight moved corners need not
    // enclose the moved mesh.
    if (world.m[0][3] != 0.0f || world.m[1][3] != 0.0f || world.m[2][3] != 0.0f || world.m[3][3] != 1.0f)
        return true;
    float modelLo[3], modelHi[3];
    // The first indexed corner starts both ends of the box. The records are raw bytes 32 apart, so
    // the floats are copied out.
    std::memcpy(modelLo, mesh.vertices + static_cast<size_t>(mesh.indices[0]) * 32, sizeof modelLo);
    std::memcpy(modelHi, modelLo, sizeof modelHi);
    // Stops at the last whole triangle, so one or two leftover indices add nothing to the box.
    for (int i = 1; i < 3 * triangles; ++i) {
        float xyz[3];
        std::memcpy(xyz, mesh.vertices + static_cast<size_t>(mesh.indices[i]) * 32, sizeof xyz);
        for (int a = 0; a < 3; ++a) {
            // A comparison with NaN is false, so a NaN met later is passed over, while one in the
            // first corner stays in the box. The order of the operands matters for this.
            modelLo[a] = xyz[a] < modelLo[a] ? xyz[a] : modelLo[a];
            modelHi[a] = xyz[a] > modelHi[a] ? xyz[a] : modelHi[a];
        }
    }
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 8; ++k) {
        const Vector3 c =
            world.transformPoint(Vector3((k & 1) ? modelHi[0] : modelLo[0], (k & 2) ? modelHi[1] : modelLo[1],
                                         (k & 4) ? modelHi[2] : modelLo[2]));
        // Dividing by the radii turns the moving ellipsoid into a sphere of radius 1. The packet's
        // base point and velocity are already in that space.
        const float p[3] = {c.x * (1.0f / packet.radius.x), c.y * (1.0f / packet.radius.y),
                            c.z * (1.0f / packet.radius.z)};
        for (int a = 0; a < 3; ++a) {
            // The first corner is taken without comparing, so the zeros above never count as part
            // of the box.
            if (k == 0 || p[a] < lo[a])
                lo[a] = p[a];
            if (k == 0 || p[a] > hi[a])
                hi[a] = p[a];
        }
    }
    const float base[3] = {packet.basePoint.x, packet.basePoint.y, packet.basePoint.z};
    const float move[3] = {packet.velocity.x, packet.velocity.y, packet.velocity.z};
    for (int a = 0; a < 3; ++a) {
        const float end = base[a] + move[a];
        // The sphere reaches 1 beyond its centre; the margin of 2 leaves room for rounding. A
        // centre going from 5 to 8 gives the range 3 to 10, and a box ending at 2.9 is ruled out.
        const float from = (base[a] < end ? base[a] : end) - 2.0f;
        const float to = (base[a] < end ? end : base[a]) + 2.0f;
        // A gap on one axis is enough. With NaN in the box both comparisons are false, so such an
        // axis never rules a sweep out.
        if (hi[a] < from || lo[a] > to)
            return false;
    }
    return true;
}

NormalVertex at(float x, float y, float z) {
    return {x, y, z, 0, 1, 0, 0, 0};
}

struct MeshCase {
    const char* name;
    std::vector<NormalVertex> vertices;
    std::vector<u16> indices;
};

const float NaN = std::nanf("");

// Meshes whose box is easy to get subtly wrong: corners no triangle names,
// indices past the last whole triangle, corners that are no number (first
// and later in index order), negative zero, a flat triangle.
std::vector<MeshCase> meshCases() {
    std::vector<MeshCase> cases;
    MeshCase leaf{"door leaf", {}, {}};
    for (int k = 0; k < 8; ++k)
        leaf.vertices.push_back(
            at((k & 1) ? 187.5f : 0.0f, (k & 2) ? 318.75f : 0.0f, (k & 4) ? 15.0f : 0.0f));
    leaf.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    cases.push_back(leaf);
    // Corner 3 lies at 9000 and no index names it. A box taken over all vertices would reach out
    // there and let through sweeps this one rules out.
    cases.push_back({"unnamed far corner",
                     {at(-40, 0, -40), at(40, 0, -40), at(0, 90, 40), at(9000, 9000, 9000)},
                     {0, 1, 2, 2, 1, 0}});
    // Five indices make one whole triangle. The two left over name the corner at -7000, which must
    // stay out of the box.
    cases.push_back({"indices past the whole triangles",
                     {at(-40, 0, -40), at(40, 0, -40), at(0, 90, 40), at(-7000, -7000, -7000)},
                     {0, 1, 2, 3, 3}});
    // The NaN is the first corner read, so it remains in the x range of the box.
    cases.push_back(
        {"no number first", {at(NaN, 0, 0), at(60, 0, 0), at(0, 60, 0), at(0, 0, 60)}, {0, 1, 2, 1, 2, 3}});
    cases.push_back(
        {"no number later", {at(0, 0, 0), at(60, NaN, 0), at(0, 60, 0), at(0, 0, NaN)}, {0, 1, 2, 1, 2, 3}});
    cases.push_back(
        {"negative zero", {at(-0.0f, -0.0f, 0.0f), at(0.0f, 0.0f, -0.0f), at(-0.0f, 50, 50)}, {0, 1, 2}});
    // The box has no thickness in y, both ends being 20, yet it must still be a valid box.
    cases.push_back({"flat", {at(-100, 20, -100), at(100, 20, -100), at(0, 20, 100)}, {0, 1, 2}});
    return cases;
}

std::vector<Matrix> placements() {
    std::vector<Matrix> out;
    out.push_back(Matrix());
    Matrix turn = Matrix().makeRotationY(0.7f);
    Matrix move;
    move.makeTranslation(Vector3(40.0f, 12.0f, -26.0f));
    out.push_back(turn * move);
    Matrix scale;
    scale.makeScaling(Vector3(1.5f, 0.5f, 2.0f));
    // Uneven scaling before the turn, so the box is both stretched and tilted on its way into the
    // world.
    out.push_back(scale * Matrix().makeRotationX(-0.3f) * move);
    // Not affine: no box can be carried through it.
    Matrix skew = move;
    // One small entry in the last column is enough: both pre-tests must then answer that the sweep
    // may reach.
    skew.m[0][3] = 0.001f;
    out.push_back(skew);
    return out;
}

// Made without a device, so this mesh's own copy of the data is what the tests read. Filling it is
// also what sets its corner box.
std::unique_ptr<DX9Mesh> filled(const MeshCase& c) {
    std::unique_ptr<DX9Mesh> mesh(new DX9Mesh(nullptr, false));
    mesh->setData(c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                  static_cast<int>(c.indices.size()));
    return mesh;
}

// Every sweep of a grid around the mesh's middle, each move, two sizes of
// ellipsoid: the kept box's verdict against the gathered one. Counts each
// verdict so a caller sees both were given.
void expectSameVerdicts(const char* name, const Mesh& mesh, const Matrix& world, int* reached,
                        int* ruledOut) {
    const Vector3 radii[] = {{77.0f, 110.0f, 77.0f}, {1.0f, 1.0f, 1.0f}};
    const Vector3 moves[] = {{46, 0, 12}, {0, -5, 0}, {-200, 0, 0}, {0, 0, 400}, {0.01f, 0, 0}};
    for (const Vector3& radius : radii)
        for (int gx = -6; gx <= 6; ++gx)
            for (int gy = -3; gy <= 3; ++gy)
                for (int gz = -6; gz <= 6; ++gz)
                    for (const Vector3& m : moves) {
                        // The point the grid surrounds goes through the placement too, so the
                        // sweeps stay around the mesh wherever it is put.
                        const Vector3 centre = world.transformPoint(Vector3(40.0f, 60.0f, 10.0f)) +
                                               Vector3(gx * 37.0f, gy * 53.0f, gz * 37.0f);
                        const CollisionPacket p = sweepPacket(centre, m, radius);
                        const bool kept = Access::mayReach(p, world, &mesh);
                        // The verdicts must agree both ways. A kept box that is merely larger
                        // would still give right collisions, but it fails here.
                        if (kept != gatheredMayReach(p, world, mesh)) {
                            ADD_FAILURE()
                                << name << ": verdict differs at grid (" << gx << ", " << gy << ", " << gz
                                << ") move (" << m.x << ", " << m.y << ", " << m.z << ") radius " << radius.x;
                            return;
                        }
                        // The conditional picks which counter to raise, so the two together add up
                        // to the number of sweeps compared.
                        ++(kept ? *reached : *ruledOut);
                    }
}

// Seven meshes in four placements, each with 2 * 13 * 7 * 13 * 5 = 11830 sweeps.
TEST(CollideReach, KeptBoxRulesOutTheSweepsTheGatheredBoxDid) {
    int reached = 0, ruledOut = 0;
    for (const MeshCase& c : meshCases()) {
        std::unique_ptr<DX9Mesh> mesh = filled(c);
        ASSERT_TRUE(mesh->cornerBoxKnown) << c.name;
        for (const Matrix& world : placements())
            expectSameVerdicts(c.name, *mesh, world, &reached, &ruledOut);
    }
    // Both verdicts have to occur often; two pre-tests that always gave the same answer would
    // agree as well.
    EXPECT_GT(reached, 1000);
    EXPECT_GT(ruledOut, 1000);
}

// Moving and stretching the corners in the copy and uploading them: the
// verdicts follow the new corners, and sweeps of the moved leaf end as the
// full triangle test leaves them.
TEST(CollideReach, RewrittenVerticesRenewTheBox) {
    const MeshCase leaf = meshCases()[0];
    std::unique_ptr<DX9Mesh> mesh = filled(leaf);
    NormalVertex* v = reinterpret_cast<NormalVertex*>(mesh->vertices);
    for (int i = 0; i < mesh->vertexCount; ++i) {
        // Stretches x from 0..187.5 to 700..1075 and shifts z from 0..15 to -300..-285, so the new
        // box lies clear of the old one.
        v[i].x = v[i].x * 2.0f + 700.0f;
        v[i].z -= 300.0f;
    }
    // The box follows the corners at this call. Writing through the pointer alone would leave the
    // kept box at the old place.
    mesh->uploadVertices();
    int reached = 0, ruledOut = 0;
    for (const Matrix& world : placements())
        expectSameVerdicts("rewritten leaf", *mesh, world, &reached, &ruledOut);
    EXPECT_GT(reached, 100);
    EXPECT_GT(ruledOut, 100);

    const Matrix world;
    int hits = 0;
    for (int gx = -8; gx <= 8; ++gx)
        for (int gz = -8; gz <= 8; ++gz) {
            // The middle of the rewritten leaf is x = (700 + 1075) / 2 = 887.5 and z = -292.5. A
            // box left at the old corners would wrongly skip the hits here.
            const Vector3 centre(887.5f + gx * 40.0f, 160.0f, -292.5f + gz * 40.0f);
            CollisionPacket reference =
                sweepPacket(centre, Vector3(30.0f, 0.0f, 25.0f), Vector3(77, 110, 77));
            reference.foundCollision = 0;
            CollisionPacket tested = reference;
            reference.transform = world;
            reference.pointsInWorldSpace = 0;
            checkTriangles(&reference, mesh->vertices, mesh->indices, static_cast<u16>(mesh->indexCount / 3));
            Access::collide(tested, world, mesh.get());
            ASSERT_EQ(reference.foundCollision, tested.foundCollision) << gx << ", " << gz;
            if (tested.foundCollision) {
                ++hits;
                // The distance is compared only after a hit, bit for bit, so a nearly equal result
                // does not pass.
                ASSERT_TRUE(sameBits(&reference.nearestDistance, &tested.nearestDistance, sizeof(double)))
                    << gx << ", " << gz;
            }
        }
    // Guards against a grid that misses the leaf altogether, where two empty results would agree.
    EXPECT_GT(hits, 10);
}

// A mesh whose records collision would not read as positions gets no box:
// every sweep of it runs in full.
TEST(CollideReach, MeshOfAnotherLayoutIsAlwaysSwept) {
    std::unique_ptr<DX9Mesh> mesh(new DX9Mesh(nullptr, false));
    // These records hold three floats, while collision steps through vertices 32 bytes at a time,
    // so a box read from them would be meaningless.
    const PositionVertex v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const u16 i[3] = {0, 1, 2};
    mesh->setData(v, 3, i, 3);
    EXPECT_FALSE(mesh->cornerBoxKnown);
    // Far beyond the triangle, so a known box would rule it out. The same packet serves both
    // halves of the test.
    const CollisionPacket distant =
        sweepPacket(Vector3(1e5f, 1e5f, 1e5f), Vector3(1, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(Access::mayReach(distant, Matrix(), mesh.get()));

    // Filled again with the collision layout, it is.
    const NormalVertex n[3] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    // Filling the same mesh again must replace the earlier verdict on its layout, not just its
    // data.
    mesh->setData(n, 3, i, 3);
    EXPECT_TRUE(mesh->cornerBoxKnown);
    // The opposite of the answer above for the same sweep, which shows that the missing box was
    // the reason for it.
    EXPECT_FALSE(Access::mayReach(distant, Matrix(), mesh.get()));
}

} // namespace
