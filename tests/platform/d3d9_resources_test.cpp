// Conformance of the Direct3D 9 face's resources in drawing: compressed and
// render-target textures, mip levels, texture updates, vertex and index
// buffers, the engine's vertex formats and where texels meet pixels. Each
// test draws a small scene headless and reads the back buffer back.
#include "D3d9Scene.h"

#include <cstring>

using namespace d3d9test;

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
