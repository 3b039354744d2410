// The platform rules of the Direct3D 9 face that the engine relies on:
// reference counts, Reset and the lost device, bindings dropped by the
// immediate draws, default states, pure devices, resource arguments, the
// test switches and the list of live objects. d3d9_platform_test.cpp holds
// the adapter, window, cursor, shader and capture rules.
#include "D3d9TestDevice.h"

#include <string>
#include <vector>

using namespace d3d9test;

namespace {

// Called without a callback, the test switch only returns the number of live objects. While a
// device is open the tests compare two readings instead of expecting a fixed number.
size_t liveObjects() {
    return zoltD3d9TestLiveObjects();
}

// The callback is a plain function pointer and its lambda captures nothing, so the vector travels
// through the user pointer. Each line is copied into a string, so the result does not depend on
// how long the callback's text lives.
std::vector<std::string> liveDescriptions() {
    std::vector<std::string> out;
    zoltD3d9TestLiveObjects(
        [](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
        &out);
    return out;
}

// The default pool matters here: the Reset tests need an object that blocks Reset while it is
// held. A failed creation is reported without ending the test, and the caller then gets vb as the
// call left it, so null if nothing was written.
IDirect3DVertexBuffer9* makeVertexBuffer(IDirect3DDevice9* d, UINT bytes = 64) {
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(D3D_OK,
              d->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, COLOR_FVF, D3DPOOL_DEFAULT, &vb, nullptr));
    return vb;
}

} // namespace

TEST(D3d9Rules, ReleaseCountsOnlyApplicationReferences) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    // Read after the device exists, so what the device itself owns is part of the baseline and
    // only the texture can move the number.
    size_t before = liveObjects();
    IDirect3DTexture9* tex = makeTexture(t.device, 4, 4, [](UINT, UINT) { return 0xffffffffu; });
    ASSERT_NE(nullptr, tex);
    // Both calls return the new count: creation gives 1, AddRef makes it 2 and Release brings it
    // back to 1.
    EXPECT_EQ(2u, tex->AddRef());
    EXPECT_EQ(1u, tex->Release());
    ASSERT_EQ(D3D_OK, t.device->SetTexture(0, tex));
    // The binding keeps the texture alive without showing in the count.
    EXPECT_EQ(0u, tex->Release());
    EXPECT_GT(liveObjects(), before);
    // Clearing the stage drops the last hold, so the texture is destroyed here and the tex pointer
    // must not be used afterwards.
    ASSERT_EQ(D3D_OK, t.device->SetTexture(0, nullptr));
    EXPECT_EQ(before, liveObjects());
}

TEST(D3d9Rules, SurfacesOfATextureShareItsCount) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DTexture9* tex = nullptr;
    // A level count of 0 asks for the full chain: 8, 4, 2 and 1 texels a side, which makes the
    // four levels checked next.
    ASSERT_EQ(D3D_OK, t.device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
    EXPECT_EQ(4u, tex->GetLevelCount());
    IDirect3DSurface9* level = nullptr;
    // Level 2 of an 8 texel side is 8 >> 2 = 2 texels wide. The call also adds a reference to the
    // count shared with the texture, taking it from 1 to 2, which is why the two releases at the
    // end return 1 and then 0.
    ASSERT_EQ(D3D_OK, tex->GetSurfaceLevel(2, &level));
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, level->GetDesc(&desc));
    EXPECT_EQ(2u, desc.Width);
    EXPECT_EQ(D3DRTYPE_SURFACE, level->GetType());
    EXPECT_EQ(D3DRTYPE_TEXTURE, tex->GetType());
    EXPECT_EQ(1u, tex->Release()); // the surface still holds it
    EXPECT_EQ(0u, level->Release());
}

TEST(D3d9Rules, GetRenderTargetAndDepthStencilAddReferences) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DSurface9 *rt = nullptr, *ds = nullptr, *bb = nullptr;
    ASSERT_EQ(D3D_OK, t.device->GetRenderTarget(0, &rt));
    ASSERT_EQ(D3D_OK, t.device->GetDepthStencilSurface(&ds));
    ASSERT_EQ(D3D_OK, t.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
    // The back buffer is the default render target, so both getters return the same object and
    // each adds one reference. The first Release therefore leaves 1 and the second 0, although the
    // pointers have different names.
    EXPECT_EQ(rt, bb);
    EXPECT_EQ(1u, rt->Release());
    EXPECT_EQ(0u, bb->Release());
    EXPECT_EQ(0u, ds->Release());
    IDirect3DSurface9* none = nullptr;
    // An empty slot is reported as not found rather than as success with a null surface, so there
    // is no reference to give back.
    EXPECT_EQ(D3DERR_NOTFOUND, t.device->GetRenderTarget(1, &none));
}

