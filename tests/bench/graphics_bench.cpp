// What the driver adds over the platform layer: the state diffing of
// applyState, and a frame of mixed draws through the driver against the same
// device calls made on the layer directly. Headless (offscreen GL).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <d3dx9.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/Config.h"
#include "core/Log.h"
#include "graphics/DX9Mesh.h"
#include "graphics/Dx9Driver.h"
#include "graphics/GfxTexture.h"

namespace {

struct Scene {
    Dx9Driver* driver = nullptr;
    IDirect3DDevice9* device = nullptr;
    GfxTexture* textures[4] = {};
    Mesh* mesh = nullptr;
    std::vector<NormalVertex> meshVertices;
    std::vector<u16> meshIndices;
};

Scene& scene() {
    static Scene s;
    if (s.driver)
        return s;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ZOLT_HEADLESS", "1", 1);
    globalConfig = new Config();
    globalConfig->setDefaults();
    globalConfig->fullscreen = false;
    globalConfig->screenWidth = 640;
    globalConfig->screenHeight = 400;
    globalConfig->vsync = false;
    globalConfig->hardwareCursor = false;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Gfx Bench";
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, "Gfx Bench", "bench", 0, 0, 0, 640, 400, nullptr, nullptr, nullptr, nullptr);
    s.driver = new Dx9Driver();
    globalGfxDriver = s.driver;
    if (!s.driver->init(nullptr, window))
        std::abort();
    s.device = s.driver->device;
    for (int i = 0; i < 4; ++i)
        s.textures[i] = s.driver->createRenderTarget("texture" + std::to_string(i), 64, 64);
    // A 10 x 10 grid of quads: 121 vertices, 200 triangles.
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x)
            s.meshVertices.push_back({x * 0.1f - 0.5f, y * 0.1f - 0.5f, 0.5f, 0, 0, -1, x * 0.1f, y * 0.1f});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            u16 a = static_cast<u16>(y * 11 + x);
            for (u16 i : {a, u16(a + 1), u16(a + 11), u16(a + 11), u16(a + 1), u16(a + 12)})
                s.meshIndices.push_back(i);
        }
    s.mesh = s.driver->createMesh(false);
    s.mesh->setData(s.meshVertices.data(), static_cast<int>(s.meshVertices.size()), s.meshIndices.data(),
                    static_cast<int>(s.meshIndices.size()));
    return s;
}

// The state writes of one frame as the renderers make them: 300 draws' worth
// of resetState plus the few fields each renderer sets, nearly all equal to
// what the device already has.
const int STATE_SETUPS = 300;

void setupFor(Dx9Driver& d, int i) {
    d.resetState();
    d.zBufferType = ZBUFFER_OFF;
    d.blending = true;
    d.dirty = true;
    if (i % 50 == 0) { // an occasional real difference
        d.samplerStages[0].filter = FILTER_POINT;
        d.dirty = true;
    }
}

void BM_ApplyStateFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < STATE_SETUPS; ++i) {
            setupFor(*s.driver, i);
            s.driver->applyState();
        }
    }
    state.SetItemsProcessed(state.iterations() * STATE_SETUPS);
}
BENCHMARK(BM_ApplyStateFrame)->Unit(benchmark::kMicrosecond);

// The layer alone with the same real differences: what the frame's state
// changes cost when the caller knows them without comparing anything.
void BM_LayerStateFrame(benchmark::State& state) {
    Scene& s = scene();
    D3DMATRIX identity = {};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1;
    for (auto _ : state) {
        for (int i = 0; i < STATE_SETUPS; ++i) {
            if (i % 50 == 0) {
                s.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
                s.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                s.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
            } else if (i % 50 == 1) {
                s.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
                s.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
                s.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
            }
            s.device->SetTransform(D3DTS_WORLD, &identity);
        }
    }
    state.SetItemsProcessed(state.iterations() * STATE_SETUPS);
}
BENCHMARK(BM_LayerStateFrame)->Unit(benchmark::kMicrosecond);

