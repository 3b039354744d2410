// Model instances on the headless device: what load makes of each kind of
// file, the device meshes and render settings of the submeshes, and frames
// drawn and read back.
#include "models/ModelInstance.h"

#include <cstring>
#include <memory>

#include "CollisionSupport.h"
#include "FrameReadback.h"
#include "ModelTestSupport.h"
#include "graphics/DX9Mesh.h"
#include "models/Animation.h"
#include "models/Collision.h"
#include "models/M5Scene.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"
#include "tests/graphics/GfxTestSupport.h"

using modeltest::Bytes;
using modeltest::Vertex;

namespace {

// The background frame() clears to, in the 0x00RRGGBB form of the read-back pixels, so it carries
// no alpha. The tests draw only white and red, so a pixel equal to this value means that nothing
// was drawn there.
const u32 CLEAR = 0xFF00FF;

// Builds one closed material block. With an empty bitmap name the whole map slot is left out; with
// a name, the slot also carries a U tiling value of 0 and no V value, which is why
// RenderSettingsFollowTheMaterial expects tileU off but tileV on for mapped materials.
Bytes material(const std::string& name, const std::string& bitmap, bool twoSided = false) {
    Bytes b;
    b.u8v(1).tok(M5Token::MATERIAL_NAME).str(name).tok(M5Token::MATERIAL_CLASS).str("Standard");
    if (twoSided)
        b.tok(M5Token::TWO_SIDED);
    if (!bitmap.empty()) {
        b.open(M5Token::MAP_SLOT_0).tok(M5Token::MAP_BITMAP).str(bitmap);
        b.tok(M5Token::MAP_TILE_U).u8v(0).close();
    }
    return b.close();
}

// Writes the count first, then each material behind its index. Objects refer to a material by that
// position: in DrawnModelAppearsInTheFrame, object "red" with material 1 gets the second list
// entry.
Bytes materials(const std::vector<Bytes>& list) {
    Bytes b;
    b.open(M5Token::MATERIAL_LIST).tok(M5Token::MATERIAL_COUNT).i16v(static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        b.tok(M5Token::MATERIAL).i16v(static_cast<int>(i)).add(list[i]);
    return b.close();
}

// A square of side 2 around (cx, cy) at depth z, facing -z; reversed, it
// faces +z.
Bytes square(float cx, float cy, float z, bool reversed = false) {
    // Each vertex is position, normal, then u and v, running from the lower left corner clockwise
    // as seen from -z. The v coordinate is 1 at the bottom edge and 0 at the top.
    std::vector<Vertex> v = {{cx - 1, cy - 1, z, 0, 0, -1, 0, 1},
                             {cx - 1, cy + 1, z, 0, 0, -1, 0, 0},
                             {cx + 1, cy + 1, z, 0, 0, -1, 1, 0},
                             {cx + 1, cy - 1, z, 0, 0, -1, 1, 1}};
    // Only the winding changes when reversed; the normals still point to -z. A test that sees a
    // reversed square culled therefore shows the effect of the index order, not of the normals.
    std::vector<int> faces =
        reversed ? std::vector<int>{0, 2, 1, 0, 3, 2} : std::vector<int>{0, 1, 2, 0, 2, 3};
    return modeltest::submesh(v, faces);
}

class ModelInstanceTest : public gfxtest::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // the driver without checking it again.
        ASSERT_TRUE(start());
        // Without lighting, an untextured surface comes out plain white and a textured one in its
        // texture's colour, so the pixel tests can compare exact values.
        driver->setLighting(false);
    }
    std::string model(const std::string& name, const Bytes& bytes) { return addFile(name, bytes.data); }

