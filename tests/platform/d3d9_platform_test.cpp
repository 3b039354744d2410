// The rules of the Direct3D 9 face where it meets the platform: the adapter
// switches, event queries, the cursor and dialog mode, shader tokens and
// constants, frame capture, objects of another device, windows losing and
// gaining focus, and the 16-bit back buffer's layout.
#include "D3d9TestDevice.h"
#include "TestSupport.h"

#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>
#include <stb/stb_image.h>

#include <string>

using namespace d3d9test;

// The test switches stand for an adapter with fewer abilities. They are set before
// Direct3DCreate9, and the test follows them through the adapter's answers, device creation and
// texture creation, so a limit is enforced as well as reported.
TEST(D3d9Rules, AdapterSwitchesLimitCapsFormatsAndModes) {
    zoltD3d9TestSetCapsEditor([](D3DCAPS9* caps) {
        caps->StencilCaps = 0x7f;
        caps->MaxTextureWidth = caps->MaxTextureHeight = 256;
    });
    zoltD3d9TestSetFormatAvailable(D3DFMT_DXT5, false);
    D3DDISPLAYMODE mode = {800, 600, 75, D3DFMT_R5G6B5};
    zoltD3d9TestSetDisplayMode(mode);
    // This single mode becomes the whole list: the mode count is 1, and 60 Hz is the only rate a
    // full-screen device can ask for at 1024 x 768.
    D3DDISPLAYMODE only60 = {1024, 768, 60, D3DFMT_X8R8G8B8};
    zoltD3d9TestSetFullscreenModes(&only60, 1);

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DCAPS9 caps;
    ASSERT_EQ(D3D_OK, d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
    EXPECT_EQ(0x7fu, caps.StencilCaps);
    D3DDISPLAYMODE got;
    ASSERT_EQ(D3D_OK, d3d->GetAdapterDisplayMode(0, &got));
    EXPECT_EQ(800u, got.Width);
    EXPECT_EQ(D3DFMT_R5G6B5, got.Format);
    // DXT1 was left alone, so switching DXT5 off must not touch its neighbours.
    EXPECT_EQ(D3D_OK,
              d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1));
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5));
    EXPECT_EQ(1u, d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8));

    // Full screen at a refresh rate the adapter does not offer is refused.
    D3DPRESENT_PARAMETERS pp = windowedParameters(1024, 768);
    pp.Windowed = FALSE;
    pp.FullScreen_RefreshRateInHz = 85;
    // An invented handle for which this test registers no window. Device creation is expected to
    // work with it all the same.
    HWND someWindow = reinterpret_cast<HWND>(uintptr_t(0x1234));
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, d3d->CreateDevice(0, D3DDEVTYPE_HAL, someWindow,
                                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    // A refused creation leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(nullptr, device);
    pp.FullScreen_RefreshRateInHz = 60;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, someWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &pp, &device));
    ASSERT_EQ(D3D_OK, device->GetDeviceCaps(&caps));
    EXPECT_EQ(0x7fu, caps.StencilCaps);
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &tex, nullptr));
    // The limit is 256 texels and inclusive: 512 is refused here, and a width of exactly 256 is
    // accepted below.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateTexture(512, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr));
    ASSERT_EQ(D3D_OK, device->CreateTexture(256, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr));
    tex->Release();
    device->Release();
    d3d->Release();
    // The switches belong to the process and not to the device, so they would outlive the releases
    // above and change later tests.
    zoltD3d9TestResetSwitches();
}

