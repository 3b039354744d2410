// Furniture sharing one model on the headless device: every instance finds
// its model's triangles through the index the shared scene holds, tests only
// those its sweep can touch, and stops the sweep exactly where the whole
// mesh would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CollisionSupport.h"
#include "graphics/Mesh.h"
#include "models/Collision.h"
#include "models/CollisionIndex.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/ModelInstance.h"
#include "models/OcTree.h"
#include "models/Submesh.h"
#include "objects/FurnitureObject.h"
#include "tests/graphics/GfxTestSupport.h"
#include "tests/models/ModelTestSupport.h"
#include "tests/objects/ObjectRecords.h"
#include "tests/world/WorldTestSupport.h"
#include "world/Map.h"

namespace {

using objecttest::Base;
using objecttest::Bytes;

struct Access : ZOLTObject {
    static void collide(CollisionPacket& p, const Matrix& m, const Mesh* mesh) { collideMesh(p, m, mesh); }
    static u64 reaches() { return reachTests; }
};

class FurnitureCollision : public gfxtest::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        worldtest::LevelBuilder level(8, 8);
        map.reset(worldtest::loadMap(level.bytes()));
    }

    // count pieces of furniture on the model, headings and places spread
    // over the level.
    void place(const std::string& file, int count) {
        Bytes part;
        part.str(file);
        for (int i = 0; i < count; ++i) {
            Base b;
            b.tileX = 1 + i % 6;
            b.tileY = 1 + (i / 6) % 6;
            b.subX = i % 8;
            b.subY = (i / 8) % 8;
            b.heading = i % 8;
            furniture.emplace_back(
                static_cast<FurnitureObject*>(objecttest::make(objecttest::object(16, b, {}, part.data))));
            furniture.back()->initGraphics(map.get());
        }
    }

    Submesh* onlySubmesh(FurnitureObject* f) {
        Array<MeshNode*>* nodes = f->model->getMeshNodes();
        if (!nodes || nodes->count != 1 || (*nodes)[0]->submeshes.count != 1)
            return nullptr;
        return (*nodes)[0]->submeshes[0];
    }

    // One sweep through every piece, once as the pieces collide and once
    // over each piece's whole mesh; the triangles each tested.
    struct Both {
        CollisionPacket indexed, whole;
        u64 indexedTests = 0, wholeTests = 0;
    };
    Both sweepBoth(const Vector3& from, const Vector3& move, const Mesh* mesh) {
        Both b;
        b.indexed = testsupport::sweepPacket(from, move);
        b.whole = b.indexed;
        const u64 before = trianglesTested();
        for (auto& f : furniture)
            f->collide(b.indexed);
        b.indexedTests = trianglesTested() - before;
        for (auto& f : furniture)
            Access::collide(b.whole, f->worldMatrix, mesh);
        b.wholeTests = trianglesTested() - before - b.indexedTests;
        EXPECT_TRUE(testsupport::sameSweepEnd(b.indexed, b.whole));
        EXPECT_EQ(b.indexed.transform, Matrix());
        EXPECT_EQ(b.indexed.pointsInWorldSpace, 1);
        return b;
    }

    std::unique_ptr<Map> map;
    std::vector<std::unique_ptr<FurnitureObject>> furniture;
};

// A mesh's budget that pays for its collision index and no more: the index
// is built (its sweeps test only what can touch) and the octree, which no
// sweep reads, stays unsplit.
TEST_F(FurnitureCollision, TheCollisionIndexIsPaidForBeforeTheOctree) {
    const int side = 40;
    SubmeshData record;
    record.vertexCount = side * side;
    record.vertices = new NormalVertex[static_cast<size_t>(record.vertexCount)];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            record.vertices[j * side + i] = {
                10.0f * static_cast<float>(i), 0, 10.0f * static_cast<float>(j), 0, 1, 0, 0, 0};
    record.faceCount = 2 * (side - 1) * (side - 1);
    record.faces = new u16[3 * static_cast<size_t>(record.faceCount)];
    u16* f = record.faces;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            for (int v : {a, c, b, b, c, d})
                *f++ = static_cast<u16>(v);
        }
    // Enough for the index or for the octree's first split, not for both.
    const u64 index = CollisionIndex::bytesFor(static_cast<u32>(record.faceCount));
    const u64 split = OcTree::splitCostFor(record.faceCount);
    OcTreeAllowance allowance{std::max(index, split) + std::min(index, split) / 2};
    record.octreeAllowance = &allowance;
    ModelMaterial material;
    Submesh submesh(record, &material);
    ASSERT_NE(submesh.collisionIndex, nullptr);
    EXPECT_EQ(submesh.collisionIndex->triangleCount(), static_cast<u32>(record.faceCount));
    ASSERT_NE(submesh.octree, nullptr);
    EXPECT_FALSE(allowance.indexRefused);
    EXPECT_TRUE(allowance.refused);
    EXPECT_EQ(submesh.octree->leaf, 1) << "the octree keeps its root";
}

