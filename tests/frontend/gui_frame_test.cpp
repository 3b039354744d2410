// Screens drawn on the real (headless) device and read back from the frame:
// texture coordinates beyond 0..1 are clamped by the screen's own sampler
// state (not wrapped as the default state would), and an untextured image
// shows its vertex colour with each component's low byte.
#include <cstring>
#include <vector>

#include "frontend/FrontEnd.h"
#include "frontend/Gui.h"
#include "tests/graphics/GfxTestSupport.h"

namespace {

// 0x00RRGGBB at (x, y) of the back buffer as drawn so far.
u32 pixelAt(Dx9Driver* driver, int x, int y) {
    u32 v = 0;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(driver->backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        std::memcpy(&v, static_cast<const u8*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        driver->backBuffer->UnlockRect();
    }
    return v & 0x00FFFFFF;
}

class ScreenFrames : public gfxtest::DriverTest {};

TEST_F(ScreenFrames, ClampedCoordinatesAndVertexColours) {
    // Two texels: red on the left, blue on the right.
    addFile("redblue.tga", gfxtest::tgaBytes(2, 1, {0xFFFF0000u, 0xFF0000FFu}));
    // 320 x 240: layout x scales by 0.5, y by 0.6. The textured image spans
    // pixels 0..160 x 0..60 with u from -1 to 2; the plain one 200..240.
    addFile("frame.xml", "<guicomps>"
                         "<image texture=\"redblue.tga\" x=\"0\" y=\"0\" width=\"320\" height=\"100\" "
                         "leftU=\"-1\" rightU=\"2\"/>"
                         "<image r=\"300\" g=\"0\" b=\"256\" x=\"400\" y=\"0\" width=\"80\" height=\"100\"/>"
                         "</guicomps>");
    ASSERT_TRUE(start());
    ASSERT_EQ(driver->width, 320);
    Gui gui;
    gui.loadScreen("frame.xml");
    ASSERT_EQ(gui.images.count, 2);

    ASSERT_TRUE(driver->beginScene());
    driver->clear(Color(0.0f, 0.0f, 0.0f, 255.0f), CLEAR_ALL);
    FrontEnd::set2DRenderState();
    driver->samplerStages[0].tileU = true; // the default that wraps
    driver->dirty = true;
    gui.render();
    driver->endScene();

    // u = -1 + 3 x / 160: at x 40 u is -0.25 (clamped: red; wrapped: blue),
    // at x 120 it is 1.25 (clamped: blue; wrapped: red).
    EXPECT_EQ(pixelAt(driver, 40, 30), 0xFF0000u);
    EXPECT_EQ(pixelAt(driver, 120, 30), 0x0000FFu);
    EXPECT_EQ(pixelAt(driver, 5, 30), 0xFF0000u);
    EXPECT_EQ(pixelAt(driver, 155, 30), 0x0000FFu);
    // r 300 is 44 and b 256 is 0.
    EXPECT_EQ(pixelAt(driver, 220, 30), 0x2C0000u);
    EXPECT_EQ(pixelAt(driver, 220, 100), 0u) << "below the images the frame stays black";
    driver->present();
}

} // namespace
