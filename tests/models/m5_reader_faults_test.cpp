// The M5 reader on files built here that are damaged, cut short or lie about
// their counts, and on the hand-written fuzzing seeds. No graphics driver
// exists here, so submeshes keep only their memory copies.
#include "M5ReaderFixture.h"
#include "models/MeshNode.h"
#include "models/Submesh.h"

using modeltest::bitmapMaterial;
using modeltest::Bytes;
using modeltest::M5Reader;
using modeltest::materialList;
using modeltest::oneTriangleObject;

namespace {

// Whether a mesh block counts depends on its position alone, as the later blocks here are well
// formed too. The two objects cover both outcomes: a first block with geometry is kept and the
// second adds nothing to it, while an empty first block costs the object its place in the scene
// even though a full one follows.
TEST_F(M5Reader, OnlyTheFirstMeshBlockCounts) {
    Bytes b = modeltest::header();
    b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("two");
    // The size 2 marks this triangle. The second block uses the default size, so the bounds check
    // at the end shows which block the surviving submesh came from, which a count of 1 would not.
    b.open(M5Token::MESH)
        .tok(M5Token::SUBMESH_COUNT)
        .i16v(1)
        .add(modeltest::submesh(modeltest::triangleVertices(2.0f), {0, 1, 2}))
        .close();
    b.open(M5Token::MESH)
        .tok(M5Token::SUBMESH_COUNT)
        .i16v(2)
        .add(modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}))
        .add(modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}))
        .close();
    b.close();
    // The first mesh without submeshes: the object gets no geometry.
    b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("none").open(M5Token::MESH).close();
    b.open(M5Token::MESH)
        .tok(M5Token::SUBMESH_COUNT)
        .i16v(1)
        .add(modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}))
        .close();
    b.close();
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    // Two objects went in. The one without geometry is dropped with a warning, not kept as an
    // empty frame.
    ASSERT_EQ(scene->frames.count, 1);
    ASSERT_EQ(scene->frames[0]->submeshes.count, 1);
    EXPECT_EQ(scene->frames[0]->submeshes[0]->bounds.max, Vector3(2, 2, 0));
    EXPECT_EQ(files.lines(), (std::vector<std::string>{"WARNING: nrFrames = 2 but nrSubmeshes = 0",
                                                       "WARNING: file '" + path("model.m5") +
                                                           "' contains a frame 'none' with no meshes"}));
}

// One object collects every complaint that must not stop the load. The list at the end is compared
// whole, so the order of the messages, which follows the order of the tokens in the file, is
// checked along with their text.
TEST_F(M5Reader, ObjectMessagesAndSkippedSubmeshes) {
    Bytes b = modeltest::header();
    b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("odd").tok(M5Token::ANIMATED_MESH);
    b.tok(M5Token::ANIMATION_INFO).tok(M5Token::OBJECT_STRING).str("ignored");
    // A name inside the transform block belongs to that block. It must be consumed as a string but
    // must not replace the object's own name, which is still "odd" after loading.
    b.open(M5Token::NODE_TRANSFORM)
        .tok(M5Token::OBJECT_NAME)
        .str("dropped")
        .tok(M5Token::TRANSFORM_ROW_3)
        .vec(1, 2, 3);
    b.tok(M5Token::TRANSFORM_SCALAR).f32(2).close();
    b.open(M5Token::MESH).tok(M5Token::SUBMESH_COUNT).i16v(3);
    // The skin and colour tokens come before any vertex count, so the count is still 0 and their
    // arrays hold nothing: just the two framing zeros, with no records between them. Each token
    // gives its own warning, and reading goes on at the next one.
    b.open(M5Token::SUBMESH).tok(M5Token::SKIN_RIGID).u8v(0).u8v(0).tok(M5Token::SKIN_BLENDED).u8v(0).u8v(0);
    b.tok(M5Token::COLOR_TRACK)
        .u8v(0)
        .u8v(0)
        .tok(M5Token::VERTEX_COUNT)
        .i32v(0)
        .tok(M5Token::FACE_COUNT)
        .i32v(-4);
    b.close();
    b.add(modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2}));
    // This submesh has vertices but no face count at all. The "has 0 faces" warning comes with the
    // count token, so here only the final size check speaks, reporting 3 vertices and 0 faces.
    b.open(M5Token::SUBMESH).tok(M5Token::VERTEX_COUNT).i32v(3).tok(M5Token::VERTICES).u8v(0);
    // Three vertices of eight floats each: position, normal and texture coordinates.
    for (int i = 0; i < 24; ++i)
        b.f32(0.0f);
    b.u8v(0).close();
    b.close().close();
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 1);
    EXPECT_EQ(scene->frames[0]->name, "odd");
    EXPECT_EQ(scene->frames[0]->submeshes.count, 1);
    EXPECT_EQ(
        files.lines(),
        (std::vector<std::string>{
            "M5FileLoader::ParseGeometricObject ERROR - file contained an animated mesh - no longer "
            "supported",
            "M5FileLoader::ParseGeometricObject ERROR - Object had an animation infor block attached to it",
            "WARNING: Skinning token on mesh with 0 vertices",
            "WARNING: Blended skinning token on mesh with 0 vertices",
            "WARNING: Color track on mesh with 0 vertices", "WARNING: submesh has 0 vertices",
            "WARNING: submesh has 0 faces", "WARNING: Skipping mesh with invalid size (0 vertices, -4 faces)",
            "WARNING: Skipping mesh with invalid size (3 vertices, 0 faces)"}));
}

