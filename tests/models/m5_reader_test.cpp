// The M5 reader on files built here from the format: scene shape, materials,
// skins, bones, shadow frames and the exact log lines. m5_reader_faults_test.cpp
// holds the files that are damaged, cut short or lie about their counts. No
// graphics driver exists here, so submeshes keep only their memory copies.
#include <zolt_platform/win_testing.h>

#include "M5ReaderFixture.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"

using modeltest::bitmapMaterial;
using modeltest::Bytes;
using modeltest::M5Reader;
using modeltest::materialList;
using modeltest::oneTriangleObject;
using modeltest::Vertex;

namespace {

// The three inputs are a four-byte header, the same cut to three bytes, and one whose first byte
// is 7 with extra bytes behind it. All load as a scene with nothing in it, so a file that ends
// right after its header is not a failure.
TEST(M5ReaderEmpty, HeaderAloneGivesEmptySceneWithoutMessages) {
    // The explicit lengths matter because the literals contain zero bytes. Without them
    // std::string would stop at the first one, and "\x01\x8A\x00\x00" would become two bytes.
    for (const std::string& bytes : {std::string("\x01\x8A\x00\x00", 4), std::string("\x01\x8A\x00", 3),
                                     std::string("\x07\x8A\x00\xFF\xFF\x00", 6)}) {
        // A new set of files for each input, so a line logged for one cannot be counted against
        // the next.
        modeltest::ModelFiles files;
        std::unique_ptr<M5Scene> scene(M5FileLoader::loadModelFile(files.write("e.m5", bytes)));
        ASSERT_NE(scene, nullptr) << bytes.size();
        EXPECT_EQ(scene->frames.count, 0);
        EXPECT_EQ(scene->shadowFrames.count, 0);
        EXPECT_EQ(scene->materialCount, 0);
        EXPECT_EQ(scene->boneList, nullptr);
        // The text after << is evaluated only when the expectation fails, so lines()[0] is not
        // touched on an empty log.
        EXPECT_TRUE(files.lines().empty()) << files.lines()[0];
    }
}

// A refused load returns null and writes exactly one line. The marker and length failures name the
// file by its path, while the camera and light failures do not.
TEST_F(M5Reader, RefusedFilesGiveNullWithTheirMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string line; // "" for none
    };
    // The camera follows a complete object and the light comes before one. Both must refuse the
    // whole file, so a mesh that was already read does not lead to a partial scene.
    Bytes camera = modeltest::header().add(oneTriangleObject("box")).tok(M5Token::CAMERA_OBJECT);
    Bytes light = modeltest::header().tok(M5Token::LIGHT_OBJECT).add(oneTriangleObject("box"));
    const Case cases[] = {
        {"marker.m5", std::string("\x01\x89\x00\x00", 4), "Not a valid OBJ-file (" + path("marker.m5") + ")"},
        {"short.m5", std::string("\x01", 1), "Not a valid OBJ-file (" + path("short.m5") + ")"},
        {"camera.m5", camera.data,
         "M5FileLoader::LoadM5File ERROR - file contained a camera object. That's no longer supported"},
        {"light.m5", light.data,
         "M5FileLoader::LoadM5File ERROR - file contained a light object. That's no longer supported"},
    };
    for (const Case& c : cases) {
        // The log is shared by all cases in this test, so each case is measured from the count
        // before it: one more line, and that line is the last.
        size_t before = files.lines().size();
        // The case bytes go in raw, with no header added in front, because the first two cases are
        // about the header itself.
        Bytes b;
        b.raw(c.bytes);
        EXPECT_EQ(load(b, c.name), nullptr) << c.name;
        std::vector<std::string> lines = files.lines();
        ASSERT_EQ(lines.size(), before + 1) << c.name;
        EXPECT_EQ(lines.back(), c.line) << c.name;
    }
    EXPECT_EQ(M5FileLoader::loadModelFile(path("missing.m5")), nullptr);
    EXPECT_TRUE(zoltRecordedMessageBoxes().empty());
}

