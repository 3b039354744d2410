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
    ASSERT_EQ(D3D_OK, t.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10, 200, 30), 1.f, 0));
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
    EXPECT_PIXEL(t, 16, 16, {128, 0, 0, 255});  // D3D's pixel centres: the first row and column are in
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
    ColorVertex tri[3] = {{-1.f, -1.f, 0.f, 0xff00ff00}, {0.f, 1.f, 0.f, 0xff00ff00}, {1.f, -1.f, 0.f, 0xff00ff00}};
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    d->EndScene();
    // x in view space spans 0..2 at depth 5: screen x = 32 + 32 * x / 5.
    EXPECT_PIXEL(t, 40, 36, {0, 255, 0, 255});
    EXPECT_PIXEL(t, 32, 28, {0, 0, 0, 255});  // left of the moved apex
    EXPECT_PIXEL(t, 20, 36, {0, 0, 0, 255});  // where it would be without the world matrix
    EXPECT_PIXEL(t, 38, 24, {0, 0, 0, 255});  // above the apex (y points up)
    EXPECT_PIXEL(t, 38, 30, {0, 255, 0, 255});
}