TEST_F(FurnitureCollision, TwoHundredSharingARepeatedTriangleTestOneTriangleEach) {
    // 21,845 faces, each its own three vertices, all one upright triangle.
    std::vector<modeltest::Vertex> corners;
    std::vector<int> faces;
    for (int i = 0; i < 21845; ++i) {
        corners.push_back({-100, 0, 0, 0, 0, -1, 0, 0});
        corners.push_back({0, 300, 0, 0, 0, -1, 0, 1});
        corners.push_back({100, 0, 0, 0, 0, -1, 1, 0});
        faces.insert(faces.end(), {3 * i, 3 * i + 1, 3 * i + 2});
    }
    addFile(
        "crowd.m5",
        modeltest::header().add(modeltest::object("crowd", 0, {modeltest::submesh(corners, faces)})).data);
    place("crowd.m5", 200);
    Submesh* shared = onlySubmesh(furniture[0].get());
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->collisionIndex, nullptr);
    EXPECT_EQ(shared->collisionIndex->triangleCount(), 21845u);
    EXPECT_EQ(shared->collisionIndex->repeatsDropped(), 21844u);
    for (auto& f : furniture)
        EXPECT_EQ(onlySubmesh(f.get()), shared) << "one scene for every instance";
    EXPECT_EQ(shared->mesh->indexCount, 3 * 21845) << "drawing keeps every face";

    // Walking into the first piece from its front; all 200 are offered.
    const Matrix& world = furniture[0]->worldMatrix;
    const Vector3 front = world.transformPoint(Vector3(0, 110, -120));
    const Vector3 move = world.transformPoint(Vector3(0, 110, 40)) - front;
    const Both b = sweepBoth(front, move, shared->mesh);
    EXPECT_GE(b.indexedTests, 1u);
    // One triangle for each piece whose box the sweep reaches.
    EXPECT_EQ(b.wholeTests % 21845, 0u);
    EXPECT_EQ(b.indexedTests, b.wholeTests / 21845);
    EXPECT_EQ(b.indexed.foundCollision, 1);
}

TEST_F(FurnitureCollision, AModelOfManyTrianglesSweepsAsItsWholeMesh) {
    // A 60 x 60 floor of 25-unit cells, 7,200 triangles, a little bumpy:
    // much wider than what one step of the player can reach.
    std::vector<modeltest::Vertex> corners;
    std::vector<int> faces;
    const int cells = 60;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            corners.push_back(
                {x * 25.0f - 750, ((x * 7 + z * 3) % 5) * 0.5f, z * 25.0f - 750, 0, 1, 0, 0, 0});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            const int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            faces.insert(faces.end(), {a, c, d, a, d, b});
        }
    addFile("rug.m5",
            modeltest::header().add(modeltest::object("rug", 0, {modeltest::submesh(corners, faces)})).data);
    place("rug.m5", 12);
    Submesh* shared = onlySubmesh(furniture[0].get());
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->collisionIndex, nullptr);

    int hits = 0;
    for (size_t i = 0; i < furniture.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "piece " << i);
        const Matrix& world = furniture[i]->worldMatrix;
        const Vector3 from = world.transformPoint(Vector3(50.0f * i - 300, 120, 35.0f * i - 200));
        const Both b = sweepBoth(from, Vector3(15, -30, 10), shared->mesh);
        EXPECT_GE(b.wholeTests, 7200u);
        EXPECT_LT(b.indexedTests, b.wholeTests / 4);
        hits += b.indexed.foundCollision;
    }
    EXPECT_EQ(hits, 12);
}

// A model of many small meshes: a sweep that cannot reach a piece's whole
// box looks at none of its meshes; one that reaches it still stops where
// the meshes stop it.
TEST_F(FurnitureCollision, AModelOfManyMeshesIsPassedByItsOwnBox) {
    const int MESHES = 1000;
    std::vector<modeltest::Bytes> parts;
    for (int i = 0; i < MESHES; ++i) {
        const float x = static_cast<float>(i % 10) * 20.0f - 100.0f;
        const float y = static_cast<float>(i / 10) * 3.0f;
        parts.push_back(modeltest::submesh(
            {{x, y, 0, 0, 0, -1, 0, 0}, {x, y + 20, 0, 0, 0, -1, 0, 1}, {x + 20, y, 0, 0, 0, -1, 1, 0}},
            {0, 1, 2}));
    }
    addFile("shelf.m5", modeltest::header().add(modeltest::object("shelf", 0, parts)).data);
    place("shelf.m5", 30);
    ASSERT_NE(furniture[0]->model->cornerBox(), nullptr);
    EXPECT_EQ(furniture[0]->model->drawCalls, static_cast<u32>(MESHES));

    const Matrix& world = furniture[0]->worldMatrix;
    const Vector3 front = world.transformPoint(Vector3(-90, 5, -120));
    const Vector3 move = world.transformPoint(Vector3(-90, 5, 40)) - front;
    CollisionPacket packet = testsupport::sweepPacket(front, move);
    const u64 before = Access::reaches();
    for (auto& f : furniture)
        f->collide(packet);
    const u64 tests = Access::reaches() - before;
    EXPECT_EQ(packet.foundCollision, 1);
    // One box a piece, and the meshes of the few pieces whose box it reaches.
    EXPECT_GE(tests, furniture.size() + MESHES);
    EXPECT_LE(tests, furniture.size() + 4u * MESHES);

    CollisionPacket away = testsupport::sweepPacket(Vector3(-5000, 5000, -5000), Vector3(10, 0, 0));
    const u64 quiet = Access::reaches();
    for (auto& f : furniture)
        f->collide(away);
    EXPECT_EQ(Access::reaches() - quiet, furniture.size());
    EXPECT_EQ(away.foundCollision, 0);
}

} // namespace
