// Screen images on the virtual screen and sprites in back-buffer pixels:
// their quads, colours and the state they are drawn in.
#include <gtest/gtest.h>

#include <cmath>

#include "OverlayTestSupport.h"
#include "overlay/ScreenImage.h"
#include "overlay/Sprite.h"
#include "shell/InputInterface.h"

namespace {

// Checks the quads that screen images and sprites build, by comparing their four vertices with
// expected corners, and the state in force at each draw the driver records. A screen image scales
// its virtual position and size to the back buffer once, when constructed. A sprite works in
// back-buffer pixels and rebuilds its quad when it is moved or its texture rectangle is set. Tests
// enter a texture's size in the driver before constructing the object; a name without an entry
// gives a quad of no area.
struct Corners {
    float left, top, right, bottom;
};

::testing::AssertionResult hasCorners(const ScreenVertex v[4], const Corners& want, const Corners& uv) {
    // Vertex order is top left, top right, bottom left, bottom right, as a triangle strip needs
    // for a rectangle.
    const float xs[4] = {want.left, want.right, want.left, want.right};
    const float ys[4] = {want.top, want.top, want.bottom, want.bottom};
    const float us[4] = {uv.left, uv.right, uv.left, uv.right};
    const float vs[4] = {uv.top, uv.top, uv.bottom, uv.bottom};
    for (int i = 0; i < 4; ++i) {
        auto closeTo = [](float a, float b) {
            // The tolerance is absolute up to 1 and relative above it: 0.0001 for texture
            // coordinates, about 0.05 at 512. A NaN makes the comparison false and so fails.
            return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b));
        };
        if (!closeTo(v[i].x, xs[i]) || !closeTo(v[i].y, ys[i]) || !closeTo(v[i].u, us[i]) ||
            !closeTo(v[i].v, vs[i]))
            return ::testing::AssertionFailure()
                   << "corner " << i << ": (" << v[i].x << ", " << v[i].y << ") uv (" << v[i].u << ", "
                   << v[i].v << "), wanted (" << xs[i] << ", " << ys[i] << ") uv (" << us[i] << ", " << vs[i]
                   << ")";
        // Compared exactly, since these are constants and not results of scaling.
        if (v[i].rhw != 1.0f || v[i].specular != 0)
            return ::testing::AssertionFailure() << "corner " << i << " rhw or specular";
    }
    return ::testing::AssertionSuccess();
}

using ScreenImages = overlaytest::OverlayTest;

