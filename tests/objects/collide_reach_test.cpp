// Object meshes skip the sweep when it cannot reach them; every sweep must
// end exactly as the full triangle test would leave it, also just beside
// the mesh, along its faces and from inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Matrix.h"
#include "graphics/Mesh.h"
#include "models/Collision.h"
#include "objects/ZOLTObject.h"

namespace {

// Vertices and indices in memory only, as collision reads them.
class MemoryMesh : public Mesh {
  public:
    MemoryMesh(const std::vector<NormalVertex>& v, const std::vector<u16>& i) {
        vertexCount = static_cast<int>(v.size());
        indexCount = static_cast<int>(i.size());
        vertices = new u8[v.size() * sizeof(NormalVertex)];
        std::memcpy(vertices, v.data(), v.size() * sizeof(NormalVertex));
        indices = new u16[i.size()];
        std::memcpy(indices, i.data(), i.size() * sizeof(u16));
    }
    ~MemoryMesh() override {
        delete[] vertices;
        delete[] indices;
    }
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
    void* lockVertices() override { return nullptr; }
    void unlockVertices() override {}
    void bind() override {}
    void drawBound() override {}
};

struct Access : ZOLTObject {
    static void collide(CollisionPacket& p, const Matrix& m, const Mesh* mesh) { collideMesh(p, m, mesh); }
};

// A door leaf: a slab 187.5 wide, 318.75 high, 15 deep, all twelve faces.
MemoryMesh* slab() {
    const float w = 187.5f, h = 318.75f, d = 15.0f;
    std::vector<NormalVertex> v;
    for (int k = 0; k < 8; ++k)
        v.push_back({(k & 1) ? w : 0.0f, (k & 2) ? h : 0.0f, (k & 4) ? d : 0.0f, 0, 0, 1, 0, 0});
    const std::vector<u16> i = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return new MemoryMesh(v, i);
}

CollisionPacket packetFor(const Vector3& centre, const Vector3& move, const Vector3& radius) {
    CollisionPacket p;
    p.radius = radius;
    p.worldPosition = centre;
    p.worldVelocity = move;
    p.velocity = Vector3(move.x / radius.x, move.y / radius.y, move.z / radius.z);
    p.velocityLength = p.velocity.length();
    p.normalizedVelocity = p.velocity;
    p.normalizedVelocity.normalize();
    p.basePoint = Vector3(centre.x / radius.x, centre.y / radius.y, centre.z / radius.z);
    return p;
}

bool sameBits(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

TEST(CollideReach, SkippedSweepsEndAsTheFullTestWould) {
    std::unique_ptr<MemoryMesh> mesh(slab());
    Matrix world = Matrix().makeRotationY(0.7f);
    Matrix move;
    move.makeTranslation(Vector3(4000.0f, 120.0f, 2600.0f));
    world = world * move;
    const Vector3 radius(77.0f, 110.0f, 77.0f);
    const Vector3 moves[] = {{46, 0, 12}, {0, -5, 0},      {-200, 0, 0},
                             {0, 0, 400}, {150, 80, -150}, {0.01f, 0, 0}};
    int hits = 0, sweeps = 0;
    for (int gx = -12; gx <= 12; ++gx)
        for (int gy = -4; gy <= 6; ++gy)
            for (int gz = -12; gz <= 12; ++gz)
                for (const Vector3& m : moves) {
                    const Vector3 centre = world.transformPoint(Vector3(93.75f, 160.0f, 7.5f)) +
                                           Vector3(gx * 23.0f, gy * 41.0f, gz * 23.0f);
                    CollisionPacket reference = packetFor(centre, m, radius);
                    if (gy % 2 == 0) {
                        reference.foundCollision = 0;
                        reference.nearestDistance = -1.0;
                    } else {
                        // An earlier hit that only a nearer one replaces.
                        reference.foundCollision = 1;
                        reference.nearestDistance = (gx + gz) % 3 == 0 ? 1e9 : 0.5;
                    }
                    CollisionPacket tested = reference;
                    reference.transform = world;
                    reference.pointsInWorldSpace = 0;
                    checkTriangles(&reference, mesh->vertices, mesh->indices,
                                   static_cast<u16>(mesh->indexCount / 3));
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
                        ADD_FAILURE() << "sweep from grid (" << gx << ", " << gy << ", " << gz << ") move ("
                                      << m.x << ", " << m.y << ", " << m.z << ")";
                        return;
                    }
                    if (!sameBits(&reference.nearestDistance, &tested.nearestDistance, sizeof(double)))
                        ADD_FAILURE() << "distance bits differ";
                    if (tested.foundCollision && tested.nearestDistance >= 0.0 &&
                        tested.nearestDistance < 0.5)
                        ++hits;
                }
    EXPECT_EQ(sweeps, 25 * 11 * 25 * 6);
    // Both ways through collideMesh are taken: sweeps that hit and many that
    // end far from the leaf.
    EXPECT_GT(hits, 500);
    EXPECT_LT(hits, sweeps / 2);
}

} // namespace
