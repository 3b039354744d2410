// Conformance of the Direct3D 9 face's drawing: each test draws a small
// scene headless and reads the lockable back buffer at chosen pixels.
#include "D3d9TestDevice.h"

#include <cmath>
#include <cstring>

using namespace d3d9test;

namespace {

void lightingOff(IDirect3DDevice9* d) {
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

D3DMATRIX identity() {
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// Left-handed perspective, as D3DX builds it.
D3DMATRIX perspective(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m = {};
    float c = 1.f / std::tan(fovY / 2);
    m._11 = c / aspect;
    m._22 = c;
    m._33 = zf / (zf - zn);
    m._34 = 1.f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

} // namespace

TEST(D3d9Render, ClearFillsTheBackBuffer) {
    TestDevice t;
    ASSERT_TRUE(t.ok()) << std::hex << t.created;
    ASSERT_EQ(D3D_OK, t.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                                      D3DCOLOR_XRGB(10, 200, 30), 1.f, 0));
    EXPECT_PIXEL(t, 0, 0, {10, 200, 30, 255});
    EXPECT_PIXEL(t, 63, 63, {10, 200, 30, 255});
    D3DRECT r = {8, 8, 16, 12};
    ASSERT_EQ(D3D_OK, t.device->Clear(1, &r, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.f, 0));
    EXPECT_PIXEL(t, 8, 8, {255, 0, 0, 255});
    EXPECT_PIXEL(t, 15, 11, {255, 0, 0, 255});
    EXPECT_PIXEL(t, 16, 11, {10, 200, 30, 255});
    EXPECT_PIXEL(t, 15, 12, {10, 200, 30, 255});
    EXPECT_EQ(D3D_OK, t.device->Present(nullptr, nullptr, nullptr, nullptr));
}

TEST(D3d9Render, PretransformedQuadIsTextureModulatedByDiffuse) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DDevice9* d = t.device;
    // Left half red, right half white; top row first.
    IDirect3DTexture9* tex =
        makeTexture(d, 4, 4, [](UINT x, UINT) { return x < 2 ? 0xffff0000u : 0xffffffffu; });
    ASSERT_NE(nullptr, tex);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    ASSERT_EQ(D3D_OK, d->BeginScene());
    lightingOff(d);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetFVF(SCREEN_FVF);
    ScreenVertex v[4];
    quad(v, 16, 16, 48, 48, D3DCOLOR_XRGB(128, 255, 64));
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)));
    d->EndScene();
    EXPECT_PIXEL(t, 20, 20, {128, 0, 0, 255});
    EXPECT_PIXEL(t, 44, 44, {128, 255, 64, 255});
    EXPECT_PIXEL(t, 15, 20, {0, 0, 0, 255});
    EXPECT_PIXEL(t, 16, 16, {128, 0, 0, 255}); // D3D's pixel centres: the first row and column are in
    EXPECT_PIXEL(t, 47, 47, {128, 255, 64, 255});
    EXPECT_PIXEL(t, 48, 47, {0, 0, 0, 255});
    tex->Release();
}

TEST(D3d9Render, TransformedTriangleGoesThroughWorldViewProjection) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DDevice9* d = t.device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    d->BeginScene();
    lightingOff(d);
    // A triangle at z = 0 around the origin, moved right by the world
    // matrix and away by the view matrix.
    D3DMATRIX world = identity();
    world._41 = 1.f;
    D3DMATRIX view = identity();
    view._43 = 5.f;
    D3DMATRIX proj = perspective(3.14159265f / 2, 1.f, 1.f, 100.f);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    d->SetFVF(COLOR_FVF);
    ColorVertex tri[3] = {
        {-1.f, -1.f, 0.f, 0xff00ff00}, {0.f, 1.f, 0.f, 0xff00ff00}, {1.f, -1.f, 0.f, 0xff00ff00}};
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    d->EndScene();
    // x in view space spans 0..2 at depth 5: screen x = 32 + 32 * x / 5.
    EXPECT_PIXEL(t, 40, 36, {0, 255, 0, 255});
    EXPECT_PIXEL(t, 32, 28, {0, 0, 0, 255}); // left of the moved apex
    EXPECT_PIXEL(t, 20, 36, {0, 0, 0, 255}); // where it would be without the world matrix
    EXPECT_PIXEL(t, 38, 24, {0, 0, 0, 255}); // above the apex (y points up)
    EXPECT_PIXEL(t, 38, 30, {0, 255, 0, 255});
}