// A first byte of 0 with the right marker selects the text form, while 1 and 7 were both read as
// binary above. The refusal goes to a message box and leaves the log empty, unlike the other
// refusals.
TEST_F(M5Reader, TextFormIsRefusedWithMessageBox) {
    // Boxes recorded earlier would stay in the list and upset the exact count of one below.
    zoltClearRecordedMessageBoxes();
    Bytes b;
    b.u8v(0).u8v(M5_BINARY_MARKER).u8v(0).u8v(0);
    EXPECT_EQ(load(b), nullptr);
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].caption, "Error!");
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].text,
              "M5 ASCII format is for debugging only. Please use a binary export for the engine.");
    EXPECT_TRUE(files.lines().empty());
}

// The smallest complete model, compared field by field.
TEST_F(M5Reader, OneTriangleModelIsReadExactly) {
    // Every number here has an exact float value, so the comparisons below can use plain equality.
    // The corners are spread so that no single vertex supplies all of the minimum or all of the
    // maximum.
    const std::vector<Vertex> vertices = {
        {1.5f, -2.0f, 3.25f, 0, 0, -1, 0.25f, 0.5f}, {4, 5, 6, 0, 1, 0, 1, 0}, {-7, 8, -9, 1, 0, 0, 0, 1}};
    // The 0 given to object() is an index into the material list, which is how the box gets the
    // wood texture. The indices 0, 2, 1 are out of order on purpose, so that sorting or rewinding
    // them would show.
    Bytes b = modeltest::header()
                  .add(materialList({bitmapMaterial("wood", "C:\\wood.tga")}))
                  .add(modeltest::object("box", 0, {modeltest::submesh(vertices, {0, 2, 1})}))
                  .u8v(0);
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->materialCount, 1);
    const ModelMaterial& m = scene->materials[0];
    EXPECT_EQ(m.name, "wood");
    EXPECT_EQ(m.kind, MATERIAL_KIND_BITMAP);
    // The first three characters of the stored path are dropped and "textures/" is put in front:
    // "C:\wood.tga" becomes "textures/wood.tga".
    EXPECT_EQ(m.mapNames.bitmaps[0], "textures/wood.tga");
    EXPECT_EQ(m.mapFlags[0], 1);
    ASSERT_EQ(scene->frames.count, 1);
    MeshNode* node = scene->frames[0];
    EXPECT_EQ(node->name, "box");
    ASSERT_EQ(node->submeshes.count, 1);
    Submesh* s = node->submeshes[0];
    EXPECT_EQ(s->parent, node);
    EXPECT_EQ(s->vertexCount, 3);
    EXPECT_EQ(s->indexCount, 3);
    EXPECT_EQ(s->textureName, "textures/wood.tga");
    // The flag goes with the kind of texture file: 1 for this .tga, and 0 for the .BMP in the
    // multi-material test.
    EXPECT_EQ(s->alphaFlags[0], 1);
    EXPECT_EQ(s->visible, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->positions[i].x, vertices[i].x) << "vertex " << i;
        EXPECT_EQ(s->positions[i].y, vertices[i].y) << "vertex " << i;
        EXPECT_EQ(s->positions[i].z, vertices[i].z) << "vertex " << i;
    }
    // The bounds are taken per axis. Vertex 2 gives the lowest x and z (-7, -9) and vertex 0 the
    // lowest y (-2); vertex 1 gives the highest x and z (4, 6) and vertex 2 the highest y (8).
    EXPECT_EQ(s->bounds.min, Vector3(-7, -2, -9));
    EXPECT_EQ(s->bounds.max, Vector3(4, 8, 6));
    // The octree is built during the load even for one triangle, and it keeps the vertex indices
    // in the file's winding order.
    ASSERT_NE(s->octree, nullptr);
    EXPECT_EQ(s->octree->triangleCount, 1);
    EXPECT_EQ(s->octree->triangles[0], 0);
    EXPECT_EQ(s->octree->triangles[1], 2);
    EXPECT_EQ(s->octree->triangles[2], 1);
    EXPECT_TRUE(files.lines().empty()) << files.lines()[0];
}

