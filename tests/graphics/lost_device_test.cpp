// A real lost-device cycle on the platform layer: frames are skipped while
// the device is lost, Reset succeeds because every default-pool object was
// released, and afterwards meshes, render targets, z-buffers and the whole
// render state work again through the same references as before.
#include <dxerr9.h>

#include "FrameReadback.h"
#include "GfxTestSupport.h"
#include "graphics/DX9Mesh.h"
#include "graphics/GfxTexture.h"

namespace {

using gfxtest::DriverTest;

class LostDevice : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
    }

    // Back-buffer pixel (x, y) without alpha; call between endScene and present.
    u32 pixel(int x, int y) { return testsupport::backBufferPixel(driver, x, y); }

    void quad(float x0, float y0, float x1, float y1, u32 colour) {
        ScreenVertex v[4] = {{x0, y0, 0.5f, 1, colour, 0, 0, 0},
                             {x1, y0, 0.5f, 1, colour, 0, 1, 0},
                             {x0, y1, 0.5f, 1, colour, 0, 0, 1},
                             {x1, y1, 0.5f, 1, colour, 0, 1, 1}};
        driver->drawTriangleStrip(v, 4);
    }

    // One frame: red into the render target "videoTexture" (bound through
    // the wanted state and the reference kept since its creation), then that
    // target drawn on the left half of the screen and a mesh (a green
    // triangle covering the right half) drawn with the 3-D path.
    // Returns false when the frame could not begin.
    bool frame(GfxTexture* video, Mesh* mesh, u32* left, u32* right) {
        if (!driver->beginScene())
            return false;
        driver->resetState();
        driver->cullMode = CULL_NONE;
        driver->zBufferType = ZBUFFER_OFF;
        driver->renderTargets[0] = video;
        driver->dirty = true;
        driver->clear(Color(0, 0, 255, 255), CLEAR_COLOR);
        quad(0, 0, 64, 64, 0xFFFF0000);

        driver->resetState();
        driver->cullMode = CULL_NONE;
        driver->samplerStages[0].texture = video;
        driver->samplerStages[0].filter = FILTER_POINT;
        driver->dirty = true;
        driver->clear(Color(0, 0, 0, 255), CLEAR_ALL);
        quad(0, 0, 160, 240, 0xFFFFFFFF);

        driver->resetState();
        driver->cullMode = CULL_NONE;
        driver->setLighting(false);
        mesh->draw(true);
        driver->endScene();
        *left = pixel(80, 120);
        *right = pixel(300, 120);
        driver->present();
        return true;
    }
};

TEST_F(LostDevice, EverythingWorksAgainAfterTheCycle) {
    GfxTexture* video = driver->createRenderTarget("videoTexture", 64, 64);
    GfxTexture* depth = driver->createZBuffer("depth", 64, 64);
    ASSERT_TRUE(video && depth);
    // Identity transforms: the mesh is given in clip space, right half.
    const ColoredNormalVertex tri[3] = {{0.1f, -3, 0.5f, 0, 0, -1, 0xFF00FF00, 0, 0},
                                        {0.1f, 3, 0.5f, 0, 0, -1, 0xFF00FF00, 0, 0},
                                        {3, 0, 0.5f, 0, 0, -1, 0xFF00FF00, 0, 0}};
    const u16 indices[3] = {0, 1, 2};
    Mesh* mesh = driver->createMesh(false);
    mesh->setData(tri, 3, indices, 3);
    driver->setAmbientLight(Color(10, 20, 30, 255));
    Matrix view;
    view.makeTranslation(Vector3(0, 0, 0));
    driver->setViewMatrix(view);

    u32 left = 0, right = 0;
    ASSERT_TRUE(frame(video, mesh, &left, &right));
    EXPECT_EQ(left, 0xFF0000u);
    EXPECT_EQ(right, 0x00FF00u);

    // The device goes before a frame is shown: its present reports the loss once,
    // the next two frames find it lost, the third resets it.
    ASSERT_TRUE(driver->beginScene());
    EXPECT_TRUE(driver->endScene());
    zoltD3d9TestLoseDevice(2);
    EXPECT_FALSE(driver->present());
    EXPECT_TRUE(driver->deviceLost);
    EXPECT_FALSE(frame(video, mesh, &left, &right));
    EXPECT_FALSE(frame(video, mesh, &left, &right));
    EXPECT_EQ(logCount("Present: Lost the device.."), 1u);

    zoltD3d9TestCountCalls(true);
    left = right = 0;
    ASSERT_TRUE(frame(video, mesh, &left, &right));
    EXPECT_FALSE(driver->deviceLost);
    EXPECT_EQ(zoltD3d9TestCallCount("Reset"), 1u);
    // The same references work: the holders kept their identity.
    EXPECT_EQ(driver->getTexture("videoTexture"), video);
    EXPECT_NE(video->texture, nullptr);
    EXPECT_NE(depth->surface, nullptr);
    EXPECT_EQ(driver->createZBuffer("depth", 64, 64), depth);
    EXPECT_EQ(left, 0xFF0000u);
    EXPECT_EQ(right, 0x00FF00u);

    // Nothing was left over for Reset to trip on, nothing warned.
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find("refcount"), std::string::npos) << line;
        EXPECT_EQ(line.find("refCount"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("Error::", 0), std::string::npos) << line;
    }
    delete mesh;
}