TEST(D3d9Rules, ResetFailsWhileDefaultPoolObjectsAreHeld) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DVertexBuffer9* vb = makeVertexBuffer(t.device);
    IDirect3DTexture9* managed = makeTexture(t.device, 4, 4, [](UINT, UINT) { return 0u; });
    // Reset takes a pointer to non-const parameters and may fill fields in, so the tests hand it a
    // copy and leave t.pp as it was.
    D3DPRESENT_PARAMETERS pp = t.pp;
    // Only the vertex buffer blocks this call. The managed texture is held just as long, yet the
    // Reset after vb is released succeeds with it still alive.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->Reset(&pp));
    // A failed Reset leaves the device waiting for a good one.
    EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device->TestCooperativeLevel());
    // One state is reported by two codes: TestCooperativeLevel says the device can be reset, while
    // Present just says it is lost.
    EXPECT_EQ(D3DERR_DEVICELOST, t.device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, vb->Release());
    EXPECT_EQ(D3D_OK, t.device->Reset(&pp));
    EXPECT_EQ(D3D_OK, t.device->TestCooperativeLevel());
    // Managed resources live through it.
    D3DSURFACE_DESC desc;
    EXPECT_EQ(D3D_OK, managed->GetLevelDesc(0, &desc));
    EXPECT_EQ(0u, managed->Release());
}

TEST(D3d9Rules, ResetFailsWhileTheBackBufferIsHeld) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(D3D_OK, t.device->GetRenderTarget(0, &bb));
    D3DPRESENT_PARAMETERS pp = t.pp;
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->Reset(&pp));
    bb->Release();
    IDirect3DSurface9* ds = nullptr;
    ASSERT_EQ(D3D_OK, t.device->GetDepthStencilSurface(&ds));
    // The back buffer has been given back, so the depth surface alone causes this second failure.
    // It also shows that a failed Reset leaves the device able to hand out its depth surface and
    // to be reset later.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->Reset(&pp));
    ds->Release();
    EXPECT_EQ(D3D_OK, t.device->Reset(&pp));
}

TEST(D3d9Rules, ResetRestoresDefaultStateAndClearsBindings) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DDevice9* d = t.device;
    IDirect3DTexture9* tex = makeTexture(d, 4, 4, [](UINT, UINT) { return 0u; });
    IDirect3DVertexBuffer9* vb = makeVertexBuffer(d);
    d->SetTexture(3, tex);
    d->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    EXPECT_EQ(0u, vb->Release()); // only the binding holds it now
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    D3DMATRIX m = {};
    // The matrix is all zero except for this 2, so reading 1 back after the Reset can only come
    // from the identity matrix being restored.
    m._11 = 2.f;
    d->SetTransform(D3DTS_WORLD, &m);
    // The vertex buffer is still counted here, since stream 0 holds it even though its application
    // count is 0.
    size_t live = liveObjects();
    D3DPRESENT_PARAMETERS pp = t.pp;
    // The size is changed so that the viewport and back buffer checks below show the new
    // dimensions being applied, not old values surviving.
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    ASSERT_EQ(D3D_OK, d->Reset(&pp));
    EXPECT_EQ(live - 1, liveObjects()); // the vertex buffer went with its binding
    DWORD v = 0;
    d->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(TRUE, DWORD(v));
    d->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(DWORD(D3DCULL_CCW), v);
    d->GetSamplerState(0, D3DSAMP_MIPFILTER, &v);
    EXPECT_EQ(DWORD(D3DTEXF_NONE), v);
    d->GetTransform(D3DTS_WORLD, &m);
    EXPECT_EQ(1.f, m._11);
    // The outputs start with values other than the expected ones, so a getter that succeeds
    // without writing anything would fail the checks.
    IDirect3DBaseTexture9* bound = tex;
    d->GetTexture(3, &bound);
    EXPECT_EQ(nullptr, bound);
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 1, stride = 1;
    d->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(nullptr, stream);
    D3DVIEWPORT9 vp;
    d->GetViewport(&vp);
    EXPECT_EQ(32u, vp.Width);
    EXPECT_EQ(16u, vp.Height);
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(D3D_OK, d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    EXPECT_EQ(32u, desc.Width);
    bb->Release();
    tex->Release();
}