// Each undefined token costs one byte and one log line, and reading resumes at the next byte. Had
// 200 swallowed anything after it, the box would be lost. The file ends on token 77 with no
// closing zero, which is accepted.
TEST_F(M5Reader, UndefinedTopLevelTokensAreLoggedAndPassedOver) {
    Bytes b = modeltest::header().u8v(1).u8v(2).u8v(200).add(oneTriangleObject("box")).u8v(77);
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->frames.count, 1);
    EXPECT_EQ(files.lines(),
              (std::vector<std::string>{"Unknown binary short int 1", "Unknown binary short int 2",
                                        "Unknown binary short int 200", "Unknown binary short int 77"}));
}

// A file of nothing but undefined tokens writes the first few and a count of
// the rest, also when the load then fails.
TEST_F(M5Reader, UndefinedTopLevelTokensPastTheFirstFewAreCounted) {
    struct Case {
        int tokens;
        bool camera; // a camera object ends the file, failing the load
    };
    // The cases sit on both sides of the limit: exactly at it no summary is written, and one past
    // it the summary says 1 more. Two million tokens still give only one extra line. The last case
    // checks that a failing load reports its 5 uncounted tokens too.
    const Case cases[] = {{M5_LOGGED_UNKNOWN_TOKENS, false},
                          {M5_LOGGED_UNKNOWN_TOKENS + 1, false},
                          {2000000, false},
                          {M5_LOGGED_UNKNOWN_TOKENS + 5, true}};
    for (const Case& c : cases) {
        modeltest::ModelFiles caseFiles;
        Bytes b = modeltest::header();
        b.raw(std::string(size_t(c.tokens), char(200)));
        if (c.camera)
            b.tok(M5Token::CAMERA_OBJECT);
        // In the cases without a camera this object shows that the reader came through the flood
        // in step. With the camera the load has already failed, so it makes no difference.
        b.add(oneTriangleObject("box"));
        const std::string file = caseFiles.write("flood.m5", b.data);
        std::unique_ptr<M5Scene> scene(M5FileLoader::loadModelFile(file));
        EXPECT_EQ(scene == nullptr, c.camera) << c.tokens;
        if (scene) {
            EXPECT_EQ(scene->frames.count, 1) << c.tokens;
        }
        std::vector<std::string> expected(M5_LOGGED_UNKNOWN_TOKENS, "Unknown binary short int 200");
        if (c.camera)
            expected.push_back("M5FileLoader::LoadM5File ERROR - file contained a camera object. That's no "
                               "longer supported");
        // The summary goes last, after the camera error, because the total is known only once
        // reading has stopped. It names the file by the path given to the loader.
        if (c.tokens > M5_LOGGED_UNKNOWN_TOKENS)
            expected.push_back("WARNING: M5FileLoader - " +
                               std::to_string(c.tokens - M5_LOGGED_UNKNOWN_TOKENS) +
                               " more unknown binary short ints in file '" + file + "'");
        std::vector<std::string> lines = caseFiles.lines();
        ASSERT_EQ(lines.size(), expected.size()) << c.tokens;
        EXPECT_EQ(lines, expected) << c.tokens;
    }
}