TEST_F(LostDevice, RestoreResendsStateKeptOutsideTheRecord) {
    Matrix view, projection;
    view.makeTranslation(Vector3(1, 2, 3));
    driver->setViewMatrix(view);
    driver->setPerspective(1.0f, 0.75f, 1.0f, 100.0f);
    driver->setLighting(false);
    driver->setAmbientLight(Color(150, 150, 150, 255));
    driver->blending = true;
    driver->dirty = true;
    driver->applyState();

    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    RecordingDevice* rec = record();
    ASSERT_TRUE(driver->beginScene());
    EXPECT_EQ(rec->count("Reset("), 1);
    EXPECT_EQ(rec->count("SetTransform(2)"), 1);
    EXPECT_EQ(rec->count("SetTransform(3)"), 1);
    EXPECT_EQ(rec->count("SetRenderState(137,0)"), 1);
    EXPECT_EQ(rec->count("SetRenderState(139," + std::to_string(0xFF969696u) + ")"), 1);
    // The forced send: every group, the wanted blending included.
    EXPECT_EQ(rec->count("SetRenderState(27,1)"), 1);
    EXPECT_EQ(rec->count("SetTexture("), 8);
    EXPECT_EQ(rec->count("SetRenderState(36,"), 1);
    EXPECT_TRUE(driver->appliedValid);
    EXPECT_FALSE(driver->lightingEnabled);
    driver->endScene();
    driver->present();
}

TEST_F(LostDevice, ReleasedTargetsAreNeverSent) {
    GfxTexture* video = driver->createRenderTarget("videoTexture", 32, 32);
    ASSERT_NE(video, nullptr);
    driver->samplerStages[0].texture = video;
    driver->defaultState.samplerStages[1].texture = video;
    driver->renderTargets[1] = video;
    driver->dirty = true;
    driver->applyState();
    IDirect3DTexture9* before = video->texture;

    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    RecordingDevice* rec = record();
    ASSERT_TRUE(driver->beginScene());
    // Every texture sent after the reset is the new one, none the old.
    IDirect3DTexture9* after = video->texture;
    ASSERT_NE(after, nullptr);
    // (The new texture may reuse the old one's address; then there is
    // nothing to tell apart.)
    for (const std::string& call : rec->calls) {
        if (call.rfind("SetTexture(", 0) == 0 && before != after) {
            EXPECT_EQ(call.find(RecordingDevice::arg(static_cast<IDirect3DBaseTexture9*>(before))),
                      std::string::npos)
                << call;
        }
    }
    EXPECT_EQ(
        rec->count("SetTexture(0," + RecordingDevice::arg(static_cast<IDirect3DBaseTexture9*>(after)) + ")"),
        1);
    EXPECT_EQ(driver->appliedState.samplerStages[0].texture, video);
    EXPECT_EQ(boundStreamMesh, nullptr);
    driver->endScene();
    driver->present();
}