TEST_F(ScreenImages, VirtualPositionAndSizeScaleToTheBackBuffer) {
    driver->sizes["panel.tga"] = {64.0f, 40.0f};
    ScreenImage image("panel.tga", 320, 200, "panel2.tga");
    // Only the first texture is measured; the second name is just stored.
    EXPECT_EQ(driver->sizeRequests, std::vector<std::string>{"panel.tga"});
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 40);
    EXPECT_EQ(image.second, "panel2.tga");
    // The scale is 1.6 across and 1.92 down: 320 becomes 512 and 200 becomes 384. The size scales
    // likewise, 64 to 102.4 and 40 to 76.8, which gives the right and bottom edges.
    EXPECT_TRUE(hasCorners(image.vertices, {512.0f, 384.0f, 614.4f, 460.8f}, {0, 0, 1, 1}));
    for (const ScreenVertex& v : image.vertices) {
        EXPECT_EQ(v.z, 0.1f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
}

TEST_F(ScreenImages, QuadIsFixedWhenMade) {
    driver->sizes["panel.tga"] = {64.0f, 40.0f};
    ScreenImage before("panel.tga", 320, 200, "");
    // Both the virtual size and the back-buffer width change after the first image exists; its
    // corners must not follow.
    setVirtualScreenSize(320.0f, 200.0f);
    driver->width = 640;
    EXPECT_TRUE(hasCorners(before.vertices, {512.0f, 384.0f, 614.4f, 460.8f}, {0, 0, 1, 1}));
    ScreenImage after("panel.tga", 160, 100, "");
    // The new scale is 640 / 320 = 2 across and 768 / 200 = 3.84 down, so 160 becomes 320 and the
    // width of 64 becomes 128.
    EXPECT_TRUE(hasCorners(after.vertices, {320.0f, 384.0f, 448.0f, 537.6f}, {0, 0, 1, 1}));
}

TEST_F(ScreenImages, MissingTextureGivesAnEmptyImage) {
    ScreenImage image("missing.tga", 100, 50, "");
    EXPECT_EQ(image.width, 0);
    // The position is still scaled, 100 to 160 and 50 to 96, but with size zero the right and
    // bottom edges fall on the left and top ones.
    EXPECT_TRUE(hasCorners(image.vertices, {160.0f, 96.0f, 160.0f, 96.0f}, {0, 0, 1, 1}));
}

TEST_F(ScreenImages, DrawSetsItsStateAndLeavesTheRest) {
    driver->sizes["panel.tga"] = {64.0f, 40.0f};
    ScreenImage image("panel.tga", 0, 0, "");
    // Depth, fog and blending start at the opposite of what the draw must set, so a state it
    // failed to set would show.
    driver->zBufferType = ZBUFFER_ON;
    driver->fogMode = FOG_FIXED_FUNCTION;
    driver->blending = false;
    driver->samplerStages[0].filter = FILTER_LINEAR;
    image.draw();
    ASSERT_EQ(driver->draws.size(), 1u);
    const overlaytest::RecordedDraw& d = driver->draws[0];
    EXPECT_EQ(d.kind, "strip");
    EXPECT_EQ(d.vertices.size(), 4u);
    EXPECT_EQ(d.texture, driver->textureFor("panel.tga"));
    EXPECT_EQ(d.zBufferType, ZBUFFER_OFF);
    EXPECT_EQ(d.fogMode, FOG_OFF);
    EXPECT_TRUE(d.blending);
    EXPECT_EQ(d.filter, FILTER_LINEAR) << "no reset: the caller's filter stays";
}

class Sprites : public overlaytest::OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Entered before any sprite is made, because the constructor already builds the quad from
        // this size.
        driver->sizes["cursor.tga"] = {32.0f, 32.0f};
    }
};