    // One frame of the instance seen from (0, 0, -5) toward +z; the back
    // buffer's pixels, 0x00RRGGBB.
    std::vector<u32> frame(ModelInstance& instance) {
        // Stays empty when the scene cannot begin. A caller must check for that before calling
        // at(), which throws on an empty vector.
        std::vector<u32> pixels;
        // As the camera gives it: the target one unit along the view.
        driver->setViewLookAt(Vector3(0, 0, -5), Vector3(0, 0, -4), Vector3(0, 1, 0));
        // The first argument is the vertical field of view in radians. at() depends on this value
        // and on the camera distance of 5, so a change here must be repeated there.
        driver->setPerspective(1.0f, static_cast<float>(driver->height) / static_cast<float>(driver->width),
                               0.1f, 100.0f);
        if (!driver->beginScene())
            return pixels;
        driver->resetState();
        driver->clear(Color(255.0f, 0.0f, 255.0f, 255.0f), CLEAR_ALL);
        drawResult = instance.draw();
        driver->endScene();
        // Read after the scene has ended but before present(), since presenting may leave the
        // contents of the back buffer undefined.
        pixels = testsupport::readBackBuffer(driver);
        driver->present();
        return pixels;
    }
    // The pixel at a point of the z = 0 plane.
    u32 at(const std::vector<u32>& pixels, float x, float y) const {
        // Half the view's height at z = 0 is 5 * tan(0.5), about 2.73 units. Both axes are scaled
        // by the pixel height, because pixels are square, and y is flipped since rows count
        // downward. With a height of 600, y = 1.5 gives 300 - 1.5 / 2.73 * 300, which is row 135.
        float scale = 1.0f / (5.0f * std::tan(0.5f));
        int px = static_cast<int>(driver->width * 0.5f + x * scale * driver->height * 0.5f);
        int py = static_cast<int>(driver->height * 0.5f - y * scale * driver->height * 0.5f);
        return pixels.at(static_cast<size_t>(py * driver->width + px));
    }
    // What the last draw() in frame() returned, kept here because frame() itself returns the
    // pixels. It does not change when the scene could not begin.
    bool drawResult = false;
};

// Runs one load for each kind of input and checks the return value, the state left in the
// instance, the result of drawing it and the exact log lines. The files differ in one respect at a
// time: toplevel objects, a skeleton, and an animation file of the same base name beside the
// model.
TEST_F(ModelInstanceTest, LoadOutcomes) {
    std::string plain =
        model("plain.m5", modeltest::header().add(modeltest::object("box", -1, {square(0, 0, 0)})));
    std::string empty = model("empty.m5", modeltest::header());
    std::string boned = model(
        "boned.m5",
        modeltest::header().add(modeltest::skeleton(2)).add(modeltest::object("b", -1, {square(0, 0, 0)})));
    std::string animated = model(
        "walker.m5",
        modeltest::header().add(modeltest::skeleton(2)).add(modeltest::object("w", -1, {square(0, 0, 0)})));
    std::string misfit = model("misfit.m5", modeltest::header().add(modeltest::skeleton(3)));
    Bytes anm;
    anm.i16v(1).i16v(2);
    // The same bytes are stored under two names. They fit the two bones of walker.m5 but not the
    // three of misfit.m5, so the skeleton alone decides whether the animation is accepted.
    for (int i = 0; i < 12; ++i)
        anm.f32(0.0f);
    addFile("walker.anm", anm.data);
    addFile("misfit.anm", anm.data);
    struct Case {
        std::string file;
        bool result;
        bool scene;
        bool draws;
        int frames;
        bool animation;
        std::vector<std::string> lines;
    };
    // An empty name is a success that leaves no scene and draws nothing. A file without toplevels
    // also succeeds, with a warning, and still draws although it has no nodes. An animation that
    // does not fit is logged and dropped without failing the load.
    const Case cases[] = {
        {"", true, false, false, 0, false, {}},
        {"chair.OBJ", false, false, false, 0, false, {"ERROR - trying to load file 'chair.OBJ' as a model"}},
        {base + "missing.m5",
         false,
         false,
         false,
         0,
         false,
         {"WARNING: Failed to load OBJ file '" + base + "missing.m5'"}},
        {empty,
         true,
         true,
         true,
         0,
         false,
         {"WARNING: model " + empty + " doesn't contain any toplevels (objects in MAX)"}},
        {plain, true, true, true, 1, false, {}},
        {boned, true, true, true, 1, false, {}},
        {animated, true, true, true, 1, true, {}},
        {misfit,
         true,
         true,
         true,
         0,
         false,
         {"WARNING: model " + misfit + " doesn't contain any toplevels (objects in MAX)",
          "cannot load misfit.anm into animation because the animation does not fit the biped"}},
    };
    for (const Case& c : cases) {
        // The log keeps growing through the test, so each case compares only the lines added after
        // this point. They are collected after the draw, so a line written by draw() would fail
        // the case too.
        size_t before = logLines().size();
        ModelInstance instance;
        EXPECT_EQ(instance.load(c.file), c.result) << c.file;
        // Returning true and being loaded are not the same: the empty name returns true but leaves
        // loaded at 0.
        EXPECT_EQ(instance.loaded, c.result && !c.file.empty() ? 1 : 0) << c.file;
        EXPECT_EQ(instance.getMeshNodes() != nullptr, c.scene) << c.file;
        if (instance.getMeshNodes()) {
            EXPECT_EQ(instance.getMeshNodes()->count, c.frames) << c.file;
        }
        EXPECT_EQ(instance.animation != nullptr, c.animation) << c.file;
        if (instance.animation) {
            EXPECT_EQ(instance.animation->playing, 1) << c.file;
        }
        // Bone matrices follow the skeleton, not the animation: boned.m5 has no animation file and
        // misfit.m5 has its animation refused, yet both get them.
        EXPECT_EQ(instance.boneMatrices != nullptr, c.file == boned || c.file == animated || c.file == misfit)
            << c.file;
        ASSERT_TRUE(driver->beginScene());
        EXPECT_EQ(instance.draw(), c.draws) << c.file;
        driver->endScene();
        std::vector<std::string> lines = logLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), c.lines)
            << c.file;
    }
    // The skeleton's bind pose is in place: bone 1 sits two units up.
    ModelInstance instance;
    ASSERT_TRUE(instance.load(animated));
    // The inverse matrix undoes the bind placement, so a bone at y = +2 shows up as -2 in the y
    // entry of the translation row.
    EXPECT_FLOAT_EQ(instance.scene->boneList->inverseBindMatrices[1].m[3][1], -2.0f);
}

