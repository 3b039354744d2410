// The M5 reader's blocks that are only passed over: scene info and the
// sub-materials nested beyond the reader's limit. Each kind of block knows
// its own members; any other token inside it carries no payload there.
#include "M5ReaderFixture.h"
#include "models/MeshNode.h"
#include "models/Submesh.h"

#include <cstring>
#include <limits>

using modeltest::Bytes;
using modeltest::M5Reader;
using modeltest::materialList;
using modeltest::oneTriangleObject;

namespace {

// Payload values made of close tokens, so that a payload read where there
// is none, or not read where there is one, ends a block early.
Bytes shortPayload() {
    return Bytes().i16v(0x0202);
}
Bytes floatPayload() {
    float f;
    const u32 bits = 0x02020202u;
    std::memcpy(&f, &bits, 4);
    return Bytes().f32(f);
}
Bytes vectorPayload() {
    return Bytes().add(floatPayload()).add(floatPayload()).add(floatPayload());
}
Bytes stringPayload() {
    return Bytes().str("\x02\x02");
}

// The members scene info knows, with their payloads; any other token
// carries nothing inside it.
Bytes sceneInfoMember(int t) {
    Bytes b;
    b.u8v(t);
    if (t == 125)
        b.add(stringPayload());
    else if (t >= 126 && t <= 129)
        b.add(shortPayload());
    else if (t == 131 || t == 133)
        b.add(vectorPayload());
    return b;
}

// The same for a map block.
Bytes mapMember(int t) {
    Bytes b;
    b.u8v(t);
    if (t == 94 || t == 98)
        b.add(stringPayload());
    else if (t >= 102 && t <= 106)
        b.add(floatPayload());
    else if (t == 143 || t == 144)
        b.u8v(2);
    return b;
}

// And for a material block: a sub-material and the map slots are followed
// by blocks of their own, here empty.
Bytes materialMember(int t) {
    Bytes b;
    b.u8v(t);
    if (t == 84)
        b.add(shortPayload());
    else if (t == 85)
        b.add(shortPayload()).u8v(1).close();
    else if (t == 86 || t == 87)
        b.add(stringPayload());
    else if (t >= 88 && t <= 90)
        b.add(vectorPayload());
    else if (t == 91 || t == 92)
        b.add(floatPayload());
    else if (t == 108 || t == 109 || t == 114 || t == 117)
        b.u8v(1).close();
    return b;
}

// A material whose sub-materials nest 16 deep: the innermost one is beyond
// the limit and only passed over; it holds the given members and a map
// block with the given map members.
Bytes deepMaterial(const Bytes& members, const Bytes& mapMembers) {
    Bytes inner;
    inner.u8v(1).add(members).open(M5Token::MAP_SLOT_1).add(mapMembers).close().close();
    for (int level = 0; level < M5_MAX_MATERIAL_DEPTH; ++level) {
        Bytes outer;
        outer.u8v(1).tok(M5Token::MATERIAL_NAME).str("level");
        outer.tok(M5Token::SUBMATERIAL_COUNT).i16v(1).tok(M5Token::SUBMATERIAL).i16v(0).add(inner).close();
        inner = outer;
    }
    return inner;
}

bool loadsWhole(const M5Scene* scene) {
    return scene && scene->frames.count == 1 && scene->frames[0]->name == "after" &&
           scene->frames[0]->submeshes.count == 1 && scene->frames[0]->submeshes[0]->vertexCount == 3 &&
           scene->frames[0]->submeshes[0]->indexCount == 3;
}

TEST_F(M5Reader, EveryTokenInSceneInfoLeavesTheNextObjectWhole) {
    for (int t = 0; t < 256; ++t) {
        if (t == 1 || t == 2)
            continue;
        Bytes b = modeltest::header();
        b.open(M5Token::SCENE_INFO).add(sceneInfoMember(t)).close();
        b.add(oneTriangleObject("after", -1)).u8v(0);
        const size_t before = files.lines().size();
        std::unique_ptr<M5Scene> scene = load(b);
        EXPECT_TRUE(loadsWhole(scene.get())) << "token " << t;
        EXPECT_EQ(files.lines().size(), before) << "token " << t;
    }
}

TEST_F(M5Reader, EveryTokenInASubMaterialBeyondTheLimitLeavesTheNextObjectWhole) {
    const std::string tooDeep =
        "WARNING: M5FileLoader - sub-materials nested too deep in file '" + path("model.m5") + "'";
    for (int t = 0; t < 256; ++t) {
        if (t == 1 || t == 2)
            continue;
        for (bool inMap : {false, true}) {
            Bytes b = modeltest::header();
            b.add(materialList(
                {inMap ? deepMaterial(Bytes(), mapMember(t)) : deepMaterial(materialMember(t), Bytes())}));
            b.add(oneTriangleObject("after", 0)).u8v(0);
            const size_t before = files.lines().size();
            std::unique_ptr<M5Scene> scene = load(b);
            EXPECT_TRUE(loadsWhole(scene.get())) << "token " << t << (inMap ? " in its map block" : "");
            const std::vector<std::string> lines = files.lines();
            ASSERT_EQ(lines.size(), before + 1) << "token " << t << (inMap ? " in its map block" : "");
            EXPECT_EQ(lines.back(), tooDeep);
            if (scene && scene->materialCount == 1) {
                EXPECT_EQ(scene->materials[0].name, "level") << "token " << t;
            }
        }
    }
}

// A NaN or infinite value anywhere in a vertex refuses its submesh with one
// line; the other submesh of the object loads.
TEST_F(M5Reader, NonFiniteVertexValuesRefuseTheirSubmesh) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const char* const fields[] = {"x", "y", "z", "nx", "ny", "nz", "u", "v"};
    for (int field = 0; field < 8; ++field) {
        for (float value : values) {
            std::vector<modeltest::Vertex> bad = modeltest::triangleVertices();
            float* slots = &bad[1].x;
            slots[field] = value;
            Bytes b = modeltest::header();
            b.add(modeltest::object("after", -1,
                                    {modeltest::submesh(bad, {0, 1, 2}),
                                     modeltest::submesh(modeltest::triangleVertices(2.0f), {0, 1, 2})}));
            const size_t before = files.lines().size();
            std::unique_ptr<M5Scene> scene = load(b);
            const std::string what = std::string(fields[field]) + " = " + std::to_string(value);
            ASSERT_NE(scene, nullptr) << what;
            ASSERT_EQ(scene->frames.count, 1) << what;
            ASSERT_EQ(scene->frames[0]->submeshes.count, 1) << what;
            EXPECT_EQ(scene->frames[0]->submeshes[0]->bounds.max, Vector3(2, 2, 0)) << what;
            const std::vector<std::string> lines = files.lines();
            ASSERT_EQ(lines.size(), before + 1) << what;
            EXPECT_EQ(lines.back(),
                      "WARNING: Skipping mesh with a value that is not a finite number at vertex 1 of 3")
                << what;
        }
    }
}

} // namespace