TEST_F(Sprites, UntrimmedSpriteCoversItsTexelsOneToOne) {
    const float pos[2] = {100.0f, 50.0f};
    Sprite s(pos, "cursor.tga", "a", "b");
    EXPECT_EQ(s.width, 32.0f);
    // A quarter of a texel, 0.0078125 for 32 texels. It is added at both ends, so the span stays
    // exactly 1 and the texels are not stretched.
    const float q = 0.25f / 32.0f;
    EXPECT_TRUE(hasCorners(s.vertices, {100, 50, 132, 82}, {q, q, 1 + q, 1 + q}));
    for (const ScreenVertex& v : s.vertices) {
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
}

TEST_F(Sprites, TextureRectCutsTheQuad) {
    const float pos[2] = {100.0f, 50.0f};
    Sprite s(pos, "cursor.tga", "", "");
    // Corners in texels from the texture's top left. The quad shrinks with them: x runs from 100 +
    // 1 to 100 + 31, and u from 1/32 to 31/32, plus the quarter texel.
    const float tl[2] = {1.0f, 1.0f}, br[2] = {31.0f, 31.0f};
    s.setTextureRect(tl, br);
    const float q = 0.25f / 32.0f, t = 1.0f / 32.0f;
    EXPECT_TRUE(hasCorners(s.vertices, {101, 51, 131, 81}, {t + q, t + q, 1 - t + q, 1 - t + q}));
    // Moving keeps the cut.
    const float moved[2] = {0.0f, 0.0f};
    s.setPosition(moved);
    EXPECT_TRUE(hasCorners(s.vertices, {1, 1, 31, 31}, {t + q, t + q, 1 - t + q, 1 - t + q}));
}

TEST_F(Sprites, AlphaShowsAfterTheNextRebuildAndStaysInRange) {
    const float pos[2] = {0.0f, 0.0f};
    Sprite s(pos, "cursor.tga", "", "");
    // Alpha is scaled by 255 and cut off, so 0.5 gives 127.5 and then 127. Values outside 0 to 1
    // are held at the ends: 1.5 would otherwise give 382, which does not fit in 8 bits. NaN has to
    // come out as 0.
    struct {
        float alpha;
        u32 want;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {1.003f, 255}, {1.5f, 255}, {-0.2f, 0}, {NAN, 0}};
    u32 shown = 255; // the constructor's quad, built at the default alpha
    for (const auto& c : cases) {
        s.alpha = c.alpha;
        for (const ScreenVertex& v : s.vertices)
            EXPECT_EQ(v.diffuse >> 24, shown) << "alpha " << c.alpha << " before the rebuild";
        // The position is the same as before, yet the call still rebuilds the quad and so brings
        // in the new alpha.
        s.setPosition(pos);
        for (const ScreenVertex& v : s.vertices) {
            EXPECT_EQ(v.diffuse >> 24, c.want) << "alpha " << c.alpha;
            EXPECT_EQ(v.diffuse & 0xFFFFFF, 0xFFFFFFu);
        }
        shown = c.want;
    }
    s.alpha = 0.5f;
    // The last case left 0 in the vertices, and no rebuild has followed the new alpha.
    EXPECT_EQ(s.vertices[0].diffuse >> 24, 0u) << "drawing state only changes with a rebuild";
}

TEST_F(Sprites, MissingTextureGivesAnEmptyQuadWithFiniteCoordinates) {
    const float pos[2] = {10.0f, 20.0f};
    Sprite s(pos, "missing.tga", "", "");
    const float tl[2] = {1.0f, 1.0f}, br[2] = {31.0f, 31.0f};
    // With a texture size of zero the rectangle must be ignored: dividing by that size would give
    // infinite or NaN coordinates. The full 0 to 1 range remains, without the quarter texel.
    s.setTextureRect(tl, br);
    EXPECT_TRUE(hasCorners(s.vertices, {10, 20, 10, 20}, {0, 0, 1, 1}));
    for (const ScreenVertex& v : s.vertices)
        EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(Sprites, DrawAtMouseCentredAndNot) {
    overlaytest::StillInputDriver input;
    globalInputDriver = &input;
    const double mouse[3] = {200.0, 150.0, 0.0};
    input.setMousePosition(mouse);
    const float pos[2] = {0.0f, 0.0f};
    Sprite s(pos, "cursor.tga", "", "");
    s.drawAtMouse(true);
    // Centring subtracts half of the 32-pixel sprite: 200 - 16 = 184 and 150 - 16 = 134.
    EXPECT_EQ(s.position[0], 184.0f);
    EXPECT_EQ(s.position[1], 134.0f);
    s.drawAtMouse(false);
    EXPECT_EQ(s.position[0], 200.0f);
    ASSERT_EQ(driver->draws.size(), 2u);
    // Each recorded draw keeps its own vertices, so the first still shows 184 after the sprite has
    // moved to 200.
    EXPECT_EQ(driver->draws[0].vertices[0].x, 184.0f);
    EXPECT_EQ(driver->draws[1].vertices[0].x, 200.0f);
    // The input driver is a local of this test, so the global pointer must not outlive it.
    globalInputDriver = nullptr;
}

TEST_F(Sprites, DrawSetsPointFilteringAndTheFlatState) {
    const float pos[2] = {0.0f, 0.0f};
    Sprite s(pos, "cursor.tga", "", "");
    driver->zBufferType = ZBUFFER_ON;
    driver->fogMode = FOG_FIXED_FUNCTION;
    driver->blending = false;
    driver->samplerStages[0].filter = FILTER_LINEAR;
    const float at[2] = {5.0f, 6.0f};
    s.drawAt(at);
    ASSERT_EQ(driver->draws.size(), 1u);
    const overlaytest::RecordedDraw& d = driver->draws[0];
    EXPECT_EQ(d.kind, "strip");
    EXPECT_EQ(d.texture, driver->textureFor("cursor.tga"));
    EXPECT_EQ(d.zBufferType, ZBUFFER_OFF);
    EXPECT_EQ(d.fogMode, FOG_OFF);
    EXPECT_TRUE(d.blending);
    // Unlike a screen image, a sprite sets the filter itself and replaces the caller's linear one.
    EXPECT_EQ(d.filter, FILTER_POINT);
    EXPECT_EQ(d.vertices[0].x, 5.0f);
    // Vertex 3 is the bottom right corner: 6 + 32 = 38. So drawAt moves the sprite before it
    // draws.
    EXPECT_EQ(d.vertices[3].y, 38.0f);
}

} // namespace