// Two indexes work together: the object picks an entry of the material list, and each submesh then
// picks a sub-material of it. Object "a" uses entry 0 with sub-indexes 1, 0 and 5, and object "b"
// uses entry 1.
TEST_F(M5Reader, SubmeshesTakeTheirOwnSubMaterialOfAMultiMaterial) {
    Bytes multi;
    multi.u8v(1)
        .tok(M5Token::MATERIAL_NAME)
        .str("multi")
        .tok(M5Token::MATERIAL_CLASS)
        .str("Multi/Sub-Object");
    // The count comes before the sub-materials, and each of those carries its own index ahead of
    // its body.
    multi.tok(M5Token::SUBMATERIAL_COUNT).i16v(2);
    multi.tok(M5Token::SUBMATERIAL).i16v(0).add(bitmapMaterial("red", "C:\\red.tga"));
    multi.tok(M5Token::SUBMATERIAL).i16v(1).add(bitmapMaterial("green", "C:\\green.BMP"));
    multi.close();
    Bytes b = modeltest::header().add(materialList({multi, bitmapMaterial("plain", "C:\\plain.tga")}));
    b.add(modeltest::object("a", 0,
                            {modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}, 1),
                             modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}, 0),
                             modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}, 5)}));
    // The entry "plain" has no sub-materials, so the submesh index 1 is ignored without a warning
    // and the material is used directly.
    b.add(modeltest::object("b", 1, {modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}, 1)}));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 2);
    ASSERT_EQ(scene->frames[0]->submeshes.count, 3);
    EXPECT_EQ(scene->materials[0].kind, MATERIAL_KIND_MULTI);
    EXPECT_EQ(scene->frames[0]->submeshes[0]->textureName, "textures/green.BMP");
    EXPECT_EQ(scene->frames[0]->submeshes[0]->alphaFlags[0], 0);
    EXPECT_EQ(scene->frames[0]->submeshes[1]->textureName, "textures/red.tga");
    EXPECT_EQ(scene->frames[0]->submeshes[1]->alphaFlags[0], 1);
    // An index the material does not have: the material itself.
    EXPECT_EQ(scene->frames[0]->submeshes[2]->textureName, "");
    EXPECT_EQ(scene->frames[1]->submeshes[0]->textureName, "textures/plain.tga");
    EXPECT_EQ(files.lines(), (std::vector<std::string>{
                                 "WARNING: submesh material index 5 but the material has 2 sub-materials"}));
}

// The kind follows whichever was read last, the class or a map: class then map gives 3, while map
// then class "Standard" gives 1. An unknown class gives 0.
TEST_F(M5Reader, MaterialKindAndBitmapPaths) {
    struct Case {
        Bytes body;
        int kind;
        std::string slot0, slot1, mapName, slot2 = "";
    };
    // The return type is deduced as a plain Bytes, so the caller gets a copy even if the chain
    // ends in a reference to the local b.
    auto map = [](M5Token slot, const std::string& bitmap) {
        Bytes b;
        return b.open(slot)
            .tok(M5Token::MAP_NAME)
            .str("map-" + bitmap)
            .tok(M5Token::MAP_BITMAP)
            .str(bitmap)
            .close();
    };
    std::vector<Case> cases;
    // An empty bitmap name is stored as "none", not as a bare "textures/".
    cases.push_back({Bytes().add(map(M5Token::MAP_SLOT_0, "")), 3, "none", "", "map-"});
    // Only the three leading characters go; the backslash inside the rest of the path stays as it
    // is.
    cases.push_back({Bytes().add(map(M5Token::MAP_SLOT_0, "C:\\maps\\wall.tga")), 3,
                     "textures/maps\\wall.tga", "", "map-C:\\maps\\wall.tga"});
    // A name shorter than the three characters to be dropped leaves nothing after the prefix, so
    // "ab" becomes "textures/".
    cases.push_back({Bytes().add(map(M5Token::MAP_SLOT_1, "ab")), 3, "", "textures/", "map-ab"});
    // A map in slot 3 leaves the three checked bitmap names empty, yet it still sets the kind and
    // the map name.
    cases.push_back({Bytes().add(map(M5Token::MAP_SLOT_3, "C:\\x.tga")), 3, "", "", "map-C:\\x.tga"});
    cases.push_back(
        {Bytes().tok(M5Token::MATERIAL_CLASS).str("Multi/Sub-Object").add(map(M5Token::MAP_SLOT_0, "C:\\a")),
         3, "textures/a", "", "map-C:\\a"});
    cases.push_back(
        {Bytes().add(map(M5Token::MAP_SLOT_2, "C:\\a")).tok(M5Token::MATERIAL_CLASS).str("Standard"), 1, "",
         "", "map-C:\\a", "textures/a"});
    cases.push_back({Bytes().tok(M5Token::MATERIAL_CLASS).str("Other"), 0, "", "", ""});
    for (size_t i = 0; i < cases.size(); ++i) {
        Bytes material;
        material.u8v(1).add(cases[i].body).close();
        std::unique_ptr<M5Scene> scene = load(modeltest::header().add(materialList({material})));
        ASSERT_NE(scene, nullptr) << "case " << i;
        const ModelMaterial& m = scene->materials[0];
        EXPECT_EQ(m.kind, cases[i].kind) << "case " << i;
        EXPECT_EQ(m.mapNames.bitmaps[0], cases[i].slot0) << "case " << i;
        EXPECT_EQ(m.mapNames.bitmaps[1], cases[i].slot1) << "case " << i;
        EXPECT_EQ(m.mapNames.bitmaps[2], cases[i].slot2) << "case " << i;
        EXPECT_EQ(m.mapNames.mapName, cases[i].mapName) << "case " << i;
    }
}