TEST(D3d9Rules, NewDeviceHasD3dDefaultStates) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // These are the documented Direct3D 9 defaults. Engine code that skips setting a state relies
    // on them, so a changed entry alters drawing without any call failing.
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_COLORWRITEENABLE, 0xf},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xffffffff},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    };
    for (const Case& c : cases) {
        // None of the expected values equals this filler, so a getter that returns D3D_OK but
        // leaves the output alone is caught.
        DWORD v = 0xdeadbeef;
        ASSERT_EQ(D3D_OK, t.device->GetRenderState(c.state, &v));
        EXPECT_EQ(c.value, v) << "render state " << c.state;
    }
    DWORD v = 0;
    // Stage 0 modulates and stage 1 is disabled, and a disabled stage ends the cascade, so a new
    // device blends one texture until more stages are switched on.
    t.device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), v);
    t.device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), v);
    t.device->GetSamplerState(0, D3DSAMP_MIPFILTER, &v);
    EXPECT_EQ(DWORD(D3DTEXF_NONE), v);
    t.device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(DWORD(D3DTADDRESS_WRAP), v);
    // One diagonal element and one translation element stand for the whole identity matrix.
    D3DMATRIX m;
    t.device->GetTransform(D3DTS_VIEW, &m);
    EXPECT_EQ(1.f, m._22);
    EXPECT_EQ(0.f, m._43);
}

TEST(D3d9Rules, LostDeviceSwitchRunsTheResetCycle) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    // The argument is the number of TestCooperativeLevel calls that still answer lost before the
    // device may be reset. With 2, the first two polls below return D3DERR_DEVICELOST and the
    // third D3DERR_DEVICENOTRESET. The Present and Reset calls in between do not use up a poll.
    zoltD3d9TestLoseDevice(2);
    EXPECT_TRUE(zoltD3d9TestIsDeviceLost());
    EXPECT_EQ(D3DERR_DEVICELOST, t.device->Present(nullptr, nullptr, nullptr, nullptr));
    D3DPRESENT_PARAMETERS pp = t.pp;
    // Reset is refused until polling has reached D3DERR_DEVICENOTRESET, so a recovery loop has to
    // poll first and reset afterwards.
    EXPECT_EQ(D3DERR_DEVICELOST, t.device->Reset(&pp));
    EXPECT_EQ(D3DERR_DEVICELOST, t.device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, t.device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device->TestCooperativeLevel());
    // Polling again does not move the state on; the device waits here until a Reset succeeds.
    EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device->TestCooperativeLevel());
    // Drawing while lost is accepted and does nothing.
    ASSERT_EQ(D3D_OK, t.device->BeginScene());
    t.device->SetFVF(COLOR_FVF);
    ColorVertex tri[3] = {};
    EXPECT_EQ(D3D_OK, t.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    t.device->EndScene();
    EXPECT_EQ(D3D_OK, t.device->Reset(&pp));
    EXPECT_EQ(D3D_OK, t.device->TestCooperativeLevel());
    EXPECT_FALSE(zoltD3d9TestIsDeviceLost());
    EXPECT_EQ(D3D_OK, t.device->Present(nullptr, nullptr, nullptr, nullptr));
}

TEST(D3d9Rules, SceneBegunBeforeALossIsStillEnded) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(D3D_OK, t.device->BeginScene());
    // The loss falls between BeginScene and EndScene, as it can in the middle of a frame.
    zoltD3d9TestLoseDevice(1);
    EXPECT_EQ(D3D_OK, t.device->EndScene());
    EXPECT_EQ(D3DERR_DEVICELOST, t.device->Present(nullptr, nullptr, nullptr, nullptr));
    // The scene was closed by the first EndScene, even though the device was already lost. Without
    // this check, an EndScene that accepts everything during a loss would pass as well.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->EndScene());
}