namespace {

// A device with lighting off, no culling and cleared colour and depth,
// inside a scene; the tests draw and then read.
class D3d9Scene : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(t.ok());
        d = t.device;
        ASSERT_EQ(D3D_OK,
                  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0));
        ASSERT_EQ(D3D_OK, d->BeginScene());
        lightingOff(d);
        d->SetFVF(SCREEN_FVF);
    }
    void TearDown() override {
        if (d)
            d->EndScene();
    }
    void drawQuad(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f, float u1 = 1.f,
                  float v1 = 1.f) {
        ScreenVertex v[4];
        quad(v, x0, y0, x1, y1, c, z, 0.f, 0.f, u1, v1);
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)));
    }
    TestDevice t;
    IDirect3DDevice9* d = nullptr;
};

const Rgba BLUE = {0, 0, 255, 255}, RED = {255, 0, 0, 255}, GREEN = {0, 255, 0, 255},
           WHITE = {255, 255, 255, 255}, BLACK = {0, 0, 0, 255};

} // namespace

TEST_F(D3d9Scene, CullModesKeepTheWindingsD3dKeeps) {
    struct Case {
        DWORD mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0);
        d->SetRenderState(D3DRS_CULLMODE, c.mode);
        // Clockwise on screen (y grows downwards): top-left, top-right, bottom-left.
        ScreenVertex cw[3] = {{2, 2, 0.5f, 1, 0xffff0000, 0, 0},
                              {30, 2, 0.5f, 1, 0xffff0000, 0, 0},
                              {2, 30, 0.5f, 1, 0xffff0000, 0, 0}};
        ScreenVertex ccw[3] = {{34, 2, 0.5f, 1, 0xff00ff00, 0, 0},
                               {34, 30, 0.5f, 1, 0xff00ff00, 0, 0},
                               {62, 2, 0.5f, 1, 0xff00ff00, 0, 0}};
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(ScreenVertex)));
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ScreenVertex)));
        SCOPED_TRACE("cull mode " + std::to_string(c.mode));
        EXPECT_PIXEL(t, 8, 8, c.clockwiseDrawn ? RED : BLUE);
        EXPECT_PIXEL(t, 40, 8, c.counterClockwiseDrawn ? GREEN : BLUE);
    }
}

TEST_F(D3d9Scene, TransformedCullingFollowsScreenWinding) {
    // The same clockwise-on-screen triangle, given in world space (y up).
    d->SetFVF(COLOR_FVF);
    ColorVertex tri[3] = {
        {-1.f, 1.f, 0.5f, 0xffff0000}, {1.f, 1.f, 0.5f, 0xffff0000}, {-1.f, -1.f, 0.5f, 0xffff0000}};
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    EXPECT_PIXEL(t, 8, 8, RED);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    EXPECT_PIXEL(t, 8, 8, BLUE);
}

TEST_F(D3d9Scene, DepthLessEqualWithWriteOnAndOff) {
    struct Case {
        BOOL write;
        float firstZ, secondZ;
        Rgba expected;
    };
    const Case cases[] = {
        {TRUE, 0.5f, 0.7f, RED},    // behind the written red: rejected
        {TRUE, 0.5f, 0.5f, GREEN},  // equal depth passes LESSEQUAL
        {TRUE, 0.5f, 0.3f, GREEN},  // in front
        {FALSE, 0.3f, 0.5f, GREEN}, // red wrote no depth
    };
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    for (const Case& c : cases) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0);
        d->SetRenderState(D3DRS_ZWRITEENABLE, c.write);
        drawQuad(0, 0, 64, 64, 0xffff0000, c.firstZ);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        drawQuad(0, 0, 64, 64, 0xff00ff00, c.secondZ);
        SCOPED_TRACE("write " + std::to_string(c.write) + " z " + std::to_string(c.firstZ) + " then " +
                     std::to_string(c.secondZ));
        EXPECT_PIXEL(t, 32, 32, c.expected);
    }
}