// The token numbers do not match the array positions: MATERIAL_COLOR_2 fills colors[0],
// MATERIAL_VALUE_2 fills values[0], and MAP_VALUE_3 fills mapValues[0]. The fields are written
// here in array order so that the expected values simply count up.
TEST_F(M5Reader, MaterialFieldsAndDefaults) {
    Bytes material;
    material.u8v(1).tok(M5Token::MATERIAL_COLOR_2).vec(1, 2, 3).tok(M5Token::MATERIAL_COLOR_1).vec(4, 5, 6);
    material.tok(M5Token::MATERIAL_COLOR_3).vec(7, 8, 9).tok(M5Token::MATERIAL_VALUE_2).f32(0.5f);
    material.tok(M5Token::MATERIAL_VALUE_1).f32(0.25f).tok(M5Token::TWO_SIDED);
    material.open(M5Token::MAP_SLOT_1).tok(M5Token::MAP_VALUE_3).f32(1).tok(M5Token::MAP_VALUE_4).f32(2);
    material.tok(M5Token::MAP_VALUE_1)
        .f32(3)
        .tok(M5Token::MAP_VALUE_2)
        .f32(4)
        .tok(M5Token::MAP_VALUE_5)
        .f32(5);
    material.tok(M5Token::MAP_TILE_U).u8v(0).tok(M5Token::MAP_TILE_V).u8v(7).close();
    material.close();
    Bytes b = modeltest::header().add(materialList({material}));
    b.add(oneTriangleObject("textured", 0)).add(oneTriangleObject("plain", -1));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    const ModelMaterial& m = scene->materials[0];
    EXPECT_EQ(m.colors[0], Vector3(1, 2, 3));
    EXPECT_EQ(m.colors[1], Vector3(4, 5, 6));
    EXPECT_EQ(m.colors[2], Vector3(7, 8, 9));
    EXPECT_EQ(m.values[0], 0.5f);
    EXPECT_EQ(m.values[1], 0.25f);
    EXPECT_EQ(m.twoSided, 1);
    EXPECT_EQ(m.mapFlags[1], 1);
    EXPECT_EQ(m.mapFlags[0], 0);
    const float maps[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.mapValues[i], maps[i]) << "map value " << i;
    EXPECT_EQ(m.tileU, 0);
    // The tile bytes are reduced to 0 or 1, so the 7 in the file is read as 1.
    EXPECT_EQ(m.tileV, 1);
    ASSERT_EQ(scene->frames.count, 2);
    Submesh* textured = scene->frames[0]->submeshes[0];
    EXPECT_EQ(textured->twoSided, 1);
    EXPECT_EQ(textured->tileU, 0);
    EXPECT_EQ(textured->tileV, 1);
    // The submesh takes values[0], which is 0.5, and not the 0.25 of values[1].
    EXPECT_EQ(textured->materialValue, 0.5f);
    // Index -1: the default material.
    Submesh* plain = scene->frames[1]->submeshes[0];
    EXPECT_EQ(plain->twoSided, 0);
    EXPECT_EQ(plain->tileU, 1);
    EXPECT_EQ(plain->tileV, 1);
    EXPECT_EQ(plain->textureName, "");
    EXPECT_EQ(plain->visible, 1);
}

