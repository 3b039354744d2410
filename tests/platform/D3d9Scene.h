// The drawing tests' device: lighting off, no culling, colour and depth
// cleared, inside a scene; the tests draw and then read.
#pragma once

#include "D3d9TestDevice.h"

namespace d3d9test {

// Without lighting the vertex colours reach the pixels as given, and without culling the winding
// of a triangle does not matter.
inline void lightingOff(IDirect3DDevice9* d) {
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

class D3d9Scene : public ::testing::Test {
  protected:
    void SetUp() override {
        // If this fails, d stays null and TearDown skips EndScene.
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
    // The default depth of 0.5 lies in front of the cleared 1.0. A failed assertion here ends only
    // this helper, not the test that called it.
    void drawQuad(float x0, float y0, float x1, float y1, D3DCOLOR c, float z = 0.5f, float u1 = 1.f,
                  float v1 = 1.f) {
        ScreenVertex v[4];
        quad(v, x0, y0, x1, y1, c, z, 0.f, 0.f, u1, v1);
        ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)));
    }
    TestDevice t;
    // Borrowed from t, which releases it.
    IDirect3DDevice9* d = nullptr;
};

inline const Rgba BLUE = {0, 0, 255, 255}, RED = {255, 0, 0, 255}, GREEN = {0, 255, 0, 255},
                  WHITE = {255, 255, 255, 255}, BLACK = {0, 0, 0, 255};

} // namespace d3d9test
