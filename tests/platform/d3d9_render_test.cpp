// Conformance of the Direct3D 9 face's drawing: each test draws a small
// scene headless and reads the lockable back buffer at chosen pixels. Here
// the transforms, the raster states, lighting, the texture stages and the
// stencil; d3d9_resources_test.cpp holds the textures and buffers.
#include "D3d9Scene.h"

#include <cmath>
#include <cstring>

using namespace d3d9test;

namespace {

// Draws small shapes with Direct3D 9 calls and compares single pixels with values that can be
// worked out by hand. The first three tests build their own TestDevice, while the later ones take
// the target t and the device d from the D3d9Scene fixture, and several of them count on it
// starting out blue. The usual path is to set states, draw, then probe points clear of any edge,
// so that a wrong state shows up as a plainly different colour. States stay on the device between
// draws, so the table-driven tests set what varies again on each pass.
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
    // The right and bottom sides of a D3DRECT are exclusive, so this covers columns 8..15 and rows
    // 8..11. The four probes below take its first and last pixel, then one step past the right
    // side and one past the bottom.
    D3DRECT r = {8, 8, 16, 12};
    ASSERT_EQ(D3D_OK, t.device->Clear(1, &r, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.f, 0));
    EXPECT_PIXEL(t, 8, 8, {255, 0, 0, 255});
    EXPECT_PIXEL(t, 15, 11, {255, 0, 0, 255});
    EXPECT_PIXEL(t, 16, 11, {10, 200, 30, 255});
    EXPECT_PIXEL(t, 15, 12, {10, 200, 30, 255});
    EXPECT_EQ(D3D_OK, t.device->Present(nullptr, nullptr, nullptr, nullptr));
}

// The quad is 32 pixels wide for 4 texels, so each texel covers 8 pixels and the red half ends at
// x = 32. Red times the diffuse (128, 255, 64) keeps only the 128, while white lets the whole
// diffuse through.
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
    // The last pixel inside. Pixel centres sit on whole coordinates, and a centre exactly on the
    // right or bottom edge, here 48, is left out, so a 16..48 quad covers 32 pixels a side.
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
    // Puts the triangle at depth 5, inside the 1..100 range of the projection. At z = 0 it would
    // lie in front of the near plane and be clipped away.
    view._43 = 5.f;
    D3DMATRIX proj = perspective(3.14159265f / 2, 1.f, 1.f, 100.f);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    d->SetFVF(COLOR_FVF);
    // Bottom left, apex, bottom right is clockwise on screen, the winding that D3D's default
    // culling keeps.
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

// D3DCULL_CW and D3DCULL_CCW name the winding that is dropped, not the one that is kept. The two
// triangles lie in separate halves of the target, so one frame per mode checks both windings.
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
        // Top left, bottom left, top right: the mirrored order of the red triangle, hence
        // counter-clockwise on screen.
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
    // With identity transforms these are clip coordinates, so the triangle fills the upper left
    // half of the target. Pixel (8, 8) is x = -0.75, y = 0.75, well inside it. Winding has to be
    // judged as seen on screen, although y points up here and down in the pretransformed test.
    ColorVertex tri[3] = {
        {-1.f, 1.f, 0.5f, 0xffff0000}, {1.f, 1.f, 0.5f, 0xffff0000}, {-1.f, -1.f, 0.5f, 0xffff0000}};
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    EXPECT_PIXEL(t, 8, 8, RED);
    // Removes the red of the first draw, which would otherwise still be there when the second one
    // is culled.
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
    // In the last row the red quad at 0.3 leaves the cleared depth of 1 in place, so green at 0.5
    // passes. Had red written its depth, 0.5 would fail against 0.3 and the pixel would stay red.
    const Case cases[] = {
        {TRUE, 0.5f, 0.7f, RED},    // behind the written red: rejected
        {TRUE, 0.5f, 0.5f, GREEN},  // equal depth passes LESSEQUAL
        {TRUE, 0.5f, 0.3f, GREEN},  // in front
        {FALSE, 0.3f, 0.5f, GREEN}, // red wrote no depth
    };
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    for (const Case& c : cases) {
        // Depth goes back to 1 for each case, so a depth written by the case before cannot decide
        // this one.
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
    // The alpha test sees the alpha that leaves the texture stages, so the stage has to pass on
    // the texture's alpha alone.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 138);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    // Each texel covers 16 pixels and the probes sit on texel centres (x = 8 is u = 0.125), so
    // each alpha arrives unmixed. The second column, 138, fails against a reference of 138 because
    // GREATER is strict, and 139 is the first value to pass.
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
    // Alpha 64 is a weight of 64 / 255, about 0.25. Red gives 255 * 0.25 = 64 and the blue
    // underneath keeps 255 * 191 / 255 = 191.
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
    // SetRenderState takes a DWORD, but the fog distances are read as floats, so the bit pattern
    // is copied. A plain conversion would pass the integer 2, whose bits read as a float are
    // almost zero.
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
        // The cases run from near to far, so with depth testing on, a kept depth would reject the
        // later quads.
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
    // Pixel 8 lies left of the first texel's centre. Clamping keeps it black under linear
    // filtering, whereas wrapping would mix in a quarter of the white texel.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    struct Case {
        DWORD filter;
        int at24, at32, at40;
    };
    // The texel centres fall on x = 16 and x = 48, so the linear weight of white is (x - 16) / 32:
    // 0.25, 0.5 and 0.75 at the three probes. Point filtering switches at x = 32, where u = 0.5
    // already belongs to the white texel.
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
    // With u up to 2 each texel covers 16 pixels. Pixel 40 has u = 1.25, which wraps to 0.25 and
    // is red; under clamping below it stays on the last texel and is green.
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

