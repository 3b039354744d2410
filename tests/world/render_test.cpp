// Draws a demo level through the world on the headless device and reads the
// frame back: floor below the horizon, walls above it, fog in the distance
// (and none in fly mode). The frames are kept as PNG files in the build folder.
#include <memory>

#include "FrameReadback.h"
#include "WorldObjects.h"
#include "shell/Camera.h"
#include "tests/graphics/GfxTestSupport.h"
#include "world/Map.h"
#include "world/World.h"

namespace {

const u32 CLEAR = 0xFF00FF; // nothing the level draws is this magenta

class WorldRender : public gfxtest::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        config->basePath = testsupport::binaryDir() + "/bin/";
        config->dataPath = testsupport::binaryDir() + "/bin/uw1module";
        config->screenWidth = 320;
        config->screenHeight = 240;
        ASSERT_TRUE(start());
        World::instance()->load();
        World::instance()->setLevel(0);
        ASSERT_NE(World::instance()->currentMap, nullptr);
        camera.reset(new Camera(config->fieldOfView, 20000));
    }

    // One frame seen from eye toward target; the back buffer's pixels,
    // 0x00RRGGBB, row by row.
    std::vector<u32> frame(const Vector3& eye, const Vector3& target, bool gameMode, const std::string& png) {
        config->gameMode = gameMode;
        camera->lookAt(eye, target, Vector3(0.0f, 1.0f, 0.0f));
        camera->apply();
        std::vector<u32> pixels;
        if (!driver->beginScene())
            return pixels;
        driver->clear(Color(255.0f, 0.0f, 255.0f, 255.0f), CLEAR_ALL);
        World::instance()->render();
        driver->endScene();
        pixels = testsupport::readBackBuffer(driver);
        driver->present();
        testsupport::writePng(testsupport::binaryDir() + "/" + png, pixels, driver->width, driver->height);
        return pixels;
    }

    u32 at(const std::vector<u32>& f, int x, int y) const {
        return f[static_cast<size_t>(y * driver->width + x)];
    }
    static int brightness(u32 p) {
        return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
    }

    // Mean brightness of a small square around (x, y); -1 if any pixel is
    // still the clear colour.
    int patch(const std::vector<u32>& f, int x, int y) const {
        int sum = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                u32 p = at(f, x + dx, y + dy);
                if (p == CLEAR)
                    return -1;
                sum += brightness(p);
            }
        return sum / 49;
    }

    std::unique_ptr<Camera> camera;
};

TEST_F(WorldRender, FloorWallsAndFogWhereTheyBelong) {
    const float eyeY = 125.0f + 190.0f;
    // In the western room (tiles 10..16 x 14..22), looking west at its wall
    // 1300 units away.
    const Vector3 eye(13.5f * 375.0f, eyeY, 18.5f * 375.0f);
    std::vector<u32> west = frame(eye, eye + Vector3(-1000.0f, -150.0f, 0.0f), true, "world_render_west.png");
    ASSERT_EQ(west.size(), 320u * 240u);
    for (u32 p : west)
        ASSERT_NE(p, CLEAR) << "the room is closed: every pixel is level geometry";
    const int wall = patch(west, 160, 60);
    const int floor = patch(west, 160, 220);
    EXPECT_GT(wall, 30) << "the wall is lit and only partly fogged";
    EXPECT_GT(floor, 30);

    // Down the corridor to the east: its far end, the closed door at the end
    // of the corridor, lies deep in the fog, so the middle of the picture is
    // nearly fog-black while the corridor's near walls are not.
    const Vector3 west2(11.5f * 375.0f, eyeY, 18.5f * 375.0f);
    std::vector<u32> east = frame(west2, west2 + Vector3(1000.0f, 0.0f, 0.0f), true, "world_render_fog.png");
    ASSERT_EQ(east.size(), 320u * 240u);
    const int distant = patch(east, 160, 120);
    EXPECT_GE(distant, 0);
    EXPECT_LT(distant, 40) << "deep in the fog";
    EXPECT_GT(patch(east, 10, 120), 30) << "the near room wall beside the corridor";
    EXPECT_GT(patch(east, 160, 230), distant + 20) << "the near floor";

    // Fly mode draws without fog: the same far end shows its texture.
    std::vector<u32> fly = frame(west2, west2 + Vector3(1000.0f, 0.0f, 0.0f), false, "world_render_fly.png");
    ASSERT_EQ(fly.size(), 320u * 240u);
    const int clear = patch(fly, 160, 120);
    EXPECT_GT(clear, distant + 30);
    EXPECT_LT(distant * 3, clear) << "fog removes most of the far end's light";
    EXPECT_EQ(driver->defaultState.fogMode, FOG_OFF);
}

TEST_F(WorldRender, ObjectsAreDrawnOnlyNearerThan8000Units) {
    std::vector<std::string> journal;
    worldtest::RecordingObject atLimit(8, &journal, "limit"), inside(8, &journal, "inside");
    inside.tileX = 1;
    Map* map = World::instance()->currentMap;
    map->addObject(&atLimit);
    map->addObject(&inside);
    camera->lookAt(Vector3(8023.4375f, 3.875f, 23.4375f), Vector3(0.0f, 3.875f, 23.4375f),
                   Vector3(0.0f, 1.0f, 0.0f));
    camera->apply();
    World::instance()->render();
    EXPECT_EQ(journal, std::vector<std::string>{"inside render"});
    map->removeObject(&atLimit);
    map->removeObject(&inside);
}

TEST_F(WorldRender, FogIsWrittenIntoTheDefaultState) {
    config->gameMode = true;
    World::instance()->render();
    EXPECT_EQ(driver->defaultState.fogMode, FOG_FIXED_FUNCTION);
    EXPECT_EQ(driver->defaultState.fogBegin, 800.0f);
    EXPECT_EQ(driver->defaultState.fogEnd, 4000.0f);
    EXPECT_EQ(driver->defaultState.fogColor, 0xFF000000u);
    driver->resetState();
    EXPECT_EQ(driver->fogMode, FOG_FIXED_FUNCTION) << "every later reset keeps the level's fog";
    EXPECT_TRUE(driver->lightingEnabled);
}

} // namespace