TEST(D3d9Rules, ImmediateDrawsUnbindStreamZeroAndIndices) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DDevice9* d = t.device;
    IDirect3DVertexBuffer9* vb = makeVertexBuffer(d);
    IDirect3DIndexBuffer9* ib = nullptr;
    // No draw reads these indices. The buffer only has to be bound, so that its disappearance can
    // be seen.
    ASSERT_EQ(D3D_OK, d->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr));
    d->BeginScene();
    d->SetFVF(COLOR_FVF);
    ColorVertex tri[3] = {};
    const uint16_t idx[3] = {0, 1, 2};
    // Both getters add a reference to what they return, so the lambda releases each object again.
    // Otherwise every check would leave the buffers with one count too many.
    auto bound = [&](bool* stream, bool* indices) {
        IDirect3DVertexBuffer9* s = nullptr;
        UINT o, st;
        d->GetStreamSource(0, &s, &o, &st);
        IDirect3DIndexBuffer9* i = nullptr;
        d->GetIndices(&i);
        *stream = s != nullptr;
        *indices = i != nullptr;
        if (s)
            s->Release();
        if (i)
            i->Release();
    };
    bool s, i;
    d->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    d->SetIndices(ib);
    // DrawPrimitiveUP uses no indices, so it clears stream 0 but leaves the index buffer bound.
    ASSERT_EQ(D3D_OK, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    bound(&s, &i);
    EXPECT_FALSE(s);
    EXPECT_TRUE(i);
    // The stream has to be bound again because the previous draw removed it; without this the next
    // check on the stream would prove nothing. The index buffer is still bound from before.
    d->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    ASSERT_EQ(D3D_OK, d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, D3DFMT_INDEX16, tri,
                                                sizeof(ColorVertex)));
    bound(&s, &i);
    EXPECT_FALSE(s);
    EXPECT_FALSE(i);
    // An index outside the vertices given is refused before anything is read.
    const uint16_t bad[3] = {0, 1, 3};
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16,
                                                            tri, sizeof(ColorVertex)));
    d->EndScene();
    // The arguments are the same as in the draw that succeeded above; the scene having ended is
    // what gets this one refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)));
    vb->Release();
    ib->Release();
}

TEST(D3d9Rules, RenderTargetZeroCannotBeEmptied) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    // Slot 0 must keep a target, while slot 1 may be set to null even when it is already empty.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetRenderTarget(0, nullptr));
    EXPECT_EQ(D3D_OK, t.device->SetRenderTarget(1, nullptr));
    IDirect3DSurface9* ds = nullptr;
    t.device->GetDepthStencilSurface(&ds);
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetRenderTarget(0, ds)); // not a colour surface
    ds->Release();
}

TEST(D3d9Rules, PureDeviceHasNoGetStateCalls) {
    // A pure device does not answer queries for state, so code that saves and restores state
    // through getters cannot run on it. The outputs are left uninitialised on purpose: only the
    // return codes are looked at.
    TestDevice t(64, 64, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
    ASSERT_TRUE(t.ok());
    DWORD v;
    D3DMATRIX m;
    D3DVIEWPORT9 vp;
    IDirect3DBaseTexture9* tex;
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->GetRenderState(D3DRS_LIGHTING, &v));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->GetTextureStageState(0, D3DTSS_COLOROP, &v));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->GetSamplerState(0, D3DSAMP_MINFILTER, &v));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->GetTransform(D3DTS_VIEW, &m));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->GetViewport(&vp));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->GetTexture(0, &tex));
    // This getter hands out an object instead of a state value and keeps working on a pure device.
    // It adds a reference as usual, which has to be released.
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(D3D_OK, t.device->GetRenderTarget(0, &rt));
    rt->Release();
    EXPECT_EQ(D3D_OK, t.device->SetRenderState(D3DRS_LIGHTING, FALSE));
}

