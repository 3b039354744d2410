// Device creation from the settings, init failures, the frame cycle, the
// frame fence, pause and the hardware cursor.
#include <dxerr9.h>

#include <zolt_platform/win_testing.h>

#include "GfxTestSupport.h"
#include "graphics/EffectManager.h"

namespace {

using gfxtest::DriverTest;

// Drives a Dx9Driver on the platform layer's Direct3D 9 test switches and compares present
// parameters, driver fields, device calls and log text with fixed expectations. Settings and
// switches are arranged first, because start() or init() reads them while the device is made; the
// frame, pause and cursor tests then work on the running driver. Tests that need a new driver for
// each table row build it themselves, publish it in globalGfxDriver and delete it. The table loops
// reset the switches at the top of each row, so that an arranged failure or a call count does not
// leak into the next.
class Device : public DriverTest {};

// Builds the two lines the driver logs for a failed call, name first, description second. The
// operation is the driver's own label, which can differ from the Direct3D method: a failing
// SetDialogBoxMode is logged as "pause".
std::vector<std::string> dxErrorLines(const char* operation, HRESULT hr) {
    return {std::string("Error::") + operation + " - '" + DXGetErrorString9A(hr) + "'",
            std::string("Error desc: '") + DXGetErrorDescription9A(hr) + "'"};
}

TEST_F(Device, WindowedInitUsesTheDesktopFormatAndTheSettings) {
    // The desktop size differs from the configured 400x300, so a back buffer of that size can only
    // come from the settings, while its format has to follow the desktop's.
    D3DDISPLAYMODE desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    zoltD3d9TestSetDisplayMode(desktop);
    config->screenWidth = 400;
    config->screenHeight = 300;
    config->vsync = false;
    ASSERT_TRUE(start());
    const D3DPRESENT_PARAMETERS& pp = driver->presentParameters;
    EXPECT_EQ(pp.BackBufferWidth, 400u);
    EXPECT_EQ(pp.BackBufferHeight, 300u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(driver->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.hDeviceWindow, window);
    EXPECT_EQ(pp.Windowed, TRUE);
    EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(pp.Flags, (DWORD)D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    // Direct3D 9 accepts only a zero refresh rate for a windowed device.
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(pp.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(driver->width, 400);
    EXPECT_EQ(driver->height, 300);
    EXPECT_FALSE(driver->fullscreen);
    // Moved to the corner, the outer size that of the back buffer, shown.
    ZoltWindowState shown = zoltWindowState(window);
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.outer.left, 0);
    EXPECT_EQ(shown.outer.top, 0);
    EXPECT_EQ(shown.outer.right, 400);
    EXPECT_EQ(shown.outer.bottom, 300);
    EXPECT_TRUE(driver->active);
    // The whole log is compared, so an additional warning during a normal start fails the test as
    // well.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"NOT using compressed textures",
                                                    "Creating hardware vertex processing device"}));
    ASSERT_EQ(driver->effectManagers.count, 1);
    EXPECT_EQ(driver->effectManagers[0], DX9FFEffectManager::instance());
}

