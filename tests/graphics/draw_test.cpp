// Immediate draws in the five vertex formats, transforms, lighting, ambient
// and fill mode.
#include <cmath>

#include "GfxTestSupport.h"
#include "graphics/DX9Mesh.h"

namespace {

using gfxtest::DriverTest;

// Checks what the driver sends to the device for immediate draws, matrices and simple render
// states. Each test starts with a running driver and a recorder that turns device calls into text;
// it clears the recorder, calls the driver and compares the recorded strings, along with the
// driver's own fields and counters. The draw tests build rows from one template per vertex format,
// so every format goes through the same four draw families. Numbers inside the strings are
// Direct3D 9 enum values, followed by counts and strides.
class Draw : public DriverTest {
  protected:
    // The recorder goes in after start(), which keeps device creation out of the recorded calls.
    // If start() fails, the assertion leaves SetUp and the test body does not run.
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(start());
        record();
    }
};

// Lays the points out as a two-column grid: for n = 4 they are (0,0), (10,0), (0,10), (10,10),
// which is strip order. Writing through float pointers requires x and y to be the first two
// members of V; the rest stays zero.
template <typename V> std::vector<V> vertices(int n) {
    std::vector<V> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::memset(&v[i], 0, sizeof(V));
        reinterpret_cast<float*>(&v[i])[0] = static_cast<float>(i % 2) * 10.0f;
        reinterpret_cast<float*>(&v[i])[1] = static_cast<float>(i / 2) * 10.0f;
    }
    return v;
}

struct DrawRow {
    const char* what;
    std::function<bool(GfxDriver&)> draw;
    std::string fvf;
    std::string primitive;
    // Expected growth of the driver's counters. Lines add no triangles, and vertices left over
    // after the last whole primitive still count.
    int triangles, vertexCount;
};

template <typename V> void addRows(std::vector<DrawRow>& rows, const char* format, int stride) {
    // Static, because the lambdas capture nothing and run after this function has returned; each
    // vertex type gets its own copy.
    static std::vector<V> seven = vertices<V>(7);
    static std::vector<V> four = vertices<V>(4);
    // Two triangles and two spare indices: 8 / 3 gives 2 primitives, and the last two entries must
    // be ignored.
    static const u16 indices[] = {0, 1, 2, 2, 1, 3, 3, 1};
    std::string s = std::to_string(stride);
    // A strip of n vertices makes n - 2 triangles, here 2.
    rows.push_back({format, [](GfxDriver& d) { return d.drawTriangleStrip(four.data(), 4); },
                    "SetFVF(" + std::to_string(V::FVF) + ")", "DrawPrimitiveUP(5,2," + s + ")", 2, 4});
    // Seven vertices make two whole triangles with one vertex left over, yet the vertex counter
    // grows by 7.
    rows.push_back({format, [](GfxDriver& d) { return d.drawTriangleList(seven.data(), 7); },
                    "SetFVF(" + std::to_string(V::FVF) + ")", "DrawPrimitiveUP(4,2," + s + ")", 2, 7});
    // Seven vertices give three lines, the last vertex unused.
    rows.push_back({format, [](GfxDriver& d) { return d.drawLineList(seven.data(), 7); },
                    "SetFVF(" + std::to_string(V::FVF) + ")", "DrawPrimitiveUP(2,3," + s + ")", 0, 7});
    // The arguments are the triangle list type, lowest index 0, 4 vertices, 2 primitives and 101
    // for 16-bit indices, then the stride.
    rows.push_back(
        {format, [](GfxDriver& d) { return d.drawIndexedTriangleList(four.data(), 4, indices, 8); },
         "SetFVF(" + std::to_string(V::FVF) + ")", "DrawIndexedPrimitiveUP(4,0,4,2,101," + s + ")", 2, 4});
}

TEST_F(Draw, EveryFamilyAndFormatReachesTheDeviceWithItsCounts) {
    std::vector<DrawRow> rows;
    // The strides are written out rather than taken from sizeof, so a changed vertex layout is
    // noticed here.
    addRows<ScreenVertex>(rows, "ScreenVertex", 32);
    addRows<LitVertex>(rows, "LitVertex", 28);
    addRows<PositionVertex>(rows, "PositionVertex", 12);
    addRows<ColoredNormalVertex>(rows, "ColoredNormalVertex", 36);
    addRows<NormalVertex>(rows, "NormalVertex", 32);
    ASSERT_EQ(rows.size(), 20u);
    ASSERT_TRUE(driver->beginScene());
    for (const DrawRow& row : rows) {
        SCOPED_TRACE(row.what + std::string(" ") + row.primitive);
        // The counters add up over the whole frame, so each row compares differences.
        int triangles = driver->triangleCount, verts = driver->vertexCount, calls = driver->drawCallCount;
        Mesh* mesh = driver->createMesh(false);
        // Pretends that a mesh is bound. The DrawPrimitiveUP calls clear stream 0 in Direct3D 9,
        // so the driver has to forget the binding, or a later draw of that mesh could skip setting
        // its buffer.
        boundStreamMesh = static_cast<DX9Mesh*>(mesh);
        recorder->clearCalls();
        EXPECT_TRUE(row.draw(*driver));
        // The state send (only the world matrix here), the format, the draw.
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{"SetTransform(256)", row.fvf, row.primitive}));
        EXPECT_EQ(driver->triangleCount - triangles, row.triangles);
        EXPECT_EQ(driver->vertexCount - verts, row.vertexCount);
        EXPECT_EQ(driver->drawCallCount - calls, 1);
        EXPECT_EQ(boundStreamMesh, nullptr);
        delete mesh;
    }
    driver->endScene();
    driver->present();
}

