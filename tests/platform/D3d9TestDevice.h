// A small headless device for the Direct3D 9 face's tests, and reading its
// back buffer at chosen pixels.
#pragma once

#include "d3d9.h"
#include "zolt_platform/d3d9_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace d3d9test {

// Signed, so that closeTo can subtract channels and pixel() can use -1 for a failed read.
struct Rgba {
    int r, g, b, a;
};

inline std::string describe(const Rgba& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

inline D3DPRESENT_PARAMETERS windowedParameters(UINT w, UINT h) {
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Without this flag the back buffer cannot be locked, and pixel() depends on that.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

// Creates Direct3D and a device of the given size; both released at the end.
class TestDevice {
  public:
    explicit TestDevice(UINT w = 64, UINT h = 64, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING)
        : width(w), height(h) {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d)
            return;
        pp = windowedParameters(w, h);
        // On failure device stays null, which ok() reports, and created holds the reason. If
        // Direct3D itself could not be made, created is still E_FAIL.
        created = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, flags, &pp, &device);
    }
    ~TestDevice() {
        // The device goes first, then the Direct3D object that made it.
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
    }
    bool ok() const { return device != nullptr; }

    // The back buffer's pixel, read through GetBackBuffer and LockRect.
    Rgba pixel(int x, int y) const {
        Rgba out{-1, -1, -1, -1};
        IDirect3DSurface9* bb = nullptr;
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb)))
            return out;
        D3DLOCKED_RECT lr;
        if (SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            // Rows are Pitch bytes apart, which may be more than width * 4. Pixel (2, 1) therefore
            // starts at Pitch + 8.
            uint32_t v = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) +
                                                            y * lr.Pitch + x * 4);
            // The value holds alpha, red, green and blue from the top byte down: 0xFF0000FF gives
            // r 0, g 0, b 255, a 255.
            out = {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), int(v >> 24)};
            bb->UnlockRect();
        }
        // GetBackBuffer added a reference, which has to be given back even when the lock failed.
        bb->Release();
        return out;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS pp = {};
    HRESULT created = E_FAIL;
    UINT width, height;
};

// Colour channels compared with a tolerance; alpha is not compared (the back
// buffer has none).
inline ::testing::AssertionResult closeTo(const Rgba& got, const Rgba& want, int tolerance = 3) {
    // Each channel must pass by itself: with a tolerance of 3 and 255 wanted, 252 passes and 251
    // fails.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(got) << ", want " << describe(want);
}

// Variadic because the commas of a braced colour would otherwise split it into several macro
// arguments. A tolerance can follow the colour.
#define EXPECT_PIXEL(dev, x, y, ...)                                                                         \
    EXPECT_TRUE(::d3d9test::closeTo((dev).pixel(x, y), __VA_ARGS__)) << "at (" << (x) << ", " << (y) << ")"

// Positions are already in screen pixels and skip the transforms. The order of the members must
// match the layout that SCREEN_FVF describes: seven values of four bytes make 28.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(sizeof(ScreenVertex) == 28);

// Unlike ScreenVertex, these positions go through the device's transforms.
struct ColorVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
constexpr DWORD COLOR_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
static_assert(sizeof(ColorVertex) == 16);

// A screen rectangle as a strip of two triangles, texture corners 0..1.
inline void quad(ScreenVertex v[4], float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f,
                 float u0 = 0.f, float v0 = 0.f, float u1 = 1.f, float v1 = 1.f) {
    // Top left, top right, bottom left, bottom right: the strip's triangles are 0-1-2 and 1-2-3,
    // which share the diagonal.
    v[0] = {x0, y0, z, 1.f, c, u0, v0};
    v[1] = {x1, y0, z, 1.f, c, u1, v0};
    v[2] = {x0, y1, z, 1.f, c, u0, v1};
    v[3] = {x1, y1, z, 1.f, c, u1, v1};
}

// A managed A8R8G8B8 texture filled by `fill(x, y)`.
template <class F>
IDirect3DTexture9* makeTexture(IDirect3DDevice9* device, UINT w, UINT h, F fill,
                               D3DFORMAT format = D3DFMT_A8R8G8B8, D3DPOOL pool = D3DPOOL_MANAGED) {
    // The caller owns the returned texture and must release it; null means that creating or
    // locking it failed.
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(w, h, 1, 0, format, pool, &t, nullptr)))
        return nullptr;
    D3DLOCKED_RECT lr;
    if (FAILED(t->LockRect(0, &lr, nullptr, 0))) {
        t->Release();
        return nullptr;
    }
    // Four bytes are written for each texel whatever the format, so a format passed in must have
    // 32 bits per texel.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = fill(x, y);
    t->UnlockRect(0);
    return t;
}

} // namespace d3d9test