TEST(D3d9Rules, EventQueryAnswersBusyThenDone) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    IDirect3DQuery9* q = nullptr;
    // A null result pointer only asks whether the query type is supported, and no query is made.
    EXPECT_EQ(D3D_OK, t.device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr));
    EXPECT_EQ(D3DERR_NOTAVAILABLE, t.device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &q));
    ASSERT_EQ(D3D_OK, t.device->CreateQuery(D3DQUERYTYPE_EVENT, &q));
    zoltD3d9TestSetQueryBusyAnswers(3);
    ASSERT_EQ(D3D_OK, q->Issue(D3DISSUE_END));
    BYTE done = 0;
    int busy = 0;
    HRESULT hr;
    // With three busy answers, the first three calls return S_FALSE and the fourth S_OK, which
    // leaves busy at 3. The bound of 1000 turns a query that never finishes into a failed test
    // instead of a hang.
    while ((hr = q->GetData(&done, 1, D3DGETDATA_FLUSH)) == S_FALSE && busy < 1000)
        ++busy;
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(3, busy);
    // done started at 0, so the 1 can only have been written by GetData.
    EXPECT_EQ(1, done);
    EXPECT_EQ(0u, q->Release());
    zoltD3d9TestResetSwitches();
}

TEST(D3d9Rules, CursorAndDialogModeFollowThePlatformsConditions) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    // Each of the first two textures breaks one condition for a cursor image. "wrong" has the
    // right size but a format without alpha, and "odd" is 24 x 24, which is not a power of two.
    // "good" differs from "wrong" only in its format.
    IDirect3DTexture9* wrong = makeTexture(
        t.device, 32, 32, [](UINT, UINT) { return 0xffffffffu; }, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* odd = makeTexture(t.device, 24, 24, [](UINT, UINT) { return 0xffffffffu; });
    IDirect3DTexture9* good = makeTexture(t.device, 32, 32, [](UINT, UINT) { return 0xffffffffu; });
    IDirect3DSurface9 *sw, *so, *sg;
    wrong->GetSurfaceLevel(0, &sw);
    odd->GetSurfaceLevel(0, &so);
    good->GetSurfaceLevel(0, &sg);
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetCursorProperties(3, 3, sw));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetCursorProperties(3, 3, so));
    EXPECT_EQ(D3D_OK, t.device->SetCursorProperties(3, 3, sg));
    // ShowCursor returns the previous state, not the new one: FALSE on the first call because the
    // cursor was hidden, then TRUE because that call had shown it.
    EXPECT_EQ(FALSE, t.device->ShowCursor(TRUE));
    EXPECT_EQ(TRUE, t.device->ShowCursor(FALSE));
    t.device->SetCursorPosition(10, 10, D3DCURSOR_IMMEDIATE_UPDATE);
    // GetSurfaceLevel gave the caller a reference of its own for each surface, besides the one
    // held on each texture, so both sets are released.
    for (IDirect3DSurface9* s : {sw, so, sg})
        s->Release();
    for (IDirect3DTexture9* x : {wrong, odd, good})
        x->Release();
    EXPECT_EQ(D3D_OK, t.device->SetDialogBoxMode(TRUE));

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = windowedParameters(32, 32);
    // Clearing the flags takes away the lockable back buffer. Dialog mode depends on it, and so
    // does the LockRect further down, so both must be refused on this device.
    pp.Flags = 0;
    IDirect3DDevice9* plain = nullptr;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        &plain));
    EXPECT_EQ(D3DERR_INVALIDCALL, plain->SetDialogBoxMode(TRUE));
    IDirect3DSurface9* bb = nullptr;
    plain->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(D3DERR_INVALIDCALL, bb->LockRect(&lr, nullptr, D3DLOCK_READONLY));
    bb->Release();
    plain->Release();
    d3d->Release();
}

