// The cutscene player's picture reaching the video texture through the
// headless device: every frame uploaded, and stills shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "FrameReadback.h"
#include "LpfFixtures.h"
#include "core/Config.h"
#include "frontend/CutscenePlayer.h"
#include "graphics/GfxTexture.h"
#include "tests/graphics/GfxTestSupport.h"

namespace {

using lpftest::bytes;
using lpftest::Lpf;

// The picture reaches the "videoTexture" render target through the
// system-memory texture; the test draws the target over the back buffer and
// reads it back.
class CutsceneVideo : public gfxtest::DriverTest {
  protected:
    ~CutsceneVideo() override { delete system; }

    void SetUp() override {
        DriverTest::SetUp();
        mkdir((base + "uw1module").c_str(), 0755);
        // Frame 0 paints the top half (rows 0-99) in index 1, frame 1 the
        // bottom half in index 2; long runs hold at most 16,383 pixels.
        const std::string run1 = bytes({0x80, 0x80, 0xFE, 1});
        const std::string run2 = bytes({0x80, 0x80, 0xFE, 2});
        Lpf lpf;
        lpf.palette = {{1, 0xFF0000}, {2, 0x0000FF}};
        lpf.pages.push_back(
            {0,
             {lpftest::record(run1 + run1 + bytes({0x80, 0, 0})),
              lpftest::record(bytes({0x80, 0x00, 0x7D}) + run2 + run2 + bytes({0x80, 0, 0}))}});
        addFile("uw1module/halves.lpf", lpftest::lpfBytes(lpf));
        addFile("uw1module/halves.cut", lpftest::cutBytes({"halves.lpf"}));
        globalConfig->time = 0.0f;
        ASSERT_TRUE(start());
        system = driver->createSystemTexture(320, 200);
        video = driver->createRenderTarget("videoTexture", 320, 200);
        GfxTexture* probe = driver->createRenderTarget("probe", 320, 200);
        ASSERT_TRUE(system && video && probe);
        if (FAILED(driver->device->UpdateTexture(system->texture, probe->texture)))
            GTEST_SKIP() << "the platform layer refuses UpdateTexture into a render-target texture";
    }

    // The colours (0xRRGGBB) shown in the top and the bottom half.
    std::pair<u32, u32> halves() {
        EXPECT_TRUE(driver->beginScene());
        testsupport::drawTextureOver(driver, video, 320, 200, Color(0, 255, 0, 255));
        driver->endScene();
        u32 top = testsupport::backBufferPixel(driver, 160, 50);
        u32 bottom = testsupport::backBufferPixel(driver, 160, 150);
        driver->present();
        return {top & 0xFFFFFF, bottom & 0xFFFFFF};
    }

    GfxTexture* system = nullptr; // the caller's, as the front end's is
    GfxTexture* video = nullptr;
};

TEST_F(CutsceneVideo, EveryFrameIsUploadedAndTheLastOneStays) {
    CutscenePlayer player;
    ASSERT_TRUE(player.play("halves"));
    EXPECT_TRUE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0x000000u, 0x000000u));
    globalConfig->time = 0.1f;
    EXPECT_TRUE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x000000u));
    // This step decodes the last frame and ends the show; its picture is
    // what the screen keeps.
    globalConfig->time = 0.2f;
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x0000FFu));
    globalConfig->time = 0.3f;
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_EQ(player.globalFrame, 2);
}

TEST_F(CutsceneVideo, StillSoughtPastTheEndShowsItsPicture) {
    CutscenePlayer player;
    ASSERT_TRUE(player.play("halves"));
    player.endFrame = 5;
    player.seek(5);
    EXPECT_TRUE(player.finished);
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x0000FFu));
}

TEST_F(CutsceneVideo, StillIsUploadedInTheFrameItStarts) {
    CutscenePlayer player;
    ASSERT_TRUE(player.play("halves"));
    player.endFrame = 1;
    player.seek(1);
    EXPECT_TRUE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x000000u));
    globalConfig->time = 0.5f;
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x000000u));
}

} // namespace
