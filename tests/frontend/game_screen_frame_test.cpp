// The game screen draws the level whole, under the interface: what shows of
// it does not depend on the main screen's "3dview" region, so an opening of
// the interface larger than that region shows the level too.
#include <set>

#include "AppTestSupport.h"
#include "FrameReadback.h"
#include "frontend/Gui.h"
#include "graphics/Dx9Driver.h"
#include "zolt_platform/d3d9_testing.h"

namespace {

class GameScreenFrame : public apptest::GameTest {
  protected:
    void SetUp() override {
        screenWidth = 1024;
        screenHeight = 768;
        GameTest::SetUp();
        initApplication();
        skipSplash();
    }

    // One frame of the game screen at the current clock (no update, so both
    // frames show the same moment), read back before present.
    std::vector<u32> drawFrame(unsigned* scissorCalls) {
        zoltD3d9TestResetSwitches();
        zoltD3d9TestCountCalls(true);
        std::vector<u32> pixels;
        if (globalGfxDriver->beginScene()) {
            Application::instance()->render();
            globalGfxDriver->endScene();
            pixels = testsupport::readBackBuffer(static_cast<Dx9Driver*>(globalGfxDriver));
            globalGfxDriver->present();
        }
        *scissorCalls = zoltD3d9TestCallCount("SetScissorRect");
        zoltD3d9TestResetSwitches();
        return pixels;
    }
};

TEST_F(GameScreenFrame, TheLevelIsDrawnWholeWhateverTheViewRegion) {
    FrontEnd* fe = FrontEnd::instance();
    ASSERT_EQ(fe->mode, MODE_GAME);
    ASSERT_TRUE(globalConfig->showGui);
    Rect* region = nullptr;
    for (GuiRect& r : fe->mainScreen.regions)
        if (r.name == "3dview")
            region = &r.rect;
    ASSERT_NE(region, nullptr);
    // The demo screen's region: 96, 30, 358 x 252 in the 640 x 400 layout.
    const float sx = screenWidth / 640.0f, sy = screenHeight / 400.0f;
    EXPECT_NEAR(region->x1, 96 * sx, 1.0f);
    EXPECT_NEAR(region->y2, 282 * sy, 1.0f);

    unsigned scissors = 0;
    for (int i = 0; i < 3; ++i) // textures and shaders of the first frames settle
        drawFrame(&scissors);
    const std::vector<u32> asLoaded = drawFrame(&scissors);
    EXPECT_EQ(scissors, 0u);

    // A region of a few pixels in the middle of the opening: the opening
    // still shows the level all over.
    const Rect opening = *region;
    const float cx = (opening.x1 + opening.x2) / 2, cy = (opening.y1 + opening.y2) / 2;
    *region = Rect{cx - 2, cy - 2, cx + 2, cy + 2};
    const std::vector<u32> small = drawFrame(&scissors);
    EXPECT_EQ(scissors, 0u);
    *region = opening;

    ASSERT_EQ(asLoaded.size(), static_cast<size_t>(screenWidth * screenHeight));
    ASSERT_EQ(small.size(), asLoaded.size());
    int differing = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i < asLoaded.size(); ++i)
        if (asLoaded[i] != small[i] && differing++ == 0) {
            firstX = static_cast<int>(i % screenWidth);
            firstY = static_cast<int>(i / screenWidth);
        }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
    // The level shows in the opening: many colours there, not a flat fill.
    std::set<u32> colours;
    for (int y = static_cast<int>(opening.y1) + 8; y < static_cast<int>(opening.y2) - 8; y += 4)
        for (int x = static_cast<int>(opening.x1) + 8; x < static_cast<int>(opening.x2) - 8; x += 4)
            colours.insert(asLoaded[y * screenWidth + x]);
    EXPECT_GT(colours.size(), 20u);
}

} // namespace