// An index outside the material array must not leave the reader standing at the start of the block
// that follows it. The block is still read member by member, with its strings and floats taken as
// payloads, and the result is dropped.
TEST_F(M5Reader, RejectedMaterialBlockIsReadWithoutTakingItsBytesForTokens) {
    // "Red" holds 'R' (MATERIAL_COUNT): read as tokens it would make a new
    // material array.
    Bytes bad;
    bad.u8v(1).tok(M5Token::MATERIAL_NAME).str("Red").tok(M5Token::MATERIAL_VALUE_1).f32(0.5f).close();
    Bytes b = modeltest::header();
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(1);
    // Indices start at 0, so with a count of 1 only index 0 is valid. The message prints the count
    // as the "max".
    b.tok(M5Token::MATERIAL).i16v(4).add(bad);
    // A valid material after the rejected one shows that the reader came out exactly at the end of
    // the bad block and that the array made for the count of 1 is still in place.
    b.tok(M5Token::MATERIAL).i16v(0).add(bitmapMaterial("kept", "C:\\k.tga"));
    b.close();
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->materialCount, 1);
    EXPECT_EQ(scene->materials[0].name, "kept");
    EXPECT_EQ(files.lines(), (std::vector<std::string>{"ERROR - material index read as 4 but max is 1"}));
}

// With 3 vertices the valid indices are 0 to 2, so 3 is the first one out of range. The whole
// submesh goes, not just the face, and its neighbour in the same object is unaffected.
TEST_F(M5Reader, FaceIndexBeyondTheVerticesSkipsTheSubmesh) {
    Bytes b = modeltest::header().add(
        modeltest::object("broken", 0,
                          {modeltest::submesh(modeltest::triangleVertices(), {0, 1, 3}),
                           modeltest::submesh(modeltest::triangleVertices(), {2, 1, 0})}));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 1);
    EXPECT_EQ(scene->frames[0]->submeshes.count, 1);
    EXPECT_EQ(files.lines(),
              (std::vector<std::string>{"WARNING: Skipping mesh with face index 3 beyond its 3 vertices"}));
}

