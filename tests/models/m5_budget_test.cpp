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
