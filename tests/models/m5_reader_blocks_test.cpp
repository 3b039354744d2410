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

// Zeros between the members of every kind of block, and running on to the
// end of the file inside one, change nothing: no block reads anything for
// a 0, so the reader passes runs of them over, short or long.
TEST_F(M5Reader, ZerosBetweenMembersChangeNothing) {
    auto build = [](int gap) {
        const std::string z(static_cast<size_t>(gap), '\0');
        Bytes b = modeltest::header();
        b.open(M5Token::SCENE_INFO).raw(z).tok(M5Token::SCENE_STRING).str("scene").raw(z);
        b.tok(M5Token::SCENE_VALUE_1).i16v(3).raw(z).close();
        b.open(M5Token::MATERIAL_LIST).raw(z).tok(M5Token::MATERIAL_COUNT).i16v(1).raw(z);
        b.tok(M5Token::MATERIAL).i16v(0).raw(z).u8v(1).raw(z).tok(M5Token::MATERIAL_NAME).str("multi").raw(z);
        b.tok(M5Token::MATERIAL_CLASS).str("Multi/Sub-Object").raw(z).tok(M5Token::SUBMATERIAL_COUNT).i16v(1);
        b.raw(z)
            .tok(M5Token::SUBMATERIAL)
            .i16v(0)
            .u8v(1)
            .raw(z)
            .tok(M5Token::MATERIAL_NAME)
            .str("sub")
            .raw(z);
        b.open(M5Token::MAP_SLOT_0).raw(z).tok(M5Token::MAP_BITMAP).str("C:\\b.tga").raw(z);
        b.tok(M5Token::MAP_TILE_U).u8v(1).raw(z).close().raw(z).close().raw(z).close().raw(z).close();
        b.open(M5Token::BONE_LIST).raw(z).tok(M5Token::BONE_COUNT).i16v(1).raw(z).open(M5Token::BONES).raw(z);
        b.tok(M5Token::BONE).str("root").i16v(-1).vec(0, 2, 0).vec(0, 0, 0).raw(z).close().raw(z).close();
        Bytes sub;
        sub.open(M5Token::SUBMESH).raw(z).tok(M5Token::VERTEX_COUNT).i32v(3).raw(z);
        sub.tok(M5Token::FACE_COUNT).i32v(1).raw(z).tok(M5Token::VERTICES).u8v(0);
        for (const modeltest::Vertex& v : modeltest::triangleVertices(3.0f))
            sub.f32(v.x).f32(v.y).f32(v.z).f32(v.nx).f32(v.ny).f32(v.nz).f32(v.u).f32(v.v);
        sub.u8v(0).raw(z).tok(M5Token::FACES).u8v(0).i16v(0).i16v(1).i16v(2).u8v(0).raw(z);
        sub.tok(M5Token::SKIN_RIGID).u8v(0).i16v(0).i16v(0).i16v(0).u8v(0).raw(z);
        sub.open(M5Token::KEY_TRACK).raw(z).tok(M5Token::TRACK_KEY).i16v(1).vec(1, 2, 3).raw(z).close();
        sub.raw(z).close();
        b.open(M5Token::GEOM_OBJECT).raw(z).tok(M5Token::OBJECT_NAME).str("obj").raw(z);
        b.open(M5Token::NODE_TRANSFORM).raw(z).tok(M5Token::TRANSFORM_SCALAR).f32(2).raw(z).close().raw(z);
        b.tok(M5Token::MATERIAL_REF).i16v(0).raw(z).open(M5Token::MESH).raw(z);
        b.tok(M5Token::SUBMESH_COUNT).i16v(1).raw(z).add(sub).raw(z).close().raw(z).close();
        // An object the end of the file cuts short, after zeros.
        b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("cut").raw(z).raw(std::string(20, '\0'));
        return b;
    };
    modeltest::ModelFiles plainFiles;
    const std::string plainPath = plainFiles.write("m.m5", build(0).data);
    std::unique_ptr<M5Scene> plain(M5FileLoader::loadModelFile(plainPath));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->frames.count, 1);
    ASSERT_EQ(plain->frames[0]->submeshes.count, 1);
    ASSERT_NE(plain->boneList, nullptr);
    ASSERT_EQ(plain->boneList->boneCount, 1);
    const std::vector<std::string> plainLines = plainFiles.lines();
    ASSERT_EQ(plainLines.size(), 2u) << "the cut object: the truncation and its missing meshes";
    for (int gap : {1, 2, 7, 8, 9, 16, 33}) {
        modeltest::ModelFiles gapFiles;
        const std::string gapPath = gapFiles.write("m.m5", build(gap).data);
        std::unique_ptr<M5Scene> scene(M5FileLoader::loadModelFile(gapPath));
        ASSERT_NE(scene, nullptr) << gap;
        ASSERT_EQ(scene->frames.count, 1) << gap;
        const Submesh* s = scene->frames[0]->submeshes[0];
        const Submesh* p = plain->frames[0]->submeshes[0];
        ASSERT_EQ(s->vertexCount, p->vertexCount) << gap;
        for (int i = 0; i < s->vertexCount; ++i)
            EXPECT_EQ(s->positions[i], p->positions[i]) << gap << " vertex " << i;
        ASSERT_NE(s->skin, nullptr) << gap;
        EXPECT_EQ(s->textureName, p->textureName) << gap;
        ASSERT_EQ(scene->materialCount, 1) << gap;
        EXPECT_EQ(scene->materials[0].subMaterials[0].name, "sub") << gap;
        EXPECT_EQ(scene->materials[0].subMaterials[0].tileU, true) << gap;
        ASSERT_NE(scene->boneList, nullptr) << gap;
        EXPECT_EQ(scene->boneList->bones[0].length, 2.0f) << gap;
        std::vector<std::string> expected;
        for (const std::string& line : plainLines) {
            std::string l = line;
            const size_t at = l.find(plainPath);
            if (at != std::string::npos)
                l.replace(at, plainPath.size(), gapPath);
            expected.push_back(l);
        }
        EXPECT_EQ(gapFiles.lines(), expected) << gap;
    }
}

} // namespace