// The limit lies on the number of indices, three per face: 21846 faces make 65538, more than 16
// bits hold, while 21845 make exactly 65535. The same triangle is repeated so that the vertex
// count stays at 3 and plays no part.
TEST_F(M5Reader, SubmeshBeyondSixteenBitCountsIsSkipped) {
    std::vector<int> faces;
    for (int i = 0; i < 21846; ++i)
        faces.insert(faces.end(), {0, 1, 2});
    // Dropping the last three indices takes one face off the second submesh, which puts it right
    // on the limit, where it must still load.
    Bytes b = modeltest::header().add(
        modeltest::object("big", 0,
                          {modeltest::submesh(modeltest::triangleVertices(), faces),
                           modeltest::submesh(modeltest::triangleVertices(),
                                              std::vector<int>(faces.begin(), faces.end() - 3))}));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 1);
    ASSERT_EQ(scene->frames[0]->submeshes.count, 1);
    EXPECT_EQ(scene->frames[0]->submeshes[0]->indexCount, 65535);
    EXPECT_EQ(files.lines(), (std::vector<std::string>{
                                 "WARNING: Skipping mesh with invalid size (3 vertices, 21846 faces)"}));
}

// A count is checked against the bytes left in the file before it is used, so a tiny file cannot
// ask for a huge array. A refused count leaves 0 behind, which is why the later size message says
// 0 vertices and 0 faces and not the numbers in the file.
TEST_F(M5Reader, CountsTheFileCannotHoldAreRefused) {
    Bytes b = modeltest::header();
    // The negative material count gives no message of its own: the first expected line is already
    // about the 30000 of the next list.
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(-3).close();
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(30000).close();
    b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("huge").open(M5Token::MESH);
    // This is the largest signed 32-bit value, so multiplying it by a record size in 32 bits would
    // overflow. The check has to refuse it without relying on such a product.
    b.tok(M5Token::SUBMESH_COUNT).i16v(1).open(M5Token::SUBMESH).tok(M5Token::VERTEX_COUNT).i32v(0x7FFFFFFF);
    b.tok(M5Token::FACE_COUNT).i32v(100000).close().close().close();
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->materialCount, 0);
    EXPECT_EQ(scene->materials, nullptr);
    EXPECT_EQ(scene->frames.count, 0);
    const std::string file = path("model.m5");
    EXPECT_EQ(files.lines(),
              (std::vector<std::string>{
                  "WARNING: M5FileLoader - material count 30000 does not fit in file '" + file + "'",
                  "WARNING: M5FileLoader - vertex count 2147483647 does not fit in file '" + file + "'",
                  "WARNING: M5FileLoader - face count 100000 does not fit in file '" + file + "'",
                  "WARNING: Skipping mesh with invalid size (0 vertices, 0 faces)",
                  "WARNING: file '" + file + "' contains a frame 'huge' with no meshes"}));
}

// A second count within the same block starts over. Arrays sized by the earlier count must go with
// it, or they would no longer match the number of vertices or materials.
TEST_F(M5Reader, RepeatedCountsReplaceTheirArrays) {
    Bytes sub;
    sub.open(M5Token::SUBMESH).tok(M5Token::VERTEX_COUNT).i32v(5).tok(M5Token::SKIN_RIGID).u8v(0);
    for (int i = 0; i < 5; ++i)
        sub.i16v(i);
    sub.u8v(0).tok(M5Token::COLOR_TRACK).u8v(0);
    for (int i = 0; i < 5; ++i)
        sub.vec(1, 1, 1);
    sub.u8v(0);
    // A smaller count after the skin and colours were sized for five.
    Bytes rest = modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2});
    // An opening is two bytes, the token and a 1. Without them the members continue the submesh
    // already open, and the close at the end of this data ends it.
    sub.raw(rest.data.substr(2)); // its members, without its own opening
    Bytes b = modeltest::header();
    // Going from 3 materials to 1 must leave a single slot, which the material at index 0 then
    // fills.
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(3).tok(M5Token::MATERIAL_COUNT).i16v(1);
    b.tok(M5Token::MATERIAL).i16v(0).add(bitmapMaterial("only", "C:\\o.tga")).close();
    b.add(modeltest::object("again", 0, {sub}));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->materialCount, 1);
    ASSERT_EQ(scene->frames.count, 1);
    Submesh* s = scene->frames[0]->submeshes[0];
    EXPECT_EQ(s->vertexCount, 3);
    // The skin and colours were read for five vertices and are not given again after the count of
    // 3, so none may remain.
    EXPECT_EQ(s->skin, nullptr);
    EXPECT_EQ(s->colors, nullptr);
    EXPECT_EQ(s->textureName, "textures/o.tga");
}