TEST_F(D3d9Scene, AlphaTestGreaterThanReference) {
    // Columns of alpha 100, 138, 139 and 255.
    const uint32_t alphas[4] = {100, 138, 139, 255};
    IDirect3DTexture9* tex =
        makeTexture(d, 4, 1, [&](UINT x, UINT) { return (alphas[x] << 24) | 0xffffffu; });
    ASSERT_NE(nullptr, tex);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 138);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 8, 32, BLUE);
    EXPECT_PIXEL(t, 24, 32, BLUE);
    EXPECT_PIXEL(t, 40, 32, WHITE);
    EXPECT_PIXEL(t, 56, 32, WHITE);
    tex->Release();
}

TEST_F(D3d9Scene, SourceAlphaBlending) {
    // The empty stage's white times the vertex alpha.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    drawQuad(0, 0, 32, 64, D3DCOLOR_ARGB(64, 255, 0, 0));
    drawQuad(32, 0, 64, 64, D3DCOLOR_ARGB(255, 255, 0, 0));
    EXPECT_PIXEL(t, 16, 32, {64, 0, 191, 255});
    EXPECT_PIXEL(t, 48, 32, RED);
    // Blending off again: the colour replaces what is there.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    drawQuad(0, 0, 32, 64, D3DCOLOR_ARGB(64, 0, 255, 0));
    EXPECT_PIXEL(t, 16, 32, GREEN);
}

TEST_F(D3d9Scene, LinearTableFogOnEyeDepth) {
    d->SetFVF(COLOR_FVF);
    D3DMATRIX proj = perspective(3.14159265f / 2, 1.f, 1.f, 100.f);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 0));
    float start = 2.f, end = 10.f;
    DWORD bits;
    std::memcpy(&bits, &start, 4);
    d->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    d->SetRenderState(D3DRS_FOGEND, bits);
    struct Case {
        float depth;
        int expected;
    };
    // f = (end - d) / (end - start); white times f over black fog.
    const Case cases[] = {{1.5f, 255}, {6.f, 128}, {8.f, 64}, {20.f, 0}};
    for (const Case& c : cases) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0);
        float s = c.depth; // covers the view at this depth
        ColorVertex q[4] = {{-s, s, c.depth, 0xffffffff},
                            {s, s, c.depth, 0xffffffff},
                            {-s, -s, c.depth, 0xffffffff},
                            {s, -s, c.depth, 0xffffffff}};
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ColorVertex)));
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        EXPECT_PIXEL(t, 32, 32, {c.expected, c.expected, c.expected, 255}, 4);
    }
}

TEST_F(D3d9Scene, PointAndLinearFiltering) {
    // Two texels, black then white, stretched over the whole width.
    IDirect3DTexture9* tex = makeTexture(d, 2, 1, [](UINT x, UINT) { return x ? 0xffffffffu : 0xff000000u; });
    ASSERT_NE(nullptr, tex);
    d->SetTexture(0, tex);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    struct Case {
        DWORD filter;
        int at24, at32, at40;
    };
    const Case cases[] = {{D3DTEXF_POINT, 0, 255, 255}, {D3DTEXF_LINEAR, 64, 128, 191}};
    for (const Case& c : cases) {
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        drawQuad(0, 0, 64, 64, 0xffffffff);
        SCOPED_TRACE("filter " + std::to_string(c.filter));
        EXPECT_PIXEL(t, 24, 10, {c.at24, c.at24, c.at24, 255}, 4);
        EXPECT_PIXEL(t, 32, 10, {c.at32, c.at32, c.at32, 255}, 4);
        EXPECT_PIXEL(t, 40, 10, {c.at40, c.at40, c.at40, 255}, 4);
        EXPECT_PIXEL(t, 8, 10, BLACK);
    }
    tex->Release();
}

TEST_F(D3d9Scene, WrapRepeatsAndClampStretchesTheEdge) {
    // Red then green texel; u runs 0..2 over the quad.
    IDirect3DTexture9* tex = makeTexture(d, 2, 1, [](UINT x, UINT) { return x ? 0xff00ff00u : 0xffff0000u; });
    ASSERT_NE(nullptr, tex);
    d->SetTexture(0, tex);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    drawQuad(0, 0, 64, 64, 0xffffffff, 0.5f, 2.f, 1.f);
    EXPECT_PIXEL(t, 8, 8, RED);
    EXPECT_PIXEL(t, 24, 8, GREEN);
    EXPECT_PIXEL(t, 40, 8, RED);
    EXPECT_PIXEL(t, 56, 8, GREEN);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    drawQuad(0, 0, 64, 64, 0xffffffff, 0.5f, 2.f, 1.f);
    EXPECT_PIXEL(t, 8, 8, RED);
    EXPECT_PIXEL(t, 24, 8, GREEN);
    EXPECT_PIXEL(t, 40, 8, GREEN);
    EXPECT_PIXEL(t, 56, 8, GREEN);
    tex->Release();
}