TEST_F(M5Reader, BlendedSkinKeepsWeightsAboveTheMinimumRenormalised) {
    Bytes sub = modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2});
    sub.data.pop_back(); // reopen the submesh block
    // Each vertex now gets a count byte, then for each influence a 16-bit bone index, a float
    // weight and a vector. Dropped influences must still be read in full, or everything after them
    // would be out of step.
    sub.tok(M5Token::SKIN_BLENDED).u8v(0);
    // Vertex 0: 0.05 is dropped, 0.3 and 0.1 kept.
    sub.u8v(3).i16v(7).f32(0.05f).vec(0, 0, 0).i16v(8).f32(0.3f).vec(0, 0, 0).i16v(9).f32(0.1f).vec(0, 0, 0);
    // Vertex 1: nothing above the minimum.
    sub.u8v(2).i16v(1).f32(0.05f).vec(0, 0, 0).i16v(2).f32(0.01f).vec(0, 0, 0);
    // Vertex 2: twelve influences, of which the first ten are kept.
    sub.u8v(12);
    for (int k = 0; k < 12; ++k)
        sub.i16v(k).f32(1.0f).vec(9, 9, 9);
    sub.u8v(0);
    // Still in step: the colour track after the skin is read.
    sub.tok(M5Token::COLOR_TRACK).u8v(0).vec(10, 20, 30).vec(40, 50, 60).vec(70, 80, 90).u8v(0);
    sub.close();
    std::unique_ptr<M5Scene> scene = load(modeltest::header().add(modeltest::object("skinned", 0, {sub})));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 1);
    Submesh* s = scene->frames[0]->submeshes[0];
    ASSERT_NE(s->skin, nullptr);
    // The kept weights are divided by their own sum: 0.3 / 0.4 = 0.75 and 0.1 / 0.4 = 0.25. The
    // dropped 0.05 takes no part in that sum.
    ASSERT_EQ(s->skin[0]->count, 2);
    EXPECT_EQ(s->skin[0]->bones[0], 8);
    EXPECT_EQ(s->skin[0]->bones[1], 9);
    EXPECT_FLOAT_EQ(s->skin[0]->weights[0], 0.75f);
    EXPECT_FLOAT_EQ(s->skin[0]->weights[1], 0.25f);
    // With no weight kept there is no sum to divide by; the vertex ends with no influences and is
    // not given a substitute bone.
    EXPECT_EQ(s->skin[1]->count, 0);
    ASSERT_EQ(s->skin[2]->count, SKIN_MAX_INFLUENCES);
    for (int k = 0; k < SKIN_MAX_INFLUENCES; ++k) {
        EXPECT_EQ(s->skin[2]->bones[k], k) << "influence " << k;
        // Ten weights of 1 remain, so each becomes 1 / 10. Dividing by all twelve would give about
        // 0.083.
        EXPECT_FLOAT_EQ(s->skin[2]->weights[k], 0.1f) << "influence " << k;
    }
    ASSERT_NE(s->colors, nullptr);
    // The track holds three components per vertex, already on the 0 to 255 scale, and the alpha is
    // filled in as 255.
    EXPECT_EQ(s->colors[1], Color(40, 50, 60, 255));
    EXPECT_EQ(s->colors[2], Color(70, 80, 90, 255));
    // The skinned copies are filled during the load from the file's vertices, before any pose is
    // applied.
    ASSERT_NE(s->skinnedPositions, nullptr);
    EXPECT_EQ(s->skinnedPositions[1], Vector3(0, 1, 0));
    EXPECT_EQ(s->skinnedTexCoords[3], 1.0f);
    EXPECT_TRUE(files.lines().empty()) << files.lines()[0];
}