TEST(D3d9Rules, ShadersNeedTheirVersionTokenAndConstantsTheirRange) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    const DWORD vs[] = {D3DVS_VERSION(1, 1), 0x0000ffff};
    const DWORD ps[] = {D3DPS_VERSION(2, 0), 0x0000ffff};
    IDirect3DVertexShader9* v = nullptr;
    IDirect3DPixelShader9* p = nullptr;
    // The two token arrays are swapped on purpose. The version token in the first DWORD tells a
    // vertex shader from a pixel shader, and each creation function accepts only its own kind.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->CreateVertexShader(ps, &v));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->CreatePixelShader(vs, &p));
    ASSERT_EQ(D3D_OK, t.device->CreateVertexShader(vs, &v));
    ASSERT_EQ(D3D_OK, t.device->CreatePixelShader(ps, &p));
    UINT size = 0;
    // With a null buffer GetFunction only reports the size, in bytes: two DWORDs of 4 make 8.
    ASSERT_EQ(D3D_OK, v->GetFunction(nullptr, &size));
    EXPECT_EQ(8u, size);
    EXPECT_EQ(D3D_OK, t.device->SetVertexShader(v));
    EXPECT_EQ(D3D_OK, t.device->SetPixelShader(p));
    const float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // There are 256 float registers, 0 to 255. Two from 254 end exactly at the last one, and two
    // from 255 would need register 256.
    EXPECT_EQ(D3D_OK, t.device->SetVertexShaderConstantF(254, f, 2));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetVertexShaderConstantF(255, f, 2));
    float back[4] = {};
    EXPECT_EQ(D3D_OK, t.device->GetVertexShaderConstantF(255, back, 1));
    // Register 255 got the second group of four from the accepted call, which starts with 5. A 1
    // here would mean that the refused call had written its first register before failing.
    EXPECT_EQ(5.f, back[0]);
    const BOOL b = TRUE;
    EXPECT_EQ(D3D_OK, t.device->SetVertexShaderConstantB(15, &b, 1));
    // Boolean registers run from 0 to 15, so 16 is the first one outside. In the same way 224 is
    // the first pixel shader float register outside 0 to 223.
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetVertexShaderConstantB(16, &b, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, t.device->SetPixelShaderConstantF(224, f, 1));
    // Unbound first, so that the device has neither shader set when the releases below are
    // expected to bring the counts to 0.
    t.device->SetVertexShader(nullptr);
    t.device->SetPixelShader(nullptr);
    EXPECT_EQ(0u, v->Release());
    EXPECT_EQ(0u, p->Release());
}

TEST(D3d9Rules, CaptureWritesTheBackBufferAsPng) {
    testsupport::TempDir dir;
    TestDevice t(16, 8);
    ASSERT_TRUE(t.ok());
    t.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.f, 0);
    // The right and bottom edges are exclusive, so this covers the 4 x 4 pixels of the top-left
    // corner.
    D3DRECT r = {0, 0, 4, 4};
    t.device->Clear(1, &r, D3DCLEAR_TARGET, D3DCOLOR_XRGB(250, 0, 0), 1.f, 0);
    ASSERT_EQ(D3D_OK, t.device->Present(nullptr, nullptr, nullptr, nullptr));
    std::string path = dir.file("frame.png");
    ASSERT_TRUE(zoltCaptureFrame(nullptr, path.c_str()));
    int w = 0, h = 0, n = 0;
    // The last argument asks for four bytes a pixel, in the order red, green, blue, alpha,
    // whatever the file stores. The pixel offsets below rely on that.
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(nullptr, px);
    EXPECT_EQ(16, w);
    EXPECT_EQ(8, h);
    EXPECT_EQ(250, px[0]);                // top-left: red
    // The last pixel is number 7 * 16 + 15 = 127, at byte 508, with its blue at byte 510. An image
    // written upside down would fail at the corners, and swapped red and blue would give 30 here
    // instead of 10.
    EXPECT_EQ(10, px[(7 * 16 + 15) * 4]); // bottom-right: the clear colour
    EXPECT_EQ(30, px[(7 * 16 + 15) * 4 + 2]);
    stbi_image_free(px);
}