// Every instance that names one file shares its decoded scene and the
// keyframes of its animation, read once and kept while an instance holds
// them; each instance still writes its load's lines and plays on a clock of
// its own.
TEST_F(ModelInstanceTest, InstancesOfOneFileShareItsSceneAndKeyframesButNotTheirClocks) {
    std::string misfit = model("misfit.m5", modeltest::header().add(modeltest::skeleton(3)));
    std::string animated = model(
        "walker.m5",
        modeltest::header().add(modeltest::skeleton(2)).add(modeltest::object("w", -1, {square(0, 0, 0)})));
    Bytes anm;
    anm.i16v(1).i16v(2);
    for (int i = 0; i < 12; ++i)
        anm.f32(0.0f);
    addFile("walker.anm", anm.data);
    addFile("misfit.anm", anm.data);

    // The counter is static and other tests raise it as well, so only its growth from this value
    // is checked.
    const u32 read = ModelInstance::scenesRead;
    const size_t before = logLines().size();
    {
        // This inner scope destroys all chairs and walkers at its end, which the last load of the
        // test needs in order to find nothing still held.
        std::vector<std::unique_ptr<ModelInstance>> chairs;
        for (int i = 0; i < 5; ++i) {
            chairs.push_back(std::make_unique<ModelInstance>());
            ASSERT_TRUE(chairs.back()->load(misfit));
        }
        EXPECT_EQ(ModelInstance::scenesRead, read + 1);
        EXPECT_EQ(chairs[4]->scene, chairs[0]->scene);
        // Another name of the same file shares it too.
        chairs.push_back(std::make_unique<ModelInstance>());
        // The path must begin with the base folder, otherwise cutting off that many characters
        // would not give a relative name for the same file.
        ASSERT_EQ(misfit.rfind(base, 0), 0u);
        ASSERT_TRUE(chairs.back()->load(misfit.substr(base.size()))) << "named from the program's folder";
        EXPECT_EQ(chairs.back()->scene, chairs[0]->scene);
        EXPECT_EQ(ModelInstance::scenesRead, read + 1);
        const std::vector<std::string> lines = logLines();
        // Six loads, each with the lines its own load would write: the
        // other name is named as it was asked for.
        std::vector<std::string> expected;
        // Six loads give twelve lines although the file was read once. The first line of each pair
        // repeats the model name as it was passed in; the second names the animation file alone
        // and is the same for both spellings.
        for (int i = 0; i < 6; ++i) {
            expected.push_back("WARNING: model " + (i < 5 ? misfit : misfit.substr(base.size())) +
                               " doesn't contain any toplevels (objects in MAX)");
            expected.push_back(
                "cannot load misfit.anm into animation because the animation does not fit the biped");
        }
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), expected);

        std::vector<std::unique_ptr<ModelInstance>> walkers;
        for (int i = 0; i < 3; ++i) {
            // The time has to move before each load, because loading starts the animation. The
            // walkers start at 1000, 2000 and 3000 ms, so start times that were shared by mistake
            // would be noticed.
            globalConfig->timeMs = 1000u * static_cast<u32>(i + 1);
            walkers.push_back(std::make_unique<ModelInstance>());
            ASSERT_TRUE(walkers.back()->load(animated));
            ASSERT_NE(walkers.back()->animation, nullptr);
        }
        EXPECT_EQ(ModelInstance::scenesRead, read + 2);
        // The keyframes are one object for all walkers, while the animation that plays them, its
        // start time and the bone matrices belong to each instance.
        EXPECT_EQ(walkers[2]->animation->keyframes, walkers[0]->animation->keyframes);
        EXPECT_NE(walkers[2]->animation, walkers[0]->animation);
        EXPECT_NE(walkers[2]->animation->startTime, walkers[0]->animation->startTime);
        EXPECT_NE(walkers[2]->boneMatrices, walkers[0]->boneMatrices);
        // The instance that first read the file goes away here. The scene must not go with it,
        // since the second walker still draws from it.
        walkers[0].reset();
        ASSERT_TRUE(walkers[1]->draw()) << "the others keep the shared scene";
    }
    // Once the last instance is gone, the next load reads the file again.
    ModelInstance again;
    ASSERT_TRUE(again.load(animated));
    // Three reads in all: misfit.m5 once, walker.m5 once for the three walkers, and walker.m5
    // again after they were destroyed.
    EXPECT_EQ(ModelInstance::scenesRead, read + 3);
}

