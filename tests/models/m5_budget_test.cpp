// What one M5 file can make the reader allocate: every byte it builds is
// counted by a replaced global operator new while the load runs, and must
// stay within the budget the file's size gives it. Crafted files that ask
// for far more are refused with one log line; the generated furniture loads
// whole with room to spare; an octree that runs out of room stays unsplit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "HeapCount.h"
#include "ModelTestSupport.h"
#include "core/Stream.h"
#include "models/M5FileLoader.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"

namespace {

using heapcount::heap;

const char* const REFUSED = "asks for more memory than its size allows";

struct LoadResult {
    size_t peak = 0;
    bool scene = false;
    int refusals = 0;
    int frames = 0, submeshes = 0;
    int unsplit = 0; // octrees left unsplit for want of room
};

LoadResult load(const std::string& bytes) {
    modeltest::ModelFiles files;
    LoadResult r;
    {
        InStream in(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
        heap.live = heap.peak = 0;
        heap.on = true;
        M5FileLoader loader;
        M5Scene* scene = loader.loadFromStream(in, "crafted.m5");
        heap.on = false;
        r.peak = heap.peak;
        r.scene = scene != nullptr;
        if (scene) {
            r.frames = scene->frames.count;
            for (MeshNode* node : scene->frames)
                r.submeshes += node->submeshes.count;
        }
        delete scene;
    }
    for (const std::string& l : files.lines())
        if (l.find(REFUSED) != std::string::npos)
            ++r.refusals;
        else if (l.find("is left unsplit") != std::string::npos)
            ++r.unsplit;
    return r;
}

// What the load may take beyond the budget: the strings it reads before it
// keeps them (never longer than the file).
size_t allowed(size_t fileSize) {
    return static_cast<size_t>(m5LoadBudget(fileSize)) + fileSize + 4096;
}

modeltest::Bytes padding(size_t n) {
    modeltest::Bytes b;
    for (size_t i = 0; i < n; ++i)
        b.u8v(255);
    return b;
}

TEST(M5Budget, CraftedCountsAreRefusedWithinTheBudget) {
    // 200 materials of 32767 sub-materials each: nine bytes a material ask
    // for some ten megabytes; the padding lets every count pass the check
    // against the bytes left.
    modeltest::Bytes materials = modeltest::header();
    materials.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(200);
    for (int i = 0; i < 200; ++i)
        materials.tok(M5Token::MATERIAL).i16v(i).u8v(1).tok(M5Token::SUBMATERIAL_COUNT).i16v(32767).close();
    materials.close().add(padding(40000));

    // Twenty thousand objects of three bytes each, every one a record, a
    // mesh block and a node.
    modeltest::Bytes objects = modeltest::header();
    for (int i = 0; i < 20000; ++i)
        objects.open(M5Token::GEOM_OBJECT).open(M5Token::MESH).close().close();

    // One submesh of 21845 faces repeated: each fits the bytes left, not
    // the budget many times over.
    modeltest::Bytes faces = modeltest::header();
    faces.open(M5Token::GEOM_OBJECT).open(M5Token::MESH).tok(M5Token::SUBMESH_COUNT).i16v(200);
    for (int i = 0; i < 200; ++i)
        faces.open(M5Token::SUBMESH).tok(M5Token::FACE_COUNT).i32v(21845).close();
    faces.close().close().add(padding(21845 * 6));

    const struct {
        const char* name;
        const modeltest::Bytes& file;
    } cases[] = {{"sub-materials", materials}, {"objects", objects}, {"faces", faces}};
    for (const auto& c : cases) {
        const LoadResult r = load(c.file.data);
        EXPECT_TRUE(r.scene) << c.name << ": what fits is kept";
        EXPECT_EQ(r.refusals, 1) << c.name;
        RecordProperty(std::string(c.name) + " peak bytes", std::to_string(r.peak));
        EXPECT_LE(r.peak, allowed(c.file.data.size()))
            << c.name << ": " << r.peak << " bytes for a file of " << c.file.data.size();
    }
}

TEST(M5Budget, GeneratedFurnitureLoadsWholeWellWithinIt) {
    const std::string dir = testsupport::binaryDir() + "/bin/uw1module/";
    for (const char* name : {"table.m5", "chair.m5", "bench.m5", "cupboard.m5"}) {
        const std::string bytes = testsupport::readFile(dir + name);
        ASSERT_FALSE(bytes.empty()) << name;
        const LoadResult r = load(bytes);
        EXPECT_TRUE(r.scene) << name;
        EXPECT_EQ(r.refusals, 0) << name;
        EXPECT_GT(r.submeshes, 0) << name;
        // A model needs a few bytes per byte of its file: the budget leaves
        // room for several times that.
        EXPECT_LE(r.peak, bytes.size() * M5_LOAD_BYTES_PER_FILE_BYTE / 2) << name << ": " << r.peak;
        RecordProperty(std::string(name) + " bytes per file byte",
                       std::to_string(static_cast<double>(r.peak) / static_cast<double>(bytes.size())));
    }
}

// A grid of side x side vertices in the plane y = 0 from x0, two triangles
// a cell: dense geometry as a modeller exports it.
modeltest::Bytes gridSubmesh(int side, float x0) {
    std::vector<modeltest::Vertex> vertices;
    std::vector<int> faces;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            vertices.push_back({x0 + static_cast<float>(i), 0, static_cast<float>(j), 0, 1, 0,
                                static_cast<float>(i) / static_cast<float>(side),
                                static_cast<float>(j) / static_cast<float>(side)});
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            faces.insert(faces.end(), {a, c, b, b, c, d});
        }
    }
    return modeltest::submesh(vertices, faces);
}

