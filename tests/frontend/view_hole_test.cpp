// The game screen draws the level only inside the 3-D view's hole in the
// interface: the frame the player sees must be the same, pixel for pixel,
// as one drawn with the level over the whole back buffer.
#include <set>

#include "AppTestSupport.h"
#include "FrameReadback.h"
#include "frontend/Gui.h"
#include "frontend/ViewHole.h"
#include "graphics/Dx9Driver.h"
#include "zolt_platform/d3d9_testing.h"

namespace {

class ViewHole : public apptest::GameTest, public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    void SetUp() override {
        screenWidth = GetParam().first;
        screenHeight = GetParam().second;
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

TEST_P(ViewHole, TheFrameIsTheSameAsWithTheLevelDrawnEverywhere) {
    FrontEnd* fe = FrontEnd::instance();
    ASSERT_EQ(fe->mode, MODE_GAME);
    ASSERT_TRUE(globalConfig->showGui);
    int hole[4] = {};
    ASSERT_TRUE(gameViewHole(fe->mainScreen, screenWidth, screenHeight, hole));
    const float sx = screenWidth / 640.0f, sy = screenHeight / 400.0f;
    // The demo screen's region: 96, 30, 358 x 252 in the 640 x 400 layout.
    EXPECT_LE(hole[0], static_cast<int>(96 * sx) - 1);
    EXPECT_LE(hole[1], static_cast<int>(30 * sy) - 1);
    EXPECT_GE(hole[2], static_cast<int>(454 * sx) + 1);
    EXPECT_GE(hole[3], static_cast<int>(282 * sy) + 1);
    EXPECT_LT(hole[2] - hole[0], screenWidth);

    unsigned clipped = 0, unclipped = 0;
    for (int i = 0; i < 3; ++i) // textures and shaders of the first frames settle
        drawFrame(&clipped);
    const std::vector<u32> withHole = drawFrame(&clipped);
    for (GuiRect& r : fe->mainScreen.regions)
        if (r.name == "3dview")
            r.name = "3dview-off";
    const std::vector<u32> everywhere = drawFrame(&unclipped);
    EXPECT_GE(clipped, 1u);
    EXPECT_EQ(unclipped, 0u);
    ASSERT_EQ(withHole.size(), static_cast<size_t>(screenWidth * screenHeight));
    ASSERT_EQ(everywhere.size(), withHole.size());
    int differing = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i < withHole.size(); ++i)
        if (withHole[i] != everywhere[i] && differing++ == 0) {
            firstX = static_cast<int>(i % screenWidth);
            firstY = static_cast<int>(i / screenWidth);
        }
    EXPECT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << ")";
    // The level shows in the hole: many colours there, not a flat fill.
    std::set<u32> colours;
    for (int y = hole[1] + 8; y < hole[3] - 8; y += 4)
        for (int x = hole[0] + 8; x < hole[2] - 8; x += 4)
            colours.insert(withHole[y * screenWidth + x]);
    EXPECT_GT(colours.size(), 20u);
}

// One size per binary: the game's singletons live as long as the process.
INSTANTIATE_TEST_SUITE_P(Sizes, ViewHole, ::testing::Values(std::make_pair(1024, 768)));

} // namespace