TEST_F(Device, FullScreenAsksForTheDisplaysDefaultRate) {
    // A display without an 85 Hz mode: full screen still starts.
    D3DDISPLAYMODE modes[] = {{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}};
    zoltD3d9TestSetFullscreenModes(modes, 2);
    config->fullscreen = true;
    config->vsync = true;
    ASSERT_TRUE(start());
    const D3DPRESENT_PARAMETERS& pp = driver->presentParameters;
    EXPECT_EQ(pp.Windowed, FALSE);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.Flags, (DWORD)(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    // Zero is D3DPRESENT_RATE_DEFAULT. Asking for a fixed rate would make device creation depend
    // on the display offering it, and this one lists 60 Hz only.
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(pp.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_TRUE(driver->fullscreen);
    // Full screen leaves the window to the device.
    ZoltWindowState left = zoltWindowState(window);
    // Neither listed mode is 800 wide, so this width shows that the window was not resized to the
    // back buffer as it is in windowed mode.
    EXPECT_EQ(left.outer.right - left.outer.left, 800);
}

TEST_F(Device, ScreenSizeBelowOneKeepsTheDefaults) {
    // Zero and a negative number are both below one. The defaults are also written back to the
    // config, so later readers of the settings see the size really in use, while the warning still
    // quotes the rejected values.
    config->screenWidth = 0;
    config->screenHeight = -5;
    ASSERT_TRUE(start());
    EXPECT_EQ(driver->width, 1024);
    EXPECT_EQ(driver->height, 768);
    EXPECT_EQ(config->screenWidth, 1024);
    EXPECT_EQ(config->screenHeight, 768);
    EXPECT_EQ(logCount("WARNING: Screen size 0x-5 from the settings cannot be used, using 1024x768"), 1u);
}

TEST_F(Device, InitFailuresAreLoggedAndReturnFalse) {
    struct Row {
        const char* what;
        std::function<void()> arrange;
        // The complete expected log of the row; an empty list means that init fails without a
        // message, as when the display mode cannot be read.
        std::vector<std::string> log;
    };
    // Each row runs in a fresh driver; the switches are reset in between.
    const std::vector<Row> table = {
        {"no Direct3D",
         [] { zoltD3d9TestFailCall("Direct3DCreate9", E_FAIL); },
         {"ERROR - Wrong DX version"}},
        {"no display mode", [] { zoltD3d9TestFailCall("GetAdapterDisplayMode", D3DERR_NOTAVAILABLE); }, {}},
        {"no device",
         [] { zoltD3d9TestFailCall("CreateDevice", D3DERR_NOTAVAILABLE); },
         {"NOT using compressed textures", "Creating hardware vertex processing device",
          dxErrorLines("CreateDevice", D3DERR_NOTAVAILABLE)[0],
          dxErrorLines("CreateDevice", D3DERR_NOTAVAILABLE)[1]}},
        {"stencil without decrement",
         [] { zoltD3d9TestSetCapsEditor([](D3DCAPS9* caps) { caps->StencilCaps &= ~D3DSTENCILCAPS_DECR; }); },
         {"NOT using compressed textures", "Creating hardware vertex processing device",
          "ERROR: Device does not support stencil buffer"}},
    };
    // The expected logs show how far init got: no Direct3D and no display mode stop it before the
    // texture message, a failed CreateDevice after both start lines, and the stencil check comes
    // after those too.
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        zoltD3d9TestResetSwitches();
        coretest::CapturedLog rowLog;
        row.arrange();
        Dx9Driver* d = new Dx9Driver();
        globalGfxDriver = d;
        EXPECT_FALSE(d->init(nullptr, window));
        EXPECT_EQ(rowLog.lines(), row.log);
        // The destructor has to cope with a driver whose init stopped at a different point in each
        // row.
        delete d;
    }
}

TEST_F(Device, CompressedTexturesNeedBothFormatsAndTheSetting) {
    // The first row has all three conditions met and each other row turns off exactly one, so a
    // condition dropped from the driver's test shows up in its own row.
    const struct {
        bool setting, dxt1, dxt5, expected;
    } table[] = {{true, true, true, true},
                 {true, true, false, false},
                 {true, false, true, false},
                 {false, true, true, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.setting << row.dxt1 << row.dxt5);
        zoltD3d9TestResetSwitches();
        zoltD3d9TestSetFormatAvailable(D3DFMT_DXT1, row.dxt1);
        zoltD3d9TestSetFormatAvailable(D3DFMT_DXT5, row.dxt5);
        config->compressedTextures = row.setting;
        coretest::CapturedLog rowLog;
        Dx9Driver* d = new Dx9Driver();
        globalGfxDriver = d;
        ASSERT_TRUE(d->init(nullptr, window));
        EXPECT_EQ(d->compressedTexturesEnabled, row.expected);
        // Stops the test before the index below could read from an empty log.
        ASSERT_FALSE(rowLog.lines().empty());
        EXPECT_EQ(rowLog.lines()[0],
                  row.expected ? "Using compressed textures" : "NOT using compressed textures");
        delete d;
    }
}

TEST_F(Device, FrameCycleDrawsAndZeroesTheCounters) {
    ASSERT_TRUE(start());
    // Four different non-zero values make sure that beginScene does the clearing, rather than the
    // counters still being zero from creation.
    driver->triangleCount = 5;
    driver->vertexCount = 6;
    driver->drawCallCount = 7;
    driver->textureChangeCount = 8;
    ASSERT_TRUE(driver->beginScene());
    EXPECT_EQ(driver->triangleCount, 0);
    EXPECT_EQ(driver->vertexCount, 0);
    EXPECT_EQ(driver->drawCallCount, 0);
    EXPECT_EQ(driver->textureChangeCount, 0);
    driver->clear(Color(0, 0, 0, 255), CLEAR_ALL);
    EXPECT_TRUE(driver->endScene());
    EXPECT_TRUE(driver->present());
}

TEST_F(Device, FailedSceneCallsAreReported) {
    ASSERT_TRUE(start());
    // With the last arguments 0 and 1 the failure hits just the next call, which is why the second
    // beginScene succeeds and opens the scene that the EndScene check needs.
    zoltD3d9TestFailCall("BeginScene", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_FALSE(driver->beginScene());
    ASSERT_TRUE(driver->beginScene());
    zoltD3d9TestFailCall("EndScene", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_FALSE(driver->endScene());
    zoltD3d9TestFailCall("Present", D3DERR_DRIVERINTERNALERROR, 0, 1);
    EXPECT_FALSE(driver->present());
    // Only BeginScene and EndScene contribute lines here. The failed Present is visible through
    // its return value alone, so a new log line for it would break this comparison.
    std::vector<std::string> expected = dxErrorLines("BeginScene", D3DERR_INVALIDCALL);
    std::vector<std::string> end = dxErrorLines("EndScene", D3DERR_INVALIDCALL);
    expected.insert(expected.end(), end.begin(), end.end());
    std::vector<std::string> lines = logLines();
    lines.erase(lines.begin(), lines.begin() + 2); // the init lines
    EXPECT_EQ(lines, expected);
}

TEST_F(Device, FrameFenceModes) {
    // GetData answers "busy" at least the given number of times after each
    // Issue, and for as long as the GPU is really busy: a wait shows as at
    // least busy + 1 calls, no wait as none.
    const unsigned busy = 2;
    const struct {
        int mode;
        // Issue calls counted since the switches were reset, so {1, 2} means one per frame; waits,
        // in contrast, is judged for each frame separately.
        unsigned issues[2];
        bool waits[2];
    } table[] = {
        {0, {1, 2}, {true, true}},   // issue, then wait
        {1, {1, 2}, {false, false}}, // issue only (the default)
        {2, {1, 2}, {false, true}},  // wait for the previous frame's fence, then issue
    };
    ASSERT_TRUE(start());
    for (const auto& row : table) {
        SCOPED_TRACE(row.mode);
        zoltD3d9TestResetSwitches();
        zoltD3d9TestCountCalls(true);
        zoltD3d9TestSetQueryBusyAnswers(busy);
        // Forgets the fence left by the previous row. Without this, mode 2 would find an older
        // fence in its first frame and wait, where the table expects no wait.
        driver->frameQueryIssued = false;
        config->frameFenceMode = row.mode;
        unsigned before = 0;
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(driver->beginScene());
            driver->endScene();
            driver->present();
            EXPECT_EQ(zoltD3d9TestCallCount("Issue"), row.issues[frame]);
            // The call count runs on across both frames, so earlier calls are subtracted. In mode
            // 0 with two busy answers, frame 0 needs at least 3 calls; if it made exactly 3, frame
            // 1 must bring the total to at least 6.
            unsigned getData = zoltD3d9TestCallCount("GetData") - before;
            if (row.waits[frame])
                EXPECT_GE(getData, busy + 1);
            else
                EXPECT_EQ(getData, 0u);
            before += getData;
        }
        // Mode 0 has already waited for its own fence within the frame, so nothing is pending;
        // modes 1 and 2 leave the last one issued.
        EXPECT_EQ(driver->frameQueryIssued, row.mode != 0);
    }
    // The mode is still 2 from the last row, so this shows that the switch turns the fence off
    // whatever the mode says.
    config->frameFence = false;
    zoltD3d9TestResetSwitches();
    zoltD3d9TestCountCalls(true);
    driver->present();
    EXPECT_EQ(zoltD3d9TestCallCount("Issue"), 0u);
}

TEST_F(Device, PauseSwitchesDialogModeUnlessTheDeviceIsLost) {
    ASSERT_TRUE(start());
    zoltD3d9TestCountCalls(true);
    driver->pause(true);
    EXPECT_FALSE(driver->active);
    driver->pause(false);
    EXPECT_TRUE(driver->active);
    EXPECT_EQ(zoltD3d9TestCallCount("SetDialogBoxMode"), 2u);

    // The pause takes effect even when the device refuses dialog mode: active is cleared and the
    // error is only logged.
    zoltD3d9TestFailCall("SetDialogBoxMode", D3DERR_INVALIDCALL, 0, 1);
    driver->pause(true);
    EXPECT_FALSE(driver->active);
    std::vector<std::string> lines = logLines();
    std::vector<std::string> expected = dxErrorLines("pause", D3DERR_INVALIDCALL);
    // Guards the iterator arithmetic below, which compares the last two lines because the init
    // lines come before them.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), expected);

    // The driver is still paused from the step above; with the device marked lost, unpausing
    // leaves it inactive.
    driver->deviceLost = true;
    driver->pause(false);
    EXPECT_FALSE(driver->active);
}

TEST_F(Device, HardwareCursorImageIsMadeOnceAndSurvivesAReset) {
    // The file has to exist before start(), since the cursor image is loaded by the time start()
    // returns.
    addFile("data/hardwarecursor01.tga", gfxtest::tgaBytes(32, 32, {0xFFFFFFFF}));
    config->hardwareCursor = true;
    ASSERT_TRUE(start());
    ASSERT_NE(driver->cursorTexture, nullptr);
    IDirect3DTexture9* image = driver->cursorTexture;

    driver->showCursor(true);
    EXPECT_TRUE(driver->hardwareCursorShown);
    // Counting starts after showCursor, so the totals below belong to the loss and the restore
    // alone.
    zoltD3d9TestCountCalls(true);
    // One lost answer: the first beginScene finds the device lost and returns false, the second
    // resets it and begins the frame.
    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    ASSERT_TRUE(driver->beginScene());
    // The same pointer means that the texture was neither released nor loaded again; Direct3D 9
    // refuses a Reset while default-pool objects are alive, so the image must not live there.
    EXPECT_EQ(driver->cursorTexture, image);
    EXPECT_EQ(zoltD3d9TestCallCount("SetCursorProperties"), 1u);
    EXPECT_EQ(zoltD3d9TestCallCount("SetCursorPosition"), 1u);
    driver->endScene();
    driver->present();
}

TEST_F(Device, CursorCallsReachTheDeviceAndTheRestoreKeepsTheChoice) {
    addFile("data/hardwarecursor01.tga", gfxtest::tgaBytes(32, 32, {0xFFFFFFFF}));
    config->hardwareCursor = true;
    ASSERT_TRUE(start());
    ASSERT_NE(driver->cursorTexture, nullptr);
    RecordingDevice* rec = record();
    driver->showCursor(true);
    driver->setCursorPosition(10, 20);
    driver->showCursor(false);
    EXPECT_EQ(rec->calls,
              (std::vector<std::string>{"ShowCursor(1)", "SetCursorPosition(10,20,1)", "ShowCursor(0)"}));
    EXPECT_FALSE(driver->hardwareCursorShown);

    // Hidden before the loss: hidden after it, the image set again.
    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    rec->clearCalls();
    ASSERT_TRUE(driver->beginScene());
    std::vector<std::string> cursor;
    // Picks the cursor calls out of the whole restore. SetCursorProperties also records a surface
    // address that changes between runs, so only its hot spot (3,3) is kept for the comparison.
    for (const std::string& call : rec->calls)
        if (call.rfind("SetCursor", 0) == 0 || call.rfind("ShowCursor", 0) == 0)
            cursor.push_back(call.rfind("SetCursorProperties(3,3,0x", 0) == 0 ? "SetCursorProperties(3,3)"
                                                                              : call);
    // A hidden cursor gets its image and an explicit hide, but no position.
    EXPECT_EQ(cursor, (std::vector<std::string>{"SetCursorProperties(3,3)", "ShowCursor(0)"}));
    driver->endScene();
    driver->present();

    // Shown before the loss: shown after it, in the middle of the screen.
    driver->showCursor(true);
    zoltD3d9TestLoseDevice(1);
    EXPECT_FALSE(driver->beginScene());
    rec->clearCalls();
    ASSERT_TRUE(driver->beginScene());
    EXPECT_EQ(rec->count("ShowCursor(1)"), 1);
    // The restore does not return to the (10,20) set earlier; (160,120) is half of a 320x240
    // screen.
    EXPECT_EQ(rec->count("SetCursorPosition(160,120,1)"), 1);
    driver->endScene();
    driver->present();
}

TEST_F(Device, MissingCursorImageKeepsTheDefaultCursor) {
    config->hardwareCursor = true;
    ASSERT_TRUE(start());
    EXPECT_EQ(driver->cursorTexture, nullptr);
    // A null texture alone cannot tell a failed load from one never attempted; this flag can. The
    // missing file does not make start() fail either.
    EXPECT_TRUE(driver->cursorImageTried);
}

} // namespace