TEST_F(D3d9Scene, UnboundStageSamplesWhite) {
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    drawQuad(0, 0, 64, 64, D3DCOLOR_XRGB(200, 100, 50));
    EXPECT_PIXEL(t, 32, 32, {200, 100, 50, 255});
}

namespace {
// One 4x4 DXT colour block: c0 in the two left columns, c1 in the right ones.
void colorBlock(uint8_t* b, uint16_t c0, uint16_t c1) {
    b[0] = uint8_t(c0);
    b[1] = uint8_t(c0 >> 8);
    b[2] = uint8_t(c1);
    b[3] = uint8_t(c1 >> 8);
    for (int row = 0; row < 4; ++row)
        b[4 + row] = 0x50; // indices 0,0,1,1 (low bits first)
}
} // namespace

TEST_F(D3d9Scene, Dxt1TextureDecodesItsBlocks) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(8, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(D3D_OK, tex->LockRect(0, &lr, nullptr, 0));
    EXPECT_EQ(16, lr.Pitch); // a row of two 8-byte blocks
    uint8_t* p = static_cast<uint8_t*>(lr.pBits);
    colorBlock(p, 0xf800, 0x001f);     // red | blue
    colorBlock(p + 8, 0x07e0, 0xffff); // green | white
    tex->UnlockRect(0);
    d->SetTexture(0, tex);
    drawQuad(0, 0, 64, 32, 0xffffffff);
    EXPECT_PIXEL(t, 4, 16, RED);
    EXPECT_PIXEL(t, 20, 16, BLUE);
    EXPECT_PIXEL(t, 36, 16, GREEN);
    EXPECT_PIXEL(t, 60, 16, WHITE);
    tex->Release();
}

TEST_F(D3d9Scene, Dxt5TextureCarriesInterpolatedAlpha) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(4, 4, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &tex, nullptr));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(D3D_OK, tex->LockRect(0, &lr, nullptr, 0));
    EXPECT_EQ(16, lr.Pitch);
    uint8_t* b = static_cast<uint8_t*>(lr.pBits);
    // Alpha: a0 = 255, a1 = 0; the top two rows index 0 (255), the bottom two index 1 (0).
    std::memset(b, 0, 16);
    b[0] = 255;
    b[1] = 0;
    // 3-bit indices, 16 of them: rows 0-1 are 0, rows 2-3 are 1 (bits from 24 on).
    uint64_t bits = 0;
    for (int i = 8; i < 16; ++i)
        bits |= uint64_t(1) << (3 * i);
    for (int i = 0; i < 6; ++i)
        b[2 + i] = uint8_t(bits >> (8 * i));
    colorBlock(b + 8, 0xffff, 0xffff);
    tex->UnlockRect(0);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 8, WHITE);
    EXPECT_PIXEL(t, 32, 56, BLUE);
    tex->Release();
}

TEST_F(D3d9Scene, RenderTargetTextureIsDrawnIntoThenSampled) {
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                       &rt, nullptr));
    IDirect3DSurface9* rtSurface = nullptr;
    ASSERT_EQ(D3D_OK, rt->GetSurfaceLevel(0, &rtSurface));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, d->GetRenderTarget(0, &backBuffer));
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK, d->GetDepthStencilSurface(&depth));

    ASSERT_EQ(D3D_OK, d->SetRenderTarget(0, rtSurface));
    D3DVIEWPORT9 vp;
    ASSERT_EQ(D3D_OK, d->GetViewport(&vp));
    EXPECT_EQ(32u, vp.Width);
    EXPECT_EQ(32u, vp.Height);
    d->SetDepthStencilSurface(nullptr);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.f, 0);
    drawQuad(0, 0, 16, 16, 0xffff0000); // top-left quarter red

    ASSERT_EQ(D3D_OK, d->SetRenderTarget(0, backBuffer));
    d->SetDepthStencilSurface(depth);
    ASSERT_EQ(D3D_OK, d->GetViewport(&vp));
    EXPECT_EQ(64u, vp.Width);
    d->SetTexture(0, rt);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 16, 16, RED);
    EXPECT_PIXEL(t, 48, 16, GREEN);
    EXPECT_PIXEL(t, 16, 48, GREEN);
    d->SetTexture(0, nullptr);
    depth->Release();
    backBuffer->Release();
    rtSurface->Release();
    rt->Release();
}