TEST_F(Draw, DrawsWithoutAWholePrimitiveSendNothing) {
    std::vector<ScreenVertex> v = vertices<ScreenVertex>(2);
    const u16 indices[] = {0, 1};
    recorder->clearCalls();
    // Two vertices give 2 - 2 = 0 triangles, and zero vertices would give a negative count. Both
    // are successful draws of nothing, and here the vertex counter stays at zero too.
    EXPECT_TRUE(driver->drawTriangleStrip(v.data(), 2));
    EXPECT_TRUE(driver->drawTriangleStrip(v.data(), 0));
    EXPECT_TRUE(driver->drawTriangleList(v.data(), 2));
    EXPECT_TRUE(driver->drawLineList(v.data(), 1));
    EXPECT_TRUE(driver->drawIndexedTriangleList(v.data(), 2, indices, 2));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(driver->triangleCount, 0);
    EXPECT_EQ(driver->vertexCount, 0);
}

TEST_F(Draw, PerspectiveMatchesTheCameraConvention) {
    recorder->clearCalls();
    // A vertical angle of 90 degrees gives cot(45°) = 1 for m[1][1]; m[0][0] is that times 0.75,
    // so the second argument is height over width.
    driver->setPerspective(static_cast<float>(M_PI / 2), 0.75f, 10.0f, 20000.0f);
    const Matrix& m = driver->projectionMatrix;
    // About 1.0005. Together with -q * 10 it maps depth 10 to 0 and depth 20000 to 1 after the
    // divide by z.
    float q = 20000.0f / (20000.0f - 10.0f);
    EXPECT_NEAR(m.m[0][0], 0.75f, 1e-6f);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.m[2][2], q);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -q * 10.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);
    EXPECT_EQ(m.m[0][1], 0.0f);
    Matrix same;
    Matrix::makePerspective(same, static_cast<float>(M_PI / 2), 0.75f, 10.0f, 20000.0f);
    EXPECT_TRUE(same == m);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"SetTransform(3)"});
}

TEST_F(Draw, LookAtBuildsColumnsFromTheAxes) {
    const struct {
        Vector3 eye, at, up;
        // Indexed by row, then column: the axes stand in the columns and the last row holds the
        // negated eye position along each axis.
        float expected[4][4];
    } table[] = {
        // Looking down +z from (1, 2, 3): the identity rotation, translated.
        {{1, 2, 3}, {1, 2, 4}, {0, 1, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}},
        // Looking down +x, nothing normalised: x axis = up x f = (0, 0, -2).
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {{0, 0, 2, 0}, {0, 1, 0, 0}, {-2, 0, 0, 0}, {0, 0, 0, 1}}},
        // Upside down: up x f = (-1, 0, 0) is negated, so the view is
        // mirrored instead of turned.
        {{0, 0, 0}, {0, 0, 1}, {0, -1, 0}, {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.at.toString());
        recorder->clearCalls();
        driver->setViewLookAt(row.eye, row.at, row.up);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(driver->viewMatrix.m[r][c], row.expected[r][c]) << r << "," << c;
        // The view goes to the device at once, whereas setWorldMatrix only marks the state dirty.
        EXPECT_EQ(recorder->calls, std::vector<std::string>{"SetTransform(2)"});
    }
}

TEST_F(Draw, WorldMatrixIsSentByTheNextDrawOnly) {
    Matrix world;
    world.makeTranslation(Vector3(1, 2, 3));
    recorder->clearCalls();
    driver->setWorldMatrix(world);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(driver->dirty);
    EXPECT_TRUE(driver->worldMatrix == world);
    driver->resetState();
    EXPECT_TRUE(driver->worldMatrix == Matrix());
}

TEST_F(Draw, LightingIsSentOnlyOnChange) {
    EXPECT_TRUE(driver->lightingEnabled);
    recorder->clearCalls();
    // The return value is the previous setting: true, then false for a repeat that sends nothing,
    // then false again when it is switched back on. Three calls therefore make two sends.
    EXPECT_TRUE(driver->setLighting(false));
    EXPECT_FALSE(driver->setLighting(false));
    EXPECT_FALSE(driver->setLighting(true));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"SetRenderState(137,0)", "SetRenderState(137,1)"}));
}

TEST_F(Draw, AmbientKeepsScaledColourAndSendsThePackedOne) {
    recorder->clearCalls();
    driver->setAmbientLight(Color(150, 150, 150, 255));
    EXPECT_FLOAT_EQ(driver->ambientColor[0], 150.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(driver->ambientColor[2], 150.0f * (1.0f / 255.0f));
    // The alpha of 255 passed in is not kept in the float copy, though the packed value sent below
    // has it in its top byte; 150 is 0x96.
    EXPECT_EQ(driver->ambientColor[3], 0.0f);
    EXPECT_EQ(recorder->calls,
              std::vector<std::string>{"SetRenderState(139," + std::to_string(0xFF969696u) + ")"});
}

TEST_F(Draw, FillModeKnowsWireframeAndSolid) {
    recorder->clearCalls();
    // 0 maps to wireframe (2) and 1 to solid (3); the value 2 is unknown and sends nothing.
    driver->setFillMode(0);
    driver->setFillMode(1);
    driver->setFillMode(2);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"SetRenderState(8,2)", "SetRenderState(8,3)"}));
}

TEST_F(Draw, ShaderMatricesStartAtRegister95) {
    Matrix m[2];
    m[1].makeTranslation(Vector3(4, 5, 6));
    recorder->clearCalls();
    // A count of zero sends nothing. Two matrices take four registers each, so the second call
    // fills 8 registers, 95 to 102.
    driver->setVertexShaderMatrices(m, 0);
    driver->setVertexShaderMatrices(m, 2);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"SetVertexShaderConstantF(95,8)"});
}

} // namespace