TEST_F(LostDevice, FailingResetIsReportedOncePerEpisode) {
    for (int episode = 0; episode < 2; ++episode) {
        SCOPED_TRACE(episode);
        zoltD3d9TestLoseDevice(1);
        EXPECT_FALSE(driver->beginScene());
        zoltD3d9TestFailCall("Reset", D3DERR_DRIVERINTERNALERROR, 0, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(driver->beginScene());
        ASSERT_TRUE(driver->beginScene());
        driver->endScene();
        driver->present();
    }
    std::string line =
        std::string("Error::pd3dDevice->Reset - '") + DXGetErrorString9A(D3DERR_DRIVERINTERNALERROR) + "'";
    EXPECT_EQ(logCount(line), 2u);
}

TEST_F(LostDevice, TargetsAskedForWhileReleasedComeBackWithTheReset) {
    GfxTexture* video = driver->createRenderTarget("videoTexture", 32, 32);
    ASSERT_NE(video, nullptr);
    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    // The first Reset fails, so the objects stay released until the next frame.
    zoltD3d9TestFailCall("Reset", D3DERR_DRIVERINTERNALERROR, 0, 1);
    EXPECT_FALSE(driver->beginScene());
    ASSERT_TRUE(driver->objectsReleased);

    // The name is out of the table now: a load of it fails and is remembered,
    EXPECT_EQ(driver->getTexture("videoTexture"), nullptr);
    // asking for the target again gives the same one and makes nothing, and a
    // new target waits for the restore instead of holding up the Reset.
    EXPECT_EQ(driver->createRenderTarget("videoTexture", 32, 32), video);
    GfxTexture* late = driver->createRenderTarget("late", 16, 16);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->texture, nullptr);
    EXPECT_EQ(driver->renderTargetRecords.count, 2);

    ASSERT_TRUE(driver->beginScene());
    EXPECT_FALSE(driver->objectsReleased);
    EXPECT_EQ(driver->getTexture("videoTexture"), video);
    EXPECT_EQ(driver->getTexture("late"), late);
    ASSERT_NE(video->texture, nullptr);
    ASSERT_NE(late->texture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(late->texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_TRUE(driver->endScene());
    EXPECT_TRUE(driver->present());
}

TEST_F(LostDevice, TargetMadeAgainAfterAFailedRestoreIsBoundWhereItIsWanted) {
    GfxTexture* video = driver->createRenderTarget("videoTexture", 32, 32);
    ASSERT_NE(video, nullptr);
    driver->samplerStages[0].texture = video;
    driver->dirty = true;
    driver->applyState();

    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    zoltD3d9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    ASSERT_TRUE(driver->beginScene());
    EXPECT_EQ(logCount("ERROR - could not create rendertarget 'videoTexture'"), 1u);
    EXPECT_EQ(video->texture, nullptr);
    EXPECT_EQ(driver->appliedState.samplerStages[0].texture, video);

    RecordingDevice* rec = record();
    EXPECT_EQ(driver->createRenderTarget("videoTexture", 32, 32), video);
    ASSERT_NE(video->texture, nullptr);
    driver->applyState();
    EXPECT_EQ(rec->count("SetTexture(0," +
                         RecordingDevice::arg(static_cast<IDirect3DBaseTexture9*>(video->texture)) + ")"),
              1);
    EXPECT_TRUE(driver->endScene());
    EXPECT_TRUE(driver->present());
}

TEST_F(LostDevice, BuffersAndSurfacesMadeWhileReleasedWaitForTheRestore) {
    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    zoltD3d9TestFailCall("Reset", D3DERR_DRIVERINTERNALERROR, 0, 1);
    EXPECT_FALSE(driver->beginScene());
    ASSERT_TRUE(driver->objectsReleased);

    const NormalVertex v[3] = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 1}};
    const u16 indices[3] = {0, 1, 2};
    DX9Mesh* mesh = static_cast<DX9Mesh*>(driver->createMesh(false));
    mesh->setData(v, 3, indices, 3);
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    EXPECT_EQ(mesh->indexCount, 3);
    DX9IndexBuffer* other = static_cast<DX9IndexBuffer*>(driver->createIndexBuffer(false));
    other->setIndices(indices, 3);
    EXPECT_EQ(other->buffer, nullptr);
    GfxTexture* depth = driver->createZBuffer("depth", 32, 32);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->surface, nullptr);

    // Nothing new in the default pool, so the Reset goes through and the
    // restore makes all three.
    ASSERT_TRUE(driver->beginScene());
    EXPECT_NE(mesh->vertexBuffer, nullptr);
    EXPECT_NE(mesh->indexBuffer, nullptr);
    EXPECT_NE(other->buffer, nullptr);
    EXPECT_NE(depth->surface, nullptr);
    u16* locked = other->lock();
    ASSERT_NE(locked, nullptr);
    other->unlock();
    EXPECT_TRUE(driver->endScene());
    EXPECT_TRUE(driver->present());
    delete other;
    delete mesh;
}