TEST_F(D3d9Scene, MeshFromVertexAndIndexBuffers) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateVertexBuffer(8 * sizeof(ColorVertex), D3DUSAGE_WRITEONLY, COLOR_FVF,
                                            D3DPOOL_DEFAULT, &vb, nullptr));
    ASSERT_EQ(D3D_OK, d->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                                           nullptr));
    void* p = nullptr;
    ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &p, 0));
    // Two squares in clip space (identity transforms): left red, right green.
    ColorVertex* v = static_cast<ColorVertex*>(p);
    const float xs[2][2] = {{-1.f, 0.f}, {0.f, 1.f}};
    const D3DCOLOR cs[2] = {0xffff0000, 0xff00ff00};
    for (int s = 0; s < 2; ++s) {
        v[s * 4 + 0] = {xs[s][0], 1.f, 0.5f, cs[s]};
        v[s * 4 + 1] = {xs[s][1], 1.f, 0.5f, cs[s]};
        v[s * 4 + 2] = {xs[s][0], -1.f, 0.5f, cs[s]};
        v[s * 4 + 3] = {xs[s][1], -1.f, 0.5f, cs[s]};
    }
    ASSERT_EQ(D3D_OK, vb->Unlock());
    ASSERT_EQ(D3D_OK, ib->Lock(0, 0, &p, 0));
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    std::memcpy(static_cast<uint8_t*>(p) + 12, idx, sizeof idx);
    ASSERT_EQ(D3D_OK, ib->Unlock());
    d->SetFVF(COLOR_FVF);
    d->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    d->SetIndices(ib);
    // The right square through the base vertex and the second half of the indices.
    ASSERT_EQ(D3D_OK, d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 6, 2));
    EXPECT_PIXEL(t, 16, 32, BLUE);
    EXPECT_PIXEL(t, 48, 32, GREEN);
    ASSERT_EQ(D3D_OK, d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    EXPECT_PIXEL(t, 16, 32, RED);
    // An index range that reaches past the vertex buffer is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 6, 0, 4, 0, 2));
    // And a plain strip from the buffer.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.f, 0);
    ASSERT_EQ(D3D_OK, d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2));
    EXPECT_PIXEL(t, 48, 32, GREEN);
    EXPECT_PIXEL(t, 16, 32, BLUE);
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 6, 2));
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
    EXPECT_EQ(0u, vb->Release());
    EXPECT_EQ(0u, ib->Release());
}

TEST_F(D3d9Scene, LightingWithoutLightsGivesAmbientTimesMaterial) {
    d->SetFVF(COLOR_FVF);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(64, 128, 255));
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    D3DMATERIAL9 m = {};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 0.5f, 1, 1};
    d->SetMaterial(&m);
    ColorVertex q[4] = {{-1, 1, 0.5f, 0xff000000},
                        {1, 1, 0.5f, 0xff000000},
                        {-1, -1, 0.5f, 0xff000000},
                        {1, -1, 0.5f, 0xff000000}};
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ColorVertex)));
    EXPECT_PIXEL(t, 32, 32, {64, 64, 255, 255});
}

TEST_F(D3d9Scene, DirectionalLightShadesByTheNormal) {
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
    };
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 m = {};
    m.Diffuse = {1, 1, 1, 1};
    d->SetMaterial(&m);
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1}; // into the screen, onto faces looking at the viewer
    d->SetLight(0, &l);
    d->LightEnable(0, TRUE);
    // Left half faces the light; right half is turned 60 degrees away.
    const float c = 0.5f, s = 0.8660254f;
    NormalVertex q[8] = {{-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1},
                         {0, -1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, s, 0, -c}, {1, 1, 0.5f, s, 0, -c},
                         {0, -1, 0.5f, s, 0, -c}, {1, -1, 0.5f, s, 0, -c}};
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(NormalVertex)));
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q + 4, sizeof(NormalVertex)));
    EXPECT_PIXEL(t, 16, 32, WHITE);
    EXPECT_PIXEL(t, 48, 32, {128, 128, 128, 255});
}