TEST_F(D3d9Scene, LightingWithoutLightsGivesAmbientTimesMaterial) {
    d->SetFVF(COLOR_FVF);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(64, 128, 255));
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    // The vertices are black, so a result lit from the vertex colour instead of the material would
    // show as black.
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    D3DMATERIAL9 m = {};
    m.Diffuse = {1, 1, 1, 1};
    // Ambient light times this is (64 * 1, 128 * 0.5, 255 * 1) = (64, 64, 255). The white diffuse
    // above adds nothing, because no light is enabled.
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
    // The vertices on x = 0 appear twice with different normals, and the halves are drawn as
    // separate strips, so no shading blends across the middle. Brightness is the dot product of
    // the normal and the reversed light direction: 1 on the left, c = 0.5 on the right, hence 128.
    NormalVertex q[8] = {{-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1},
                         {0, -1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, s, 0, -c}, {1, 1, 0.5f, s, 0, -c},
                         {0, -1, 0.5f, s, 0, -c}, {1, -1, 0.5f, s, 0, -c}};
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(NormalVertex)));
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q + 4, sizeof(NormalVertex)));
    EXPECT_PIXEL(t, 16, 32, WHITE);
    EXPECT_PIXEL(t, 48, 32, {128, 128, 128, 255});
}

// At a fraction f of the width, u = 0.25f / (1 - 0.75f), which reaches 0.5 at f = 0.8, or x =
// 51.2. The probes at 49 and 54 bracket that point. At x = 40 u is only about 0.29, where a
// screen-linear u would be 0.625.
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
    // Modulate gives 128 * 100 / 255 = 50 in red, and the 2x form doubles the product. Subtract
    // stops at 0: 64 - 100 and 32 - 200 both end there. Blending weights the texture by 128 / 255
    // and the diffuse by the rest, so red is about 64 + 50 = 114.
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
        // The tolerance absorbs rounding, which may differ by a step or so between ways of
        // computing the same stage.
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
    // Stage 1 would by default read a second set of texture coordinates, and these vertices carry
    // only one.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    drawQuad(0, 0, 64, 64, 0xffffffff);
    EXPECT_PIXEL(t, 32, 32, {128, 0, 0, 255});
    // A disabled stage ends the chain, so the red texture still bound to stage 1 no longer counts
    // and the grey of stage 0 comes through.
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
    // Only red was written: the white quad adds 255 there and the blue background keeps its green
    // of 0 and blue of 255.
    EXPECT_PIXEL(t, 32, 32, {255, 0, 255, 255});
    // Clear is not masked.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.f, 0);
    EXPECT_PIXEL(t, 32, 32, GREEN);
}

// With no table or vertex fog mode in use, the alpha of the specular colour is the fog factor
// itself: 255 keeps the pixel's own colour and 0 replaces it with the fog colour.
TEST_F(D3d9Scene, FogFromTheVertexSpecularAlpha) {
    struct FogVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(255, 0, 0));
    // An ASSERT leaves only the function it stands in, so a failed draw here ends the lambda and
    // the test goes on to the next strip.
    auto strip = [&](float x0, float x1, BYTE fog) {
        // The colour part stays 0, so the specular colour cannot alter the result even if it is
        // added.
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

TEST_F(D3d9Scene, StencilReplaceThenEqual) {
    // The stencil must start at 0 everywhere, because the right half is never marked and has to
    // differ from the reference of 1.
    d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    d->SetRenderState(D3DRS_STENCILREF, 1);
    // The marking quad must leave no colour, so that red on the left can come only from the second
    // draw.
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    drawQuad(0, 0, 32, 64, 0xffffffff); // marks the left half
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    // The reference is still 1, so the full-size quad passes only where the first one wrote 1. The
    // right half still holds 0, fails the test and stays blue.
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    drawQuad(0, 0, 64, 64, 0xffff0000);
    EXPECT_PIXEL(t, 16, 32, RED);
    EXPECT_PIXEL(t, 48, 32, BLUE);
}