TEST(D3d9Rules, UpdateTextureNeedsSystemMemorySourceOfTheSameShape) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DDevice9* d = t.device;
    // Each of the refused sources differs from a good one in a single way: sysOther in its format,
    // sysSmall in its size and dst2 in its pool. The call with dst and sys swapped then covers a
    // destination in the wrong pool.
    IDirect3DTexture9* sys = makeTexture(
        d, 8, 8, [](UINT, UINT) { return 0xff00ff00u; }, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* sysOther = makeTexture(
        d, 8, 8, [](UINT, UINT) { return 0u; }, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* sysSmall = makeTexture(
        d, 4, 4, [](UINT, UINT) { return 0u; }, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9 *dst = nullptr, *dst2 = nullptr;
    ASSERT_EQ(D3D_OK, d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dst, nullptr));
    ASSERT_EQ(D3D_OK, d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dst2, nullptr));
    ASSERT_TRUE(sys && sysOther && sysSmall);
    EXPECT_EQ(D3DERR_INVALIDCALL, d->UpdateTexture(sysOther, dst));
    EXPECT_EQ(D3DERR_INVALIDCALL, d->UpdateTexture(sysSmall, dst));
    EXPECT_EQ(D3DERR_INVALIDCALL, d->UpdateTexture(dst2, dst));
    EXPECT_EQ(D3DERR_INVALIDCALL, d->UpdateTexture(dst, sys));
    D3DLOCKED_RECT lr;
    EXPECT_EQ(D3DERR_INVALIDCALL, dst->LockRect(0, &lr, nullptr, 0)); // default pool: not lockable
    EXPECT_EQ(D3DERR_INVALIDCALL, d->SetTexture(0, sys));             // system memory cannot be sampled
    ASSERT_EQ(D3D_OK, d->UpdateTexture(sys, dst));
    // The copy is what the stage samples.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTexture(0, dst);
    d->SetFVF(SCREEN_FVF);
    ScreenVertex v[4];
    // White vertices under the default modulate stage leave the texel colour unchanged, so the
    // green of sys has to arrive in the pixel. The target was cleared to 0, so the green cannot be
    // left over from the clear.
    quad(v, 0, 0, 64, 64, 0xffffffff);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
    d->EndScene();
    EXPECT_PIXEL(t, 32, 32, {0, 255, 0, 255});
    // Unbinding first means the releases below really let go of dst, with no stage still holding
    // it.
    d->SetTexture(0, nullptr);
    for (IDirect3DTexture9* x : {sys, sysOther, sysSmall, dst, dst2})
        x->Release();
}

TEST(D3d9Rules, LockRectHandsOutPaddedPitchAndChecksRectangles) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3D_OK, t.device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
    D3DLOCKED_RECT lr, again;
    ASSERT_EQ(D3D_OK, tex->LockRect(0, &lr, nullptr, 0));
    // A tight row would take 16 * 4 = 64 bytes. The pitch must be larger, so code that steps by
    // width times texel size instead of by Pitch fails here.
    EXPECT_GT(lr.Pitch, 16 * 4);
    // A level takes one lock at a time, and an Unlock without a matching Lock is refused too.
    EXPECT_EQ(D3DERR_INVALIDCALL, tex->LockRect(0, &again, nullptr, 0));
    ASSERT_EQ(D3D_OK, tex->UnlockRect(0));
    EXPECT_EQ(D3DERR_INVALIDCALL, tex->UnlockRect(0));
    RECT r = {4, 2, 8, 6};
    ASSERT_EQ(D3D_OK, tex->LockRect(0, &again, &r, 0));
    // The rectangle starts at column 4 and row 2, so its address lies 2 pitches plus 4 * 4 = 16
    // bytes past the level's start. lr is used only as an address here, and the comparison relies
    // on the level's memory staying put between locks.
    EXPECT_EQ(static_cast<uint8_t*>(lr.pBits) + 2 * lr.Pitch + 16, again.pBits);
    tex->UnlockRect(0);
    RECT outside = {0, 0, 17, 4};
    EXPECT_EQ(D3DERR_INVALIDCALL, tex->LockRect(0, &again, &outside, 0));
    // The texture was created with a single level, so level 1 does not exist.
    EXPECT_EQ(D3DERR_INVALIDCALL, tex->LockRect(1, &again, nullptr, 0));
    tex->Release();
    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(D3D_OK, t.device->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt, nullptr));
    // A left edge of 2 falls inside a 4x4 block, and a DXT level can only be locked along block
    // edges.
    RECT unaligned = {2, 0, 8, 4};
    EXPECT_EQ(D3DERR_INVALIDCALL, dxt->LockRect(0, &again, &unaligned, 0));
    RECT block = {4, 4, 8, 8};
    ASSERT_EQ(D3D_OK, dxt->LockRect(0, &again, &block, 0));
    // The pitch is that of the whole level, not of the locked block: 16 texels are 4 blocks of 8
    // bytes, which makes 32.
    EXPECT_EQ(32, again.Pitch);
    dxt->UnlockRect(0);
    // The 2x2 and 1x1 levels still take a whole block.
    ASSERT_EQ(D3D_OK, dxt->LockRect(4, &again, nullptr, 0));
    EXPECT_EQ(8, again.Pitch);
    dxt->UnlockRect(4);
    dxt->Release();
}