TEST_F(D3d9Scene, PretransformedRhwInterpolatesWithPerspective) {
    // u runs 0..1 across the quad while rhw falls from 1 to 0.25: the
    // black/white texel boundary (u = 0.5) lands at 80 % of the width.
    IDirect3DTexture9* tex = makeTexture(d, 2, 1, [](UINT x, UINT) { return x ? 0xffffffffu : 0xff000000u; });
    ASSERT_NE(nullptr, tex);
    d->SetTexture(0, tex);
    ScreenVertex v[4] = {{0, 0, 0.5f, 1.f, 0xffffffff, 0, 0},
                         {64, 0, 0.5f, 0.25f, 0xffffffff, 1, 0},
                         {0, 64, 0.5f, 1.f, 0xffffffff, 0, 1},
                         {64, 64, 0.5f, 0.25f, 0xffffffff, 1, 1}};
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)));
    EXPECT_PIXEL(t, 40, 32, BLACK); // linear in screen space this would be white
    EXPECT_PIXEL(t, 49, 32, BLACK);
    EXPECT_PIXEL(t, 54, 32, WHITE);
    tex->Release();
}

TEST_F(D3d9Scene, TextureStageOperations) {
    // Texture (128, 64, 32); diffuse (100, 100, 200) with alpha 128.
    IDirect3DTexture9* tex = makeTexture(d, 1, 1, [](UINT, UINT) { return 0xff804020u; });
    ASSERT_NE(nullptr, tex);
    d->SetTexture(0, tex);
    struct Case {
        const char* name;
        DWORD op, arg1, arg2;
        Rgba expected;
    };
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(128, 100, 100, 200);
    const Case cases[] = {
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, {128, 64, 32, 255}},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, {100, 100, 200, 255}},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {50, 25, 25, 255}},
        {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, {100, 50, 50, 255}},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, {228, 164, 232, 255}},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, {28, 0, 0, 255}},
        {"complement",
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE | D3DTA_COMPLEMENT,
         D3DTA_DIFFUSE,
         {127, 191, 223, 255}},
        {"blend by diffuse alpha",
         D3DTOP_BLENDDIFFUSEALPHA,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {114, 82, 116, 255}},
        {"disabled: diffuse only", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {100, 100, 200, 255}},
    };
    for (const Case& c : cases) {
        d->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        drawQuad(0, 0, 64, 64, diffuse);
        SCOPED_TRACE(c.name);
        EXPECT_PIXEL(t, 32, 32, c.expected, 3);
    }
    tex->Release();
}

TEST_F(D3d9Scene, SecondStageModulatesTheFirst) {
    IDirect3DTexture9* a = makeTexture(d, 1, 1, [](UINT, UINT) { return 0xff808080u; });
    IDirect3DTexture9* b = makeTexture(d, 1, 1, [](UINT, UINT) { return 0xffff0000u; });
    ASSERT_TRUE(a && b);
    d->SetTexture(0, a);
    d->SetTexture(1, b);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, {128, 0, 0, 255});
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, {128, 128, 128, 255});
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    a->Release();
    b->Release();
}

TEST_F(D3d9Scene, ColorWriteMaskLeavesChannelsAlone) {
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, BLUE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, {255, 0, 255, 255});
    // Clear is not masked.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.f, 0);
    EXPECT_PIXEL(t, 32, 32, GREEN);
}

TEST_F(D3d9Scene, FogFromTheVertexSpecularAlpha) {
    struct FogVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(255, 0, 0));
    auto strip = [&](float x0, float x1, BYTE fog) {
        D3DCOLOR s = D3DCOLOR_ARGB(fog, 0, 0, 0);
        FogVertex v[4] = {{x0, 0, 0.5f, 1, 0xffffffff, s},
                          {x1, 0, 0.5f, 1, 0xffffffff, s},
                          {x0, 64, 0.5f, 1, 0xffffffff, s},
                          {x1, 64, 0.5f, 1, 0xffffffff, s}};
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(FogVertex)));
    };
    strip(0, 32, 255); // no fog
    strip(32, 64, 0);  // all fog
    EXPECT_PIXEL(t, 16, 32, WHITE);
    EXPECT_PIXEL(t, 48, 32, RED);
}

