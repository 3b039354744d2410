// World units: the derived constants, wall texture rows, the eight headings
// and the fine position inside a tile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/MathUtils.h"
#include "world/WorldUnits.h"

namespace {

// Copies the float's four bytes into an integer, so two values compare bit for bit: no rounding is
// forgiven and 0.0 differs from -0.0.
u32 bitsOf(float f) {
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(WorldUnits, DerivedConstantsAreExact) {
    EXPECT_EQ(bitsOf(TILE_SIZE), bitsOf(375.0f));
    EXPECT_EQ(bitsOf(CEILING_HEIGHT), bitsOf(1125.0f));
    EXPECT_EQ(bitsOf(FINE_XZ_STEP), bitsOf(46.875f));
    EXPECT_EQ(bitsOf(FLOOR_HEIGHT_STEP), bitsOf(62.5f));
    EXPECT_EQ(bitsOf(FINE_Y_STEP), bitsOf(7.75f));
}

// The expected values follow 1 - y / 375, so v falls as y rises: 750 gives 1 - 2 = -1. The x and z
// given to wallVOf have no part in the result.
TEST(WorldUnits, WallVRepeatsEvery375Units) {
    EXPECT_EQ(WorldUnits::wallV(0.0f), 1.0f);
    EXPECT_EQ(WorldUnits::wallV(375.0f), 0.0f);
    EXPECT_EQ(WorldUnits::wallV(1125.0f), -2.0f);
    EXPECT_EQ(WorldUnits::wallVOf(Vector3(7.0f, 750.0f, -3.0f)), -1.0f);
}

TEST(WorldUnits, HeadingsAndDirectionsAreInverse) {
    // The row number is the heading and the pair is x, z: 0 faces +z, 2 faces +x, and odd rows are
    // diagonals.
    const float axes[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (int h = 0; h < 8; ++h) {
        Vector3 d;
        WorldUnits::directionFromHeading(&d, h);
        const float len = std::sqrt(axes[h][0] * axes[h][0] + axes[h][1] * axes[h][1]);
        EXPECT_NEAR(d.x, axes[h][0] / len, 1e-6f) << "heading " << h;
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_NEAR(d.z, axes[h][1] / len, 1e-6f) << "heading " << h;
        EXPECT_EQ(WorldUnits::headingFromDirection(d), h) << "heading " << h;
        // Length and height do not matter.
        EXPECT_EQ(WorldUnits::headingFromDirection(Vector3(d.x * 40.0f, -9.0f, d.z * 40.0f)), h);
    }
}

TEST(WorldUnits, HeadingEdgeCases) {
    // A vector with no horizontal part has no angle to measure; it must still give a heading, and
    // that is 4.
    EXPECT_EQ(WorldUnits::headingFromDirection(Vector3(0.0f, 5.0f, 0.0f)), 4);
    // Around 22.5 degrees from -z toward +x: an angle of at most pi/8 keeps
    // heading 4, the first float direction past it turns to 3.
    const float limit = 0.39269909f;
    // The boundary is x = tan(22.5 degrees), about 0.414214. Steps of one float, about 3e-8 here,
    // cross it after some 450 of the 20000 rounds.
    float x = 0.4142f;
    int below = 0, above = 0;
    for (int i = 0; i < 20000; ++i, x = std::nextafter(x, 1.0f)) {
        Vector3 d(x, 0.0f, -1.0f);
        Vector3 f = d;
        f.normalize();
        const float angle = getHeadingAngle(f);
        const int h = WorldUnits::headingFromDirection(d);
        if (angle <= limit) {
            EXPECT_EQ(h, 4) << "angle " << angle;
            ++below;
        } else {
            EXPECT_EQ(h, 3) << "angle " << angle;
            ++above;
        }
    }
    // Both sides must have been met, or the sweep would pass without having crossed the boundary.
    EXPECT_GT(below, 0);
    EXPECT_GT(above, 0);
    Vector3 wrapped, two;
    WorldUnits::directionFromHeading(&wrapped, 10);
    WorldUnits::directionFromHeading(&two, 2);
    EXPECT_NEAR(wrapped.x, two.x, 1e-6f);
    EXPECT_NEAR(wrapped.z, two.z, 1e-6f);
}

TEST(WorldUnits, WorldToTileLocalTruncatesTowardZero) {
    // A world point, a tile and the expected steps from the tile's corner. In the first row x is
    // 100 / 46.875 = 2.13, so 2. In the second y is -10 / 7.75 = -1.29, which gives -1 where
    // rounding down would give -2.
    struct Case {
        Vector3 p;
        int tx, ty;
        float x, y, z;
    } cases[] = {
        {{375.0f * 3 + 100.0f, 20.0f, 375.0f * 4 + 374.0f}, 3, 4, 2.0f, 2.0f, 7.0f},
        {{375.0f * 3 - 1.0f, -10.0f, 375.0f * 4}, 3, 4, 0.0f, -1.0f, 0.0f},
        {{0.0f, 7.75f, 46.875f}, 0, 0, 0.0f, 1.0f, 1.0f},
        {{-100.0f, 0.0f, 0.0f}, 0, 0, -2.0f, 0.0f, 0.0f},
        // Far-off points saturate at the 16-bit limits.
        {{1e9f, -1e9f, 0.0f}, 0, 0, 32767.0f, -32768.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Vector3 out;
        WorldUnits::worldToTileLocal(&out, c.p, c.tx, c.ty);
        EXPECT_EQ(out.x, c.x) << c.p.toString();
        EXPECT_EQ(out.y, c.y) << c.p.toString();
        EXPECT_EQ(out.z, c.z) << c.p.toString();
    }
}

TEST(WorldUnits, AddQuadIndicesAppendsTwoTriangles) {
    u16 indices[12] = {};
    int count = 0;
    WorldUnits::addQuadIndices(indices, &count, 0);
    WorldUnits::addQuadIndices(indices, &count, 4);
    // Each call adds its base vertex to the pattern 0 1 3, 0 3 2, whose triangles share the edge
    // 0-3, and moves count on by six.
    const u16 expected[12] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
    EXPECT_EQ(count, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(indices[i], expected[i]) << "index " << i;
}

} // namespace