TEST(D3d9Rules, BadCreationArgumentsAreRefused) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DTexture9* tex = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
    // A 4x4 texture has three levels, 4, 2 and 1, so asking for four is one too many.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
    // Render targets have to live in the default pool, so the managed pool is the fault in this
    // call.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                          D3DPOOL_MANAGED, &tex, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device->CreateTexture(4, 4, 1, 0, D3DFORMAT(12345), D3DPOOL_MANAGED, &tex, nullptr));
    EXPECT_EQ(nullptr, tex);
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              t.device->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &ib, nullptr));
    vb = makeVertexBuffer(t.device, 64);
    void* p;
    // Offset 60 plus 8 bytes ends at 68, past the 64 byte buffer. The refused Lock does not count
    // as one, so the Unlock that follows is refused as well.
    EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(60, 8, &p, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, vb->Unlock());
    vb->Release();
}

TEST(D3d9Rules, FailCallSwitchFailsTheChosenCall) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    // The two counts mean let one call through, then fail one: the first BeginScene succeeds, the
    // second returns the chosen error and the third succeeds again.
    zoltD3d9TestFailCall("BeginScene", D3DERR_DRIVERINTERNALERROR, 1, 1);
    zoltD3d9TestCountCalls(true);
    EXPECT_EQ(D3D_OK, t.device->BeginScene());
    EXPECT_EQ(D3D_OK, t.device->EndScene());
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, t.device->BeginScene());
    // The failed call opened no scene, so this one is not a nested BeginScene. It still counted as
    // a call, which gives 3 for BeginScene against 1 for EndScene.
    EXPECT_EQ(D3D_OK, t.device->BeginScene());
    EXPECT_EQ(3u, zoltD3d9TestCallCount("BeginScene"));
    EXPECT_EQ(1u, zoltD3d9TestCallCount("EndScene"));
    zoltD3d9TestFailCall("Direct3DCreate9", E_FAIL);
    EXPECT_EQ(nullptr, Direct3DCreate9(D3D_SDK_VERSION));
    zoltD3d9TestResetSwitches();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    d3d->Release();
    // The switches are cleared by now, so this null comes from the version number alone.
    EXPECT_EQ(nullptr, Direct3DCreate9(31));
}

TEST(D3d9Rules, LiveObjectsAreListed) {
    size_t before;
    {
        // The block ends the device's life before the last check, which can then expect exactly
        // zero objects.
        TestDevice t;
        ASSERT_TRUE(t.ok());
        before = liveObjects();
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(D3D_OK, t.device->CreateTexture(64, 32, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr));
        // The whole line is compared, so the interface name, size, format, pool and count are all
        // fixed by this test, along with their order and spacing.
        bool found = false;
        for (const std::string& s : liveDescriptions())
            found = found || s == "IDirect3DTexture9 64x32 DXT1 MANAGED refs 1";
        EXPECT_TRUE(found);
        EXPECT_EQ(before + 1, liveObjects());
        tex->Release();
        EXPECT_EQ(before, liveObjects());
    }
    EXPECT_EQ(0u, liveObjects());
}

TEST(D3d9Rules, HeldBackBufferKeepsTheDeviceAlive) {
    // The objects are made by hand instead of through TestDevice because the test has to release
    // the device and the interface itself, while the back buffer is still held.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DPRESENT_PARAMETERS pp = windowedParameters(16, 16);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        &device));
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
    // The count reaches 0 because the application has no reference left, yet the back buffer keeps
    // the device in being. From here on the test goes through bb only.
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(0u, d3d->Release());
    // Still usable: its device lives on for it.
    D3DSURFACE_DESC desc;
    EXPECT_EQ(D3D_OK, bb->GetDesc(&desc));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(D3D_OK, bb->LockRect(&lr, nullptr, D3DLOCK_READONLY));
    bb->UnlockRect();
    // The last release has to take the surface, the device and the interface with it, which the
    // live count of 0 confirms.
    EXPECT_EQ(0u, bb->Release());
    EXPECT_EQ(0u, zoltD3d9TestLiveObjects());
}