// The end of the file inside a vertex array: the values it still holds are
// read, each missing one is -1 and the record is built from that.
TEST_F(M5Reader, VerticesCutShortByTheEndReadTheMissingValuesAsMinusOne) {
    // The faces are written before the vertices because the vertex array runs into the end of the
    // file and nothing after it could be read. Their indices precede the vertex count, so they can
    // only be checked once the submesh is complete.
    Bytes b = modeltest::header();
    b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("cut").open(M5Token::MESH);
    b.tok(M5Token::SUBMESH_COUNT).i16v(1).open(M5Token::SUBMESH).tok(M5Token::FACE_COUNT).i32v(1);
    b.tok(M5Token::FACES).u8v(0).i16v(0).i16v(2).i16v(1).u8v(0).tok(M5Token::VERTEX_COUNT).i32v(3);
    // Three vertices need 3 * 32 = 96 bytes. Only 76 would follow the count without the padding;
    // with it there are 106.
    for (int i = 0; i < 30; ++i)
        b.tok(M5Token::PAD); // so that the count fits in what follows it
    b.tok(M5Token::VERTICES).u8v(0);
    const std::vector<modeltest::Vertex> v = modeltest::triangleVertices(4.0f);
    for (int i = 0; i < 2; ++i)
        b.f32(v[i].x).f32(v[i].y).f32(v[i].z).f32(v[i].nx).f32(v[i].ny).f32(v[i].nz).f32(v[i].u).f32(v[i].v);
    // After x and y just two bytes are left, too few for a float, so z and the five values after
    // it are missing. The framing zero and the close are used up as well, and the open blocks end
    // with the file.
    b.f32(v[2].x).f32(v[2].y).u8v(0).close(); // the third vertex's x and y, the frame, the close
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->frames.count, 1);
    ASSERT_EQ(scene->frames[0]->submeshes.count, 1);
    const Submesh* s = scene->frames[0]->submeshes[0];
    ASSERT_EQ(s->vertexCount, 3);
    EXPECT_EQ(s->positions[1].y, 4.0f);
    EXPECT_EQ(s->positions[2].x, 4.0f);
    EXPECT_EQ(s->positions[2].y, 0.0f);
    EXPECT_EQ(s->positions[2].z, -1.0f) << "the end came before the third vertex's z";
    // Several blocks are open when the file ends, yet the truncation is reported once.
    EXPECT_EQ(files.lines(), (std::vector<std::string>{"WARNING: M5FileLoader - file '" + path("model.m5") +
                                                       "' ends inside a block"}));
}

// A legacy mesh's vectors and triangles are passed over as single reads
// would pass them: whole when the file holds them (their bytes, 2s here,
// are never taken for tokens), else up to the end of the file.
TEST_F(M5Reader, LegacyMeshIsPassedOver) {
    // The first two numbers are what the block claims, the next two what is really written. A
    // claim larger than the file, such as 20000 vectors of 12 bytes, takes everything up to the
    // end with it; a negative one passes over nothing.
    struct Case {
        const char* what;
        int vectors;
        int triangles;
        int vectorsWritten;
        int trianglesWritten;
        bool swallowsTheRest;
    } cases[] = {
        {"whole", 2, 1, 2, 1, false},
        {"none", 0, 0, 0, 0, false},
        {"negative counts", -5, -1, 0, 0, false},
        {"more vectors than the file", 20000, 1, 2, 1, true},
        {"more triangles than the file", 1, 30000, 1, 4, true},
    };
    // Each case gets its own files and log, so the messages of one cannot show up in the next.
    for (const Case& c : cases) {
        modeltest::ModelFiles caseFiles;
        Bytes b = modeltest::header();
        b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("old").open(M5Token::MESH);
        b.tok(M5Token::LEGACY_MESH).u8v(0).u8v(0).i16v(c.vectors).u8v(0).i16v(c.triangles);
        for (int i = 0; i < c.vectorsWritten * 3; ++i)
            b.i32v(0x02020202);
        for (int i = 0; i < c.trianglesWritten * 3; ++i)
            b.i16v(0x0202);
        // An ordinary submesh follows in the same mesh block. It loads only if the reader stopped
        // exactly behind the legacy data; when that data swallows the rest, this count is lost
        // too, hence "nrSubmeshes = 0".
        b.u8v(0).tok(M5Token::SUBMESH_COUNT).i16v(1);
        b.add(modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2})).close().close();
        const std::string file = caseFiles.write("model.m5", b.data);
        std::unique_ptr<M5Scene> scene(M5FileLoader::loadModelFile(file));
        ASSERT_NE(scene, nullptr) << c.what;
        EXPECT_EQ(scene->frames.count, c.swallowsTheRest ? 0 : 1) << c.what;
        std::vector<std::string> expected;
        if (c.swallowsTheRest)
            expected = {"WARNING: M5FileLoader - file '" + file + "' ends inside a block",
                        "WARNING: nrFrames = 1 but nrSubmeshes = 0",
                        "WARNING: file '" + file + "' contains a frame 'old' with no meshes"};
        EXPECT_EQ(caseFiles.lines(), expected) << c.what;
    }
}