// A frame bigger than one stored deflate block reads back pixel for pixel.
TEST(D3d9Rules, CaptureReadsBackExactlyAcrossBlocks) {
    testsupport::TempDir dir;
    // Even at three bytes a pixel this makes 72000 bytes, and a stored deflate block holds at most
    // 65535, so the picture has to span blocks.
    TestDevice t(200, 120);
    ASSERT_TRUE(t.ok());
    t.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.f, 0);
    // A row one pixel high, a column one pixel wide, and a block that stops one pixel short of the
    // right and bottom edges. A shift of a single pixel or byte anywhere shows up in at least one
    // of them.
    const D3DRECT bands[] = {{0, 40, 200, 41}, {17, 0, 18, 120}, {150, 90, 199, 119}};
    const D3DCOLOR colours[] = {D3DCOLOR_XRGB(255, 128, 0), D3DCOLOR_XRGB(0, 254, 253),
                                D3DCOLOR_XRGB(77, 66, 55)};
    for (int i = 0; i < 3; ++i)
        t.device->Clear(1, &bands[i], D3DCLEAR_TARGET, colours[i], 1.f, 0);
    ASSERT_EQ(D3D_OK, t.device->Present(nullptr, nullptr, nullptr, nullptr));
    const std::string path = dir.file("frame.png");
    ASSERT_TRUE(zoltCaptureFrame(nullptr, path.c_str()));
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(nullptr, px);
    ASSERT_EQ(200, w);
    ASSERT_EQ(120, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            D3DCOLOR c = D3DCOLOR_XRGB(1, 2, 3);
            // Goes through the bands in the order they were drawn, with the last match winning, as
            // the later Clear did. Pixel (17, 40) lies in the first two bands and so expects the
            // second colour.
            for (int i = 0; i < 3; ++i)
                if (x >= bands[i].x1 && x < bands[i].x2 && y >= bands[i].y1 && y < bands[i].y2)
                    c = colours[i];
            const unsigned char* p = &px[(size_t(y) * w + x) * 4];
            // Adds at most 1 for a pixel, however many of its channels differ. One check on the
            // total then replaces a possible 24000 separate failures.
            wrong +=
                p[0] != ((c >> 16) & 0xFF) || p[1] != ((c >> 8) & 0xFF) || p[2] != (c & 0xFF) || p[3] != 255;
        }
    EXPECT_EQ(0, wrong);
    stbi_image_free(px);
}

// Textures and vertex shaders belong to the device that made them. Each is offered to the other
// device, which must refuse it, and then to its own, which shows that the object itself was fine.
TEST(D3d9Rules, ObjectsFromElsewhereAreRefused) {
    TestDevice a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    IDirect3DTexture9* tex = makeTexture(a.device, 4, 4, [](UINT, UINT) { return 0u; });
    EXPECT_EQ(D3DERR_INVALIDCALL, b.device->SetTexture(0, tex));
    EXPECT_EQ(D3D_OK, a.device->SetTexture(0, tex));
    // Taken off the stage before the release, so that no binding is left to keep the texture alive
    // for the check that follows.
    a.device->SetTexture(0, nullptr);
    tex->Release();
    // A texture that is gone is no longer known.
    EXPECT_EQ(D3DERR_INVALIDCALL, a.device->SetTexture(0, tex));
    const DWORD code[] = {D3DVS_VERSION(2, 0), 0x0000ffff};
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(D3D_OK, a.device->CreateVertexShader(code, &vs));
    EXPECT_EQ(D3DERR_INVALIDCALL, b.device->SetVertexShader(vs));
    EXPECT_EQ(D3D_OK, a.device->SetVertexShader(vs));
    a.device->SetVertexShader(nullptr);
    vs->Release();
}