// Without diffing every group would go to the device on every draw.
void BM_ForcedStateFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < STATE_SETUPS; ++i) {
            setupFor(*s.driver, i);
            s.driver->appliedValid = false;
            s.driver->applyState();
        }
    }
    state.SetItemsProcessed(state.iterations() * STATE_SETUPS);
}
BENCHMARK(BM_ForcedStateFrame)->Unit(benchmark::kMicrosecond);

// A frame of mixed draws: 200 text and screen quads over four textures, 40
// sprite strips with the alpha test, 30 mesh draws.
const int QUADS = 200, SPRITES = 40, MESHES = 30;
const ScreenVertex quad[4] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                              {20, 10, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                              {10, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1},
                              {20, 20, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1}};
const NormalVertex sprite[4] = {{-0.1f, -0.1f, 0.5f, 0, 0, -1, 0, 0},
                                {0.1f, -0.1f, 0.5f, 0, 0, -1, 1, 0},
                                {-0.1f, 0.1f, 0.5f, 0, 0, -1, 0, 1},
                                {0.1f, 0.1f, 0.5f, 0, 0, -1, 1, 1}};

void BM_DriverMixedFrame(benchmark::State& state) {
    Scene& s = scene();
    Dx9Driver& d = *s.driver;
    for (auto _ : state) {
        if (!d.beginScene())
            continue;
        d.clear(Color(0, 0, 0, 255), CLEAR_ALL);
        for (int i = 0; i < MESHES; ++i) {
            d.resetState();
            d.samplerStages[0].texture = s.textures[i % 2];
            d.dirty = true;
            s.mesh->draw(true);
        }
        for (int i = 0; i < SPRITES; ++i) {
            d.resetState();
            d.setAlphaTestMode(ALPHA_TEST_SPRITE);
            d.samplerStages[0].texture = s.textures[2];
            d.dirty = true;
            d.drawTriangleStrip(sprite, 4);
        }
        for (int i = 0; i < QUADS; ++i) {
            d.resetState();
            d.zBufferType = ZBUFFER_OFF;
            d.blending = true;
            d.samplerStages[0].texture = s.textures[i / 50];
            d.dirty = true;
            d.drawTriangleStrip(quad, 4);
        }
        d.endScene();
        d.present();
    }
}
BENCHMARK(BM_DriverMixedFrame)->Unit(benchmark::kMicrosecond);

// The same frame as the minimal sequence of layer calls: only the real state
// changes, the world matrix per draw as the driver sends it, the same draws.
void BM_LayerMixedFrame(benchmark::State& state) {
    Scene& s = scene();
    IDirect3DDevice9* dev = s.device;
    DX9Mesh* mesh = static_cast<DX9Mesh*>(s.mesh);
    D3DMATRIX identity = {};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1;
    auto texture = [&](int i) { return static_cast<IDirect3DBaseTexture9*>(s.textures[i]->texture); };
    // The driver issues its frame fence at every present (the default mode).
    IDirect3DQuery9* fence = nullptr;
    dev->CreateQuery(D3DQUERYTYPE_EVENT, &fence);
    for (auto _ : state) {
        dev->TestCooperativeLevel();
        dev->BeginScene();
        dev->SetRenderTarget(0, s.driver->backBuffer);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < MESHES; ++i) {
            dev->SetTexture(0, texture(i % 2));
            dev->SetTransform(D3DTS_WORLD, &identity);
            if (i == 0) {
                dev->SetStreamSource(0, mesh->vertexBuffer, 0, mesh->stride);
                dev->SetFVF(mesh->vertexFormat);
            }
            dev->SetIndices(mesh->indexBuffer);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->indexCount / 3);
        }
        dev->SetTexture(0, texture(2));
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        dev->SetRenderState(D3DRS_ALPHAREF, 138);
        for (int i = 0; i < SPRITES; ++i) {
            dev->SetTransform(D3DTS_WORLD, &identity);
            dev->SetFVF(NormalVertex::FVF);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, sprite, sizeof(NormalVertex));
        }
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        for (int i = 0; i < QUADS; ++i) {
            if (i % 50 == 0)
                dev->SetTexture(0, texture(i / 50));
            dev->SetTransform(D3DTS_WORLD, &identity);
            dev->SetFVF(ScreenVertex::FVF);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
        }
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->EndScene();
        if (fence)
            fence->Issue(D3DISSUE_END);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
    if (fence)
        fence->Release();
}
BENCHMARK(BM_LayerMixedFrame)->Unit(benchmark::kMicrosecond);