// Follows one square from the file into the mesh, the bounds and the octree, then loads a second
// one with skin data to show that this alone makes the mesh dynamic; neither file has a skeleton.
TEST_F(ModelInstanceTest, SubmeshMeshHoldsTheFileData) {
    Bytes sub = square(1, 2, 3);
    std::unique_ptr<ModelInstance> instance(new ModelInstance());
    ASSERT_TRUE(instance->load(model("m.m5", modeltest::header().add(modeltest::object("m", -1, {sub})))));
    Submesh* s = (*instance->getMeshNodes())[0]->submeshes[0];
    ASSERT_NE(s->mesh, nullptr);
    EXPECT_FALSE(static_cast<DX9Mesh*>(s->mesh)->dynamic);
    ASSERT_EQ(s->mesh->vertexCount, 4);
    ASSERT_EQ(s->mesh->indexCount, 6);
    // The square around (1, 2) spans x from 0 to 2 and y from 1 to 3. The values are compared
    // exactly, because they must arrive as they were written, without a transform.
    const float expected[4][8] = {{0, 1, 3, 0, 0, -1, 0, 1},
                                  {0, 3, 3, 0, 0, -1, 0, 0},
                                  {2, 3, 3, 0, 0, -1, 1, 0},
                                  {2, 1, 3, 0, 0, -1, 1, 1}};
    // The vertices are read as packed floats, eight to a vertex, so vertex v begins at float v *
    // 8.
    const float* stored = reinterpret_cast<const float*>(s->mesh->vertices);
    for (int v = 0; v < 4; ++v)
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(stored[v * 8 + f], expected[v][f]) << "vertex " << v << " float " << f;
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->mesh->indices[i], indices[i]) << "index " << i;
    // The submesh bounds are the bare extremes of the corners: for this flat square both z values
    // are 3. The octree, by contrast, pads the box it is given.
    EXPECT_EQ(s->bounds.min, Vector3(0, 1, 3));
    EXPECT_EQ(s->bounds.max, Vector3(2, 3, 3));
    EXPECT_EQ(s->octree->triangleCount, 2);
    EXPECT_EQ(s->skinnedPositions, nullptr);

    Bytes skinned = square(0, 0, 0);
    // Removes the byte that closes the submesh block, so that the skin data lands inside the
    // block; the close() at the end of the chain puts it back.
    skinned.data.pop_back();
    skinned.tok(M5Token::SKIN_RIGID).u8v(0).i16v(0).i16v(0).i16v(0).i16v(0).u8v(0).close();
    ModelInstance other;
    ASSERT_TRUE(other.load(model("s.m5", modeltest::header().add(modeltest::object("s", -1, {skinned})))));
    EXPECT_TRUE(static_cast<DX9Mesh*>((*other.getMeshNodes())[0]->submeshes[0]->mesh)->dynamic);
}