TEST_F(M5Reader, RigidSkinGivesOneFullWeightBonePerVertex) {
    Bytes sub = modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2});
    // Removes the byte that closes the submesh block so the skin can go inside it; close() on the
    // next line writes it again.
    sub.data.pop_back();
    // The rigid form has just one bone index per vertex, with no count and no weight. The file has
    // no bone list, and the indexes are kept as given.
    sub.tok(M5Token::SKIN_RIGID).u8v(0).i16v(3).i16v(1).i16v(0).u8v(0).close();
    std::unique_ptr<M5Scene> scene = load(modeltest::header().add(modeltest::object("rigid", 0, {sub})));
    ASSERT_NE(scene, nullptr);
    Submesh* s = scene->frames[0]->submeshes[0];
    const u16 bones[3] = {3, 1, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s->skin[i]->count, 1) << "vertex " << i;
        EXPECT_EQ(s->skin[i]->bones[0], bones[i]) << "vertex " << i;
        EXPECT_EQ(s->skin[i]->weights[0], 1.0f) << "vertex " << i;
    }
}

TEST_F(M5Reader, BonesAndHelperPoints) {
    Bytes b = modeltest::header();
    // Helper points change axes on reading: x is negated and y and z are swapped, so (1, 2, 3)
    // becomes (-1, 3, 2). Bone positions below keep the file's axes.
    b.tok(M5Token::HELPER_POINT).str("hinge").vec(1, 2, 3);
    b.open(M5Token::BONE_LIST).tok(M5Token::BONE_COUNT).i16v(2).open(M5Token::BONES);
    b.tok(M5Token::BONE).str("Spine2\tBiped01 Spine2").i16v(-1).vec(3, 4, 0).vec(0.5f, 0, 0);
    b.tok(M5Token::BONE).str("Head").i16v(0).vec(0, 10, 0).vec(0, 0, 0.25f);
    // Past the count: read whole and dropped.
    b.tok(M5Token::BONE).str("Extra").i16v(1).vec(1, 1, 1).vec(1, 1, 1);
    b.close().close();
    b.add(oneTriangleObject("after"));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->helperPoints.count, 1);
    EXPECT_EQ(scene->helperPoints[0]->name, "hinge");
    EXPECT_EQ(scene->helperPoints[0]->position, Vector3(-1, 3, 2));
    ASSERT_NE(scene->boneList, nullptr);
    ASSERT_EQ(scene->boneList->boneCount, 2);
    const Bone* bones = scene->boneList->bones;
    // A bone name ends at the first tab, so "Spine2\tBiped01 Spine2" is stored as "Spine2".
    EXPECT_EQ(bones[0].name, "Spine2");
    EXPECT_EQ(bones[0].parent, -1);
    EXPECT_EQ(bones[0].position, Vector3(3, 4, 0));
    EXPECT_EQ(bones[0].rotation, Vector3(0.5f, 0, 0));
    // The length is that of the bone's own position vector: the root of 3*3 + 4*4 is 5, and (0,
    // 10, 0) gives 10 for the next bone.
    EXPECT_EQ(bones[0].length, 5.0f);
    EXPECT_EQ(bones[1].name, "Head");
    EXPECT_EQ(bones[1].parent, 0);
    EXPECT_EQ(bones[1].length, 10.0f);
    // The object behind the bone list is found only if the surplus third bone was read to its end.
    EXPECT_EQ(scene->frames.count, 1);
}

TEST_F(M5Reader, ShadowFramesAreKeptApartAndWarned) {
    Bytes b = modeltest::header().add(oneTriangleObject("chair")).add(oneTriangleObject("chair_shadow"));
    // An object with a name but no submesh. It ends up in neither frame list and leaves only a
    // warning.
    Bytes empty;
    empty.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("lamp_shadow").close();
    b.add(empty);
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 1);
    EXPECT_EQ(scene->frames[0]->name, "chair");
    ASSERT_EQ(scene->shadowFrames.count, 1);
    EXPECT_EQ(scene->shadowFrames[0]->name, "chair_shadow");
    // The order matters: the line about disabled shadows comes after the one for the lamp, the
    // last object in the file, and appears once for two shadow names. The number 1082 is part of
    // the fixed text.
    EXPECT_EQ(files.lines(),
              (std::vector<std::string>{"WARNING: file '" + path("model.m5") +
                                            "' contains a frame 'lamp_shadow' with no meshes",
                                        "WARNING - shadow meshes currently disabled.. M5File, line 1082"}));
}

} // namespace