// Follows the device through its whole cycle: working, lost while the window is in the background,
// waiting for a reset once focus is back, and working again after Reset.
TEST(D3d9Rules, FullScreenDeviceIsLostWhileItsWindowIsInTheBackground) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, window);
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(0x4321));
    // Ties the invented handle to the SDL window. Focus events carry only the SDL window's ID, so
    // this link is how they find the device that was created for the handle.
    zoltRegisterSdlWindow(hwnd, window);
    D3DPRESENT_PARAMETERS pp = windowedParameters(640, 480);
    pp.Windowed = FALSE;
    pp.hDeviceWindow = hwnd;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK,
              d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    // Passes a made-up window event straight to the dispatcher, so the test needs no real change
    // of focus on the desktop it runs on.
    auto windowEvent = [&](Uint8 what) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window);
        e.window.event = what;
        zoltDispatchSdlEvent(e);
    };
    EXPECT_EQ(D3D_OK, device->TestCooperativeLevel());
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(D3DERR_DEVICELOST, device->Present(nullptr, nullptr, nullptr, nullptr));
    // Asking repeatedly must not change the answer: the device stays lost until the focus comes
    // back.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(D3DERR_DEVICELOST, device->TestCooperativeLevel());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Regaining focus is not enough to draw again. The program has to call Reset first, and this
    // answer tells it that a reset can now succeed.
    EXPECT_EQ(D3DERR_DEVICENOTRESET, device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, device->Reset(&pp));
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    // The device goes before its window is unregistered and destroyed, since it presents into that
    // window.
    device->Release();
    zoltUnregisterSdlWindow(hwnd);
    SDL_DestroyWindow(window);
    d3d->Release();
}

namespace {
UINT activations = 0;
// WM_ACTIVATE carries the activation state in the low word of w and the minimised flag in the high
// word, so only the low word is compared. Messages about losing activation are not counted.
LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE)
        ++activations;
    return DefWindowProcA(hwnd, msg, w, l);
}
} // namespace

// As on the platform, a full-screen device owns its window: a hidden window
// is shown and becomes the foreground window, so that input reaches it.
TEST(D3d9Rules, FullScreenDeviceShowsAndActivatesItsHiddenWindow) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = countingProc;
    wc.lpszClassName = "full screen test";
    ASSERT_NE(0, RegisterClassA(&wc));
    // The style leaves out WS_VISIBLE, so the window starts hidden, and the check below makes sure
    // of that before the device is created.
    HWND hwnd = CreateWindowExA(0, "full screen test", "full", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_FALSE(zoltWindowState(hwnd).visible);
    // Reset after the window is made, so that only activations from device creation onwards count.
    activations = 0;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DPRESENT_PARAMETERS pp = windowedParameters(640, 480);
    pp.Windowed = FALSE;
    pp.hDeviceWindow = hwnd;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK,
              d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    EXPECT_TRUE(zoltWindowState(hwnd).visible);
    EXPECT_EQ(hwnd, zoltForegroundHwnd());
    // Exactly one, and the test runs no message loop, so the message must have reached the window
    // procedure directly and not through the queue.
    EXPECT_EQ(1u, activations);
    EXPECT_EQ(D3D_OK, device->TestCooperativeLevel());
    device->Release();
    d3d->Release();
    DestroyWindow(hwnd);
}

TEST(D3d9Rules, WindowedDeviceIgnoresFocusChanges) {
    TestDevice t;
    ASSERT_TRUE(t.ok());
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // The device's own window ID is not at hand here, so the loss of focus is sent to a range of
    // small IDs, 0 to 7.
    for (Uint32 id = 0; id < 8; ++id) {
        e.window.windowID = id;
        zoltDispatchSdlEvent(e);
    }
    // Only a full-screen device is lost with the focus. A windowed one goes on working in the
    // background.
    EXPECT_EQ(D3D_OK, t.device->TestCooperativeLevel());
}

TEST(D3d9Rules, SixteenBitBackBufferReadsBackInItsLayout) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DPRESENT_PARAMETERS pp = windowedParameters(16, 16);
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        &device));
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 255), 1.f, 0));
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(D3D_OK, bb->LockRect(&lr, nullptr, D3DLOCK_READONLY));
    // Full red is 31 in the top five bits, 0xf800, green is 0, and full blue is 31 in the low five
    // bits, 0x001f. Together they make 0xf81f, read as one 16-bit pixel from the top-left corner.
    EXPECT_EQ(0xf81fu, *static_cast<const uint16_t*>(lr.pBits));
    bb->UnlockRect();
    bb->Release();
    device->Release();
    d3d->Release();
}