// A close that comes where an opening was expected must end the scene info block and not the file.
// The complete block and the object behind it show that reading goes on at top level.
TEST_F(M5Reader, StrayCloseEndsItsBlockOnly) {
    Bytes b = modeltest::header();
    b.tok(M5Token::SCENE_INFO).u8v(2); // no opening: the close ends it
    b.open(M5Token::SCENE_INFO).tok(M5Token::SCENE_STRING).str("scene").tok(M5Token::SCENE_VALUE_3).i16v(5);
    // The flag carries no payload. If a byte were read for it, that byte would be the close and
    // the block would run on into the object.
    b.tok(M5Token::SCENE_VECTOR_2).vec(1, 2, 3).tok(M5Token::SCENE_FLAG_1).close();
    b.add(oneTriangleObject("box"));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->frames.count, 1);
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // line, so taking the first is valid.
    EXPECT_TRUE(files.lines().empty()) << files.lines()[0];
}

// Nesting far beyond the limit must still be followed to its matching closes, or the object after
// the list would be read from the wrong place. The warning is given once, not for each level
// passed over.
TEST_F(M5Reader, DeeplyNestedSubMaterialsEnd) {
    Bytes b = modeltest::header();
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(1).tok(M5Token::MATERIAL).i16v(0).u8v(1);
    const int levels = 5000;
    for (int i = 0; i < levels; ++i)
        b.tok(M5Token::SUBMATERIAL_COUNT).i16v(1).tok(M5Token::SUBMATERIAL).i16v(0).u8v(1);
    b.tok(M5Token::MATERIAL_NAME).str("deep");
    for (int i = 0; i < levels; ++i)
        b.close();
    // One close for the outermost material and one for the list; the loop above closed only the
    // nested levels.
    b.close().close();
    b.add(oneTriangleObject("box"));
    std::unique_ptr<M5Scene> scene = load(b);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->frames.count, 1);
    EXPECT_EQ(files.count("WARNING: M5FileLoader - sub-materials nested too deep in file '" +
                          path("model.m5") + "'"),
              1u);
    const ModelMaterial* m = &scene->materials[0];
    int depth = 0;
    // Each kept material holds one sub-material, so walking down counts the levels, with the
    // outermost as 0. The last slot reached was made by its parent's count, but its own block lies
    // beyond the limit and is not stored.
    while (m->subMaterialCount == 1) {
        m = &m->subMaterials[0];
        ++depth;
    }
    EXPECT_EQ(depth, M5_MAX_MATERIAL_DEPTH);
}