TEST_F(ModelInstanceTest, RenderSettingsFollowTheMaterial) {
    addFile("textures/red.tga", gfxtest::tgaBytes(4, 4, {0xFFFF0000}));
    Bytes file = modeltest::header().add(materials(
        {material("plain", ""), material("red", "C:\\red.tga", true), material("gone", "C:\\gone.bmp")}));
    file.add(modeltest::object("a", 0, {square(0, 0, 0)}))
        .add(modeltest::object("b", 1, {square(0, 0, 0)}))
        .add(modeltest::object("c", 2, {square(0, 0, 0)}));
    ModelInstance instance;
    ASSERT_TRUE(instance.load(model("r.m5", file)));
    Array<MeshNode*>& nodes = *instance.getMeshNodes();
    struct Expected {
        bool texture;
        bool tileU;
        int cull;
    };
    // No bitmap: no texture, tiling left on. Bitmap found: texture set, tiling off as the file
    // says. Bitmap missing: no texture, but the tiling from the file still applies. Only the
    // two-sided material turns culling off.
    const Expected expected[3] = {{false, true, CULL_COUNTER_CLOCKWISE},
                                  {true, false, CULL_NONE},
                                  {false, false, CULL_COUNTER_CLOCKWISE}};
    for (int i = 0; i < 3; ++i) {
        driver->resetState();
        // Set to false on purpose, after the reset, so that finding it true below proves that
        // applyRenderStates() wrote it.
        driver->samplerStages[0].tileV = false;
        nodes[i]->submeshes[0]->applyRenderStates();
        EXPECT_EQ(driver->samplerStages[0].texture != nullptr, expected[i].texture) << "node " << i;
        EXPECT_EQ(driver->samplerStages[0].tileU, expected[i].tileU) << "node " << i;
        EXPECT_TRUE(driver->samplerStages[0].tileV) << "node " << i;
        EXPECT_EQ(driver->cullMode, expected[i].cull) << "node " << i;
        EXPECT_TRUE(driver->dirty) << "node " << i;
    }
    // The drive of the stored path is dropped and the name is put under the textures folder. The
    // name is kept even when no such file exists, as the third node shows.
    EXPECT_EQ(nodes[1]->submeshes[0]->textureName, "textures/red.tga");
    EXPECT_EQ(nodes[2]->submeshes[0]->textureName, "textures/gone.bmp");
}