TEST_F(D3d9Scene, SystemTextureUpdatesARenderTarget) {
    // The video path: a picture written into a system-memory texture, then
    // copied into a 320 x 200 render target that is drawn.
    IDirect3DTexture9* sys = makeTexture(
        d, 320, 200, [](UINT x, UINT y) { return x < 160 && y < 100 ? 0xffff0000u : 0xff00ff00u; },
        D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* video = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(320, 200, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                       &video, nullptr));
    ASSERT_NE(nullptr, sys);
    ASSERT_EQ(D3D_OK, d->UpdateTexture(sys, video));
    d->SetTexture(0, video);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 10, 10, RED);
    EXPECT_PIXEL(t, 54, 10, GREEN);
    EXPECT_PIXEL(t, 10, 54, GREEN);
    d->SetTexture(0, nullptr);
    video->Release();
    sys->Release();
}

TEST_F(D3d9Scene, MipFilterChoosesTheLevel) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
    const uint32_t colours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
    for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        tex->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(D3D_OK, tex->LockRect(level, &lr, nullptr, 0));
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                    colours[level];
        tex->UnlockRect(level);
    }
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    d->SetTexture(0, tex);
    struct Case {
        DWORD mip;
        Rgba expected;
    };
    // An 8 x 8 texture on 2 x 2 pixels: level 2.
    const Case cases[] = {{D3DTEXF_NONE, RED}, {D3DTEXF_POINT, BLUE}};
    for (const Case& c : cases) {
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
        drawQuad(10, 10, 12, 12, 0xffffffff);
        SCOPED_TRACE("mip filter " + std::to_string(c.mip));
        EXPECT_PIXEL(t, 10, 10, c.expected);
    }
    // The largest level allowed: a magnified quad that would show level 0
    // shows level 1.
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, GREEN);
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, RED);
    d->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(D3d9Scene, StencilReplaceThenEqual) {
    d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    d->SetRenderState(D3DRS_STENCILREF, 1);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    drawQuad(0, 0, 32, 64, 0xffffffff); // marks the left half
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    drawQuad(0, 0, 64, 64, 0xffff0000);
    EXPECT_PIXEL(t, 16, 32, RED);
    EXPECT_PIXEL(t, 48, 32, BLUE);
}

TEST_F(D3d9Scene, VertexFormatsOfTheEngineHaveTheirSizes) {
    struct Case {
        DWORD fvf;
        UINT size;
    };
    const Case cases[] = {
        {0x1c4, 32}, // x y z rhw, diffuse, specular, u v
        {0x1c2, 28}, // x y z, diffuse, specular, u v
        {0x002, 12}, // x y z
        {0x152, 36}, // x y z, normal, diffuse, u v
        {0x112, 32}, // x y z, normal, u v
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(2), 12 + 12 + 8 + 8 + 12},
        {D3DFVF_XYZ | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE1(3), 12 + 16 + 8 + 8 + 4},
    };
    std::vector<uint8_t> vertices(3 * 64, 0);
    for (const Case& c : cases) {
        ASSERT_EQ(D3D_OK, d->SetFVF(c.fvf));
        SCOPED_TRACE("fvf " + std::to_string(c.fvf));
        EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices.data(), c.size - 1));
        EXPECT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices.data(), c.size));
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  d->CreateVertexBuffer(c.size - 1, 0, c.fvf, D3DPOOL_DEFAULT, &vb, nullptr));
    }
    EXPECT_EQ(D3DERR_INVALIDCALL, d->SetFVF(D3DFVF_XYZRHW | D3DFVF_NORMAL));
}

TEST_F(D3d9Scene, TexelsMeetPixelsWithD3dsHalfPixelRule) {
    // Moving the quad up and left by half a pixel puts texel centres on
    // pixel centres: even linear filtering then gives each texel exactly.
    const uint32_t texels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
    IDirect3DTexture9* tex = makeTexture(d, 4, 1, [&](UINT x, UINT) { return texels[x]; });
    ASSERT_NE(nullptr, tex);
    d->SetTexture(0, tex);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    drawQuad(9.5f, 9.5f, 13.5f, 10.5f, 0xffffffff);
    EXPECT_PIXEL(t, 10, 10, RED, 1);
    EXPECT_PIXEL(t, 11, 10, GREEN, 1);
    EXPECT_PIXEL(t, 12, 10, BLUE, 1);
    EXPECT_PIXEL(t, 13, 10, WHITE, 1);
    EXPECT_PIXEL(t, 14, 10, BLUE, 1); // the clear colour
    EXPECT_PIXEL(t, 10, 11, BLUE, 1);
    tex->Release();
}