// Every prefix of a file using most of the format ends, with a scene or null
// and at most one truncation warning.
TEST_F(M5Reader, EveryPrefixOfARichFileEnds) {
    Bytes multi;
    multi.u8v(1).tok(M5Token::MATERIAL_CLASS).str("Multi/Sub-Object").tok(M5Token::SUBMATERIAL_COUNT).i16v(1);
    multi.tok(M5Token::SUBMATERIAL).i16v(0).add(bitmapMaterial("s", "C:\\s.tga")).close();
    Bytes sub = modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2});
    // Takes off the closing byte so that a blended skin and a key track can be added to the same
    // submesh, which is then closed again.
    sub.data.pop_back();
    sub.tok(M5Token::SKIN_BLENDED).u8v(0);
    // One record for each of the three vertices: a single influence, by bone 0 with weight 1 and a
    // zero offset.
    for (int i = 0; i < 3; ++i)
        sub.u8v(1).i16v(0).f32(1).vec(0, 0, 0);
    sub.u8v(0).open(M5Token::KEY_TRACK).tok(M5Token::TRACK_KEY).i16v(1).vec(1, 2, 3).close().close();
    Bytes full = modeltest::header().add(materialList({multi}));
    full.open(M5Token::BONE_LIST).tok(M5Token::BONE_COUNT).i16v(1).open(M5Token::BONES);
    full.tok(M5Token::BONE).str("root").i16v(-1).vec(0, 1, 0).vec(0, 0, 0).close().close();
    full.add(modeltest::object("obj", 0, {sub})).tok(M5Token::HELPER_POINT).str("h").vec(1, 2, 3).u8v(0);
    // The complete file is loaded first to prove that its parts are really understood. If the
    // reader gave up early, the prefixes would pass without testing much.
    std::unique_ptr<M5Scene> whole = load(full);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->frames.count, 1);
    ASSERT_EQ(whole->frames[0]->submeshes[0]->skin[2]->count, 1);
    ASSERT_EQ(whole->helperPoints.count, 1);
    // The cuts fall at each byte, so also within tokens' payloads, counts and strings. With fewer
    // than two bytes there is no scene; from two on there is one, however little it holds.
    for (size_t n = 0; n < full.data.size(); ++n) {
        modeltest::ModelFiles prefixFiles;
        std::unique_ptr<M5Scene> scene(
            M5FileLoader::loadModelFile(prefixFiles.write("p.m5", full.data.substr(0, n))));
        EXPECT_EQ(scene == nullptr, n < 2) << "prefix " << n;
        // At most one, not exactly one, because a cut between two top-level blocks leaves nothing
        // open to warn about.
        EXPECT_LE(prefixFiles.count("WARNING: M5FileLoader - file '" + prefixFiles.base +
                                    "p.m5' ends inside a block"),
                  1u)
            << "prefix " << n;
    }
}

// The fuzzing seeds are written by hand from the format; they must read as
// the models they stand for.
TEST(M5ReaderSeeds, HandWrittenSeedsReadAsModels) {
    struct Case {
        const char* file;
        int frames, shadowFrames, materials;
        bool bones;
    };
    const Case cases[] = {{"empty.m5", 0, 0, 0, false},
                          {"triangle.m5", 1, 0, 1, false},
                          {"multi.m5", 1, 1, 1, false},
                          {"skinned.m5", 1, 0, 0, true}};
    for (const Case& c : cases) {
        // The seeds are read from the source tree, so this object writes no file here. It is made
        // before the load so that its log holds the messages of this one seed.
        modeltest::ModelFiles files;
        std::string path = testsupport::sourceDir() + "/tests/fuzz/corpus/m5/" + c.file;
        std::unique_ptr<M5Scene> scene(M5FileLoader::loadModelFile(path));
        ASSERT_NE(scene, nullptr) << c.file;
        EXPECT_EQ(scene->frames.count, c.frames) << c.file;
        EXPECT_EQ(scene->shadowFrames.count, c.shadowFrames) << c.file;
        EXPECT_EQ(scene->materialCount, c.materials) << c.file;
        EXPECT_EQ(scene->boneList != nullptr, c.bones) << c.file;
        std::vector<std::string> expected;
        // The shadow mesh is still counted among the shadow frames although the message calls them
        // disabled. The line number is part of the message text and has to match as it stands.
        if (c.shadowFrames)
            expected.push_back("WARNING - shadow meshes currently disabled.. M5File, line 1082");
        EXPECT_EQ(files.lines(), expected) << c.file;
    }
}

} // namespace