// A meshless object as a modeller writes a dummy: a name and nothing else.
modeltest::Bytes meshless(int i) {
    modeltest::Bytes b;
    b.open(M5Token::GEOM_OBJECT).tok(M5Token::OBJECT_NAME).str("dummy" + std::to_string(i)).close();
    return b;
}

TEST(M5Budget, ModelsOfLegitimateSizeLoadWhole) {
    const modeltest::Bytes triangle = modeltest::submesh(modeltest::triangleVertices(), {0, 1, 2});

    modeltest::Bytes small = modeltest::header();
    for (int i = 0; i < 2000; ++i)
        small.add(modeltest::object("o" + std::to_string(i), -1, {triangle}));

    // Dummies before and after the geometry, helper points after it.
    modeltest::Bytes helpers = modeltest::header();
    for (int i = 0; i < 1000; ++i)
        helpers.add(meshless(i));
    helpers.add(modeltest::object("body", -1, {triangle}));
    for (int i = 0; i < 1000; ++i)
        helpers.add(meshless(1000 + i));
    for (int i = 0; i < 1000; ++i)
        helpers.tok(M5Token::HELPER_POINT).str("point" + std::to_string(i)).vec(1, 2, 3);

    modeltest::Bytes submeshes = modeltest::header();
    submeshes.add(modeltest::object("many", -1, std::vector<modeltest::Bytes>(3000, triangle)));

    // Key tracks of many keys each.
    modeltest::Bytes tracks = modeltest::header();
    {
        modeltest::Bytes s;
        s.open(M5Token::SUBMESH).raw(triangle.data.substr(2, triangle.data.size() - 3));
        for (int t = 0; t < 8; ++t) {
            s.open(M5Token::KEY_TRACK);
            for (int k = 0; k < 5000; ++k)
                s.tok(M5Token::TRACK_KEY).i16v(k).vec(1, 2, 3);
            s.close();
        }
        s.close();
        tracks.add(modeltest::object("tracked", -1, {s}));
    }

    const struct {
        const char* name;
        const modeltest::Bytes& file;
        int frames, submeshes;
    } cases[] = {{"small objects", small, 2000, 2000},
                 {"dummies around the geometry", helpers, 1, 1},
                 {"many submeshes", submeshes, 1, 3000},
                 {"long key tracks", tracks, 1, 1}};
    for (const auto& c : cases) {
        const LoadResult r = load(c.file.data);
        EXPECT_TRUE(r.scene) << c.name;
        EXPECT_EQ(r.refusals, 0) << c.name;
        EXPECT_EQ(r.frames, c.frames) << c.name;
        EXPECT_EQ(r.submeshes, c.submeshes) << c.name;
        EXPECT_LE(r.peak, allowed(c.file.data.size()))
            << c.name << ": " << r.peak << " bytes for a file of " << c.file.data.size();
        RecordProperty(std::string(c.name) + " bytes per file byte",
                       std::to_string(static_cast<double>(r.peak) / static_cast<double>(c.file.data.size())));
    }
}