// Giant images through the texture call, each shrunk to the device's largest
// side (4096) with its mip chain made and uploaded: RLE TGA at and just under
// the largest side, an 8-bit BMP by no power of two, and a DXT1 DDS of one
// level. The pictures vary by row and column, so neither runs nor blocks
// are all alike.
using Bytes = std::vector<u8>;

void put16(Bytes& b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
void put32(Bytes& b, u32 v) {
    put16(b, v & 0xFFFFu);
    put16(b, v >> 16);
}

// Rows of repeat packets of up to 128 texels, each packet its own colour.
Bytes giantRleTga(u32 side) {
    Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, side);
    put16(b, side);
    b.push_back(24);
    b.push_back(0x20);
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; x += 128) {
            const u32 n = std::min<u32>(128, side - x);
            b.push_back(static_cast<u8>(0x80 | (n - 1)));
            b.push_back(static_cast<u8>(x / 128 * 7));
            b.push_back(static_cast<u8>(y / 3));
            b.push_back(static_cast<u8>((x / 128) ^ y));
        }
    return b;
}

Bytes giantBmp8(u32 side) {
    const u32 stride = (side + 3) & ~3u;
    Bytes b = {'B', 'M'};
    put32(b, 14 + 40 + 1024 + stride * side);
    put32(b, 0);
    put32(b, 14 + 40 + 1024);
    put32(b, 40);
    put32(b, side);
    put32(b, side);
    put16(b, 1);
    put16(b, 8);
    for (u32 v : {0u, stride * side, 0u, 0u, 256u, 0u})
        put32(b, v);
    for (u32 i = 0; i < 256; ++i)
        put32(b, (i << 16) | ((255 - i) << 8) | (i / 2));
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < stride; ++x)
            b.push_back(static_cast<u8>(x * 7 + y));
    return b;
}

Bytes giantDxt1(u32 side) {
    Bytes b = {'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    put32(b, side);
    put32(b, side);
    put32(b, side / 4 * 8 * (side / 4));
    put32(b, 0);
    put32(b, 1);
    b.resize(76, 0);
    put32(b, 32);
    put32(b, 0x4);
    for (char c : {'D', 'X', 'T', '1'})
        b.push_back(static_cast<u8>(c));
    b.resize(108, 0);
    put32(b, 0x1000);
    b.resize(128, 0);
    for (u32 by = 0; by < side / 4; ++by)
        for (u32 bx = 0; bx < side / 4; ++bx) {
            put16(b, 0xF800 ^ (bx * 31));
            put16(b, 0x001F ^ by);
            put32(b, 0x1B1B1B1Bu * ((bx + by) & 7));
        }
    return b;
}

// The file is made before the timing starts.
void BM_LoadGiant(benchmark::State& state, Bytes (*make)(u32), u32 side) {
    Scene& s = scene();
    const Bytes file = make(side);
    for (auto _ : state) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(D3DXCreateTextureFromFileInMemory(s.device, file.data(), static_cast<UINT>(file.size()),
                                                     &texture)))
            std::abort();
        texture->Release();
    }
}
BENCHMARK_CAPTURE(BM_LoadGiant, RleTga16384, giantRleTga, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadGiant, RleTga16383, giantRleTga, 16383)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadGiant, Bmp12000, giantBmp8, 12000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadGiant, Dxt1Dds16384, giantDxt1, 16384)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