TEST_F(LostDevice, DeviceLostInsideAFrameEndsItAndTheCycleFollows) {
    ASSERT_TRUE(driver->beginScene());
    driver->clear(Color(0, 0, 0, 255), CLEAR_ALL);
    zoltD3d9TestLoseDevice(1);
    // Drawing goes on without effect until the frame ends.
    ScreenVertex v[4] = {};
    EXPECT_TRUE(driver->drawTriangleStrip(v, 4));
    bool ended = driver->endScene();
    EXPECT_FALSE(driver->present());
    EXPECT_TRUE(driver->deviceLost);
    EXPECT_EQ(logCount("Present: Lost the device.."), 1u);
    EXPECT_FALSE(driver->beginScene());
    ASSERT_TRUE(driver->beginScene());
    EXPECT_FALSE(driver->deviceLost);
    EXPECT_TRUE(driver->endScene());
    EXPECT_TRUE(driver->present());
    if (!ended)
        GTEST_SKIP() << "the platform layer refuses EndScene on a device lost inside the frame";
    // As on the platform, a lost device ends its scene without an error.
    for (const std::string& line : logLines())
        EXPECT_EQ(line.rfind("Error::", 0), std::string::npos) << line;
}

TEST_F(LostDevice, RestoreMakesObjectsAndSetsStatesInItsOrder) {
    // Made after the recorder is in place, so their own calls are seen too.
    RecordingDevice* rec = record();
    ASSERT_NE(driver->createRenderTarget("videoTexture", 32, 16), nullptr);
    ASSERT_NE(driver->createZBuffer("depth", 8, 8), nullptr);
    const NormalVertex v[3] = {};
    const u16 indices[3] = {0, 1, 2};
    Mesh* mesh = driver->createMesh(false);
    mesh->setData(v, 3, indices, 3);
    IndexBuffer* other = driver->createIndexBuffer(true);
    other->setIndices(indices, 3);
    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());

    rec->clearCalls();
    ASSERT_TRUE(driver->beginScene());
    const std::string backBuffer = RecordingDevice::arg(driver->backBuffer);
    const std::vector<std::string> restore = {
        "TestCooperativeLevel()",
        "Reset()",
        "CreateQuery(8)",
        "CreateTexture(32,16,1,1,21,0)",
        "CreateDepthStencilSurface(8,8,75,0,0,1)",
        "CreateVertexBuffer(96,8,274,0)",
        "CreateIndexBuffer(6,8,101,0)",
        "CreateIndexBuffer(6,520,101,0)",
        "GetRenderTarget(0)",
        "SetRenderTarget(0," + backBuffer + ")",
        "GetDepthStencilSurface()",
        "SetTextureStageState(0,1,4)",
        "SetTextureStageState(0,2,2)",
        "SetTextureStageState(0,3,0)",
        "SetTextureStageState(0,4,4)",
        "SetTextureStageState(0,5,2)",
        "SetTextureStageState(0,6,0)",
        "SetRenderState(141,1)",
        "SetRenderState(147,0)",
        "SetRenderState(145,0)",
        "SetRenderState(148,0)",
        "SetRenderState(48,0)",
        "SetRenderState(26,1)",
        "SetRenderState(29,0)",
        "SetMaterial()",
        // What the device loses besides the render-state record.
        "SetTransform(2)",
        "SetTransform(3)",
        "SetRenderState(137,1)",
        "SetRenderState(139,0)",
        // The forced send begins.
        "SetRenderState(168,15)",
    };
    ASSERT_GE(rec->calls.size(), restore.size() + 3);
    EXPECT_EQ(std::vector<std::string>(rec->calls.begin(), rec->calls.begin() + restore.size()), restore);
    const size_t n = rec->calls.size();
    EXPECT_EQ(rec->calls[n - 3], "SetTransform(256)");
    EXPECT_EQ(rec->calls[n - 2], "BeginScene()");
    EXPECT_EQ(rec->calls[n - 1], "SetRenderTarget(0," + backBuffer + ")");
    driver->endScene();
    driver->present();
    delete other;
    delete mesh;
}

TEST_F(LostDevice, MeshesKeepTheirCopiesWhileReleased) {
    const NormalVertex v[3] = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 1}};
    const u16 indices[3] = {0, 1, 2};
    DX9Mesh* mesh = static_cast<DX9Mesh*>(driver->createMesh(false));
    mesh->setData(v, 3, indices, 3);
    driver->releaseAllObjects();
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    EXPECT_EQ(mesh->indexBuffer, nullptr);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(std::memcmp(mesh->vertices, v, sizeof(v)), 0);
    mesh->draw(true); // nothing to draw with, and no crash
    EXPECT_EQ(mesh->lockVertices(), nullptr);
    driver->restoreAllObjects();
    EXPECT_NE(mesh->vertexBuffer, nullptr);
    EXPECT_NE(mesh->indexBuffer, nullptr);
    delete mesh;
}

} // namespace