// "The rest" of a file is what follows the refusal: geometry read before it
// is built and kept, whatever the refused part asked for.
TEST(M5Budget, GeometryReadBeforeARefusalIsKept) {
    modeltest::Bytes b = modeltest::header();
    b.add(modeltest::object("kept", -1, {gridSubmesh(20, 0), gridSubmesh(20, 100)}));
    b.open(M5Token::GEOM_OBJECT).open(M5Token::MESH).tok(M5Token::SUBMESH_COUNT).i16v(200);
    for (int i = 0; i < 200; ++i)
        b.open(M5Token::SUBMESH).tok(M5Token::FACE_COUNT).i32v(21845).close();
    b.close().close().add(padding(21845 * 6));
    const LoadResult r = load(b.data);
    ASSERT_TRUE(r.scene);
    EXPECT_EQ(r.refusals, 1);
    EXPECT_EQ(r.frames, 1);
    EXPECT_EQ(r.submeshes, 2);
    EXPECT_LE(r.peak, allowed(b.data.size()));
}

// Dense geometry of 100 megabytes: submeshes as large as the format allows,
// every one built and split, within the budget the file's size gives.
TEST(M5Budget, AHundredMegabytesOfGeometryLoadWhole) {
    const modeltest::Bytes grid = gridSubmesh(105, 0);
    const size_t perObject = 20;
    const size_t objects = (100u * 1000 * 1000) / (perObject * grid.data.size()) + 1;
    modeltest::Bytes b = modeltest::header();
    for (size_t o = 0; o < objects; ++o)
        b.add(modeltest::object("part" + std::to_string(o), -1,
                                std::vector<modeltest::Bytes>(perObject, grid)));
    ASSERT_GE(b.data.size(), 100u * 1000 * 1000);
    const LoadResult r = load(b.data);
    ASSERT_TRUE(r.scene);
    EXPECT_EQ(r.refusals, 0);
    EXPECT_EQ(r.unsplit, 0);
    EXPECT_EQ(r.frames, static_cast<int>(objects));
    EXPECT_EQ(r.submeshes, static_cast<int>(objects * perObject));
    EXPECT_LE(r.peak, allowed(b.data.size()));
    RecordProperty("bytes per file byte",
                   std::to_string(static_cast<double>(r.peak) / static_cast<double>(b.data.size())));
}

// 300 triangles spread along x over 3000 units: the root splits.
struct Soup {
    std::vector<Vector3> positions;
    std::vector<u16> faces;
    Soup() {
        for (int i = 0; i < 300; ++i) {
            const float x = 10.0f * static_cast<float>(i);
            positions.push_back(Vector3(x, 0, 0));
            positions.push_back(Vector3(x + 5, 5, 0));
            positions.push_back(Vector3(x, 5, 5));
            for (int k = 0; k < 3; ++k)
                faces.push_back(static_cast<u16>(3 * i + k));
        }
    }
    void build(OcTree& tree) {
        tree.init(0, 0, 0, 2995, 5, 5, positions.data(), static_cast<int>(positions.size()), 300,
                  OCTREE_ROOT_MAX_TRIANGLES);
        for (int t = 0; t < 300; ++t)
            tree.addTriangle(faces[3 * t], faces[3 * t + 1], faces[3 * t + 2]);
    }
};

TEST(M5Budget, OctreeSplitsWithinItsAllowanceOrStaysALeaf) {
    Soup soup;
    OcTree free;
    soup.build(free);
    ASSERT_TRUE(free.needsSplit());
    free.split();
    ASSERT_EQ(free.leaf, 0);

    OcTree within;
    soup.build(within);
    OcTreeAllowance ample{1u << 20};
    within.split(ample);
    EXPECT_FALSE(ample.refused);
    EXPECT_EQ(within.leaf, 0);
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(within.children[i], nullptr);
        EXPECT_EQ(within.children[i]->triangleCount, free.children[i]->triangleCount) << i;
        if (within.children[i]->triangleCount == 0) {
            EXPECT_EQ(within.children[i]->triangles, nullptr) << "an empty child keeps no list";
        }
    }
    EXPECT_LT(ample.bytes, 1u << 20) << "the kept nodes are paid for";

    OcTree tight;
    soup.build(tight);
    OcTreeAllowance small{1000};
    tight.split(small);
    EXPECT_TRUE(small.refused);
    EXPECT_EQ(tight.leaf, 1);
    EXPECT_EQ(tight.triangleCount, 300) << "the leaf keeps every triangle";
    EXPECT_EQ(small.bytes, 1000u) << "nothing taken for a split not made";
}

} // namespace