TEST_F(ModelInstanceTest, DrawnModelAppearsInTheFrame) {
    addFile("textures/red.tga", gfxtest::tgaBytes(4, 4, {0xFFFF0000}));
    // The material "invisible" uses the same bitmap as "red", so its name is the only thing that
    // can hide the object using it.
    Bytes file = modeltest::header().add(
        materials({material("white", ""), material("red", "C:\\red.tga"),
                   material("invisible", "C:\\red.tga"), material("both", "", true)}));
    file.add(modeltest::object("white", 0, {square(-2, 1.5f, 0)}));
    file.add(modeltest::object("red", 1, {square(2, 1.5f, 0)}));
    file.add(modeltest::object("hidden", 2, {square(-2, -1.5f, 0)}));
    // Facing away: culled unless two-sided.
    file.add(modeltest::object("away", 0, {square(2, -1.5f, 0, true)}));
    file.add(modeltest::object("both", 3, {square(0, 0, 0, true)}));
    // A shadow frame is never drawn.
    file.add(modeltest::object("red_shadow", 1, {square(0, -1.5f, -1)}));
    ModelInstance instance;
    ASSERT_TRUE(instance.load(model("scene.m5", file)));
    // Six objects were written but the shadow gets no node. It comes last in the file, so the
    // nodes before it keep the index of their object.
    ASSERT_EQ(instance.getMeshNodes()->count, 5);
    Submesh* hidden = (*instance.getMeshNodes())[2]->submeshes[0];
    // A hidden submesh still gets its mesh and octree; MeshCopiesServeCollision relies on such a
    // mesh for its sweep.
    EXPECT_EQ(hidden->visible, 0);
    EXPECT_NE(hidden->mesh, nullptr);
    EXPECT_NE(hidden->octree, nullptr);

    std::vector<u32> pixels = frame(instance);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(drawResult);
    EXPECT_EQ(at(pixels, -2, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(at(pixels, 2, 1.5f), 0xFF0000u);
    EXPECT_EQ(at(pixels, -2, -1.5f), CLEAR);
    EXPECT_EQ(at(pixels, 2, -1.5f), CLEAR);
    EXPECT_EQ(at(pixels, 0, 0), 0xFFFFFFu);
    // The shadow would cover this point if it were drawn: the line of sight to (0, -1.5, 0) passes
    // z = -1 at y = -1.2, inside its range of -2.5 to -0.5.
    EXPECT_EQ(at(pixels, 0, -1.5f), CLEAR);
    EXPECT_EQ(at(pixels, 0, 2.2f), CLEAR);
}

// Collision sweeps the submeshes' memory copies, invisible ones included,
// through the model's placement.
TEST_F(ModelInstanceTest, MeshCopiesServeCollision) {
    Bytes file = modeltest::header().add(materials({material("invisible", "")}));
    file.add(modeltest::object("wall", 0, {square(0, 0, 0)}));
    ModelInstance instance;
    ASSERT_TRUE(instance.load(model("wall.m5", file)));
    Mesh* mesh = (*instance.getMeshNodes())[0]->submeshes[0]->mesh;
    ASSERT_NE(mesh, nullptr);
    struct Case {
        float placedZ;
        bool hit;
        double distance;
    };
    // A unit sphere from z = -3 moving 5 along +z meets the square (moved
    // along z by the placement) when its front reaches it.
    const Case cases[] = {{0.0f, true, 2.0}, {1.5f, true, 3.5}, {10.0f, false, 0.0}};
    for (const Case& c : cases) {
        // Radii of 1 on every axis make the ellipsoid a unit sphere, so distances in its space
        // equal world distances. A new packet for each case keeps an earlier hit from being
        // carried over.
        CollisionPacket packet =
            testsupport::ellipsoidPacket(Vector3(1, 1, 1), Vector3(0, 0, -3), Vector3(0, 0, 5));
        packet.transform.makeTranslation(Vector3(0, 0, c.placedZ));
        // Marks the mesh corners as model-space points, so that the placement set above is applied
        // to them.
        packet.pointsInWorldSpace = 0;
        checkTriangles(&packet, mesh->vertices, mesh->indices, static_cast<u16>(mesh->indexCount / 3));
        EXPECT_EQ(packet.foundCollision == 1, c.hit) << "placed at " << c.placedZ;
        if (c.hit) {
            EXPECT_NEAR(packet.nearestDistance, c.distance, 1e-4) << "placed at " << c.placedZ;
        }
    }
}

// A frame's model draws stop at their bound, in draw calls and in triangles:
// the instances after are not drawn (and say so), those before are; outside
// a level's drawing nothing is counted.
TEST_F(ModelInstanceTest, AFrameDrawsModelsUpToItsBound) {
    // Each square is a submesh of its own with just two triangles. Sixty-five instances make
    // 65,000 draws, a 66th would pass 65,536, and the triangle total stays far below its own
    // bound.
    std::vector<Bytes> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(square(0, 0, static_cast<float>(i)));
    std::vector<Vertex> corners = {
        {0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 0}};
    std::vector<int> faces;
    // The same three corners are repeated, which gives 65,535 indices on only three vertices. 384
    // instances make 8,388,480 triangles, just under 8,388,608; one more would exceed it.
    for (int i = 0; i < 21845; ++i)
        faces.insert(faces.end(), {0, 1, 2});
    struct Case {
        std::string file;
        Bytes body;
        int instances;
        u32 drawn;
    };
    const Case cases[] = {
        // 1,000 submeshes each: 65 fit 2^16 draws.
        {"meshes.m5", modeltest::object("meshes", 0, many), 200, 65},
        // 21,845 triangles each: 384 fit 2^23 triangles.
        {"faces.m5", modeltest::object("faces", 0, {modeltest::submesh(corners, faces)}), 400, 384},
    };
    for (const Case& c : cases) {
        const std::string file = model(c.file, modeltest::header().add(c.body));
        std::vector<std::unique_ptr<ModelInstance>> shown;
        for (int i = 0; i < c.instances; ++i) {
            shown.push_back(std::make_unique<ModelInstance>());
            ASSERT_TRUE(shown.back()->load(file));
        }
        // Begins the counting; the second case depends on the first one's draws no longer
        // counting.
        ModelInstance::startFrame();
        u32 drawn = 0;
        for (auto& m : shown)
            drawn += m->draw();
        EXPECT_EQ(drawn, c.drawn) << c.file;
        // endFrame() returns how many instances were left out: 200 - 65 = 135 in the first case
        // and 400 - 384 = 16 in the second.
        EXPECT_EQ(ModelInstance::endFrame(), static_cast<u32>(c.instances) - c.drawn) << c.file;
        for (auto& m : shown)
            EXPECT_TRUE(m->draw()) << c.file << ": outside a frame nothing is counted";
    }
}

} // namespace
