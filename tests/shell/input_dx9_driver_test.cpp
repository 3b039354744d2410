// The DirectInput driver end to end: events injected at the face reach the
// installed table through buffered records; creation failures at each step,
// overflows, lost devices and re-acquiring.
#include <gtest/gtest.h>

#include "FakeGfxDriver.h"
#include "InputTestSupport.h"
#include "core/Config.h"
#include "shell/Dx9InputDriver.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseRange.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/sdl_bridge.h"

#include <memory>

using inputtest::calls;
using inputtest::CapturedLog;
using inputtest::record;

namespace {

// The driver is always created for kWindow. Tests take the focus away by making kOtherWindow the
// foreground window.
HWND const kWindow = reinterpret_cast<HWND>(0x4000);
HWND const kOtherWindow = reinterpret_cast<HWND>(0x5000);
// Time moves only when a test assigns this, so stamps and repeat delays can be compared exactly.
DWORD clockNow = 10000;
DWORD fakeClock() {
    return clockNow;
}

// Each test gets its own table, log and clock start. Drivers are locals of the test body and are
// gone before the fixture's table is destroyed.
struct DriverFixture : ::testing::Test {
    DriverFixture() {
        clockNow = 10000;
        zoltDinputSetClock(fakeClock);
        // Records are stamped by the face's clock, while held keys are timed by this one. Both
        // must read the same value, or the time a key has been held would mix two clocks.
        HashTableInputDriver::repeatClock = fakeClock;
        // Has to come before make, because the constructor already tries to acquire both devices
        // and that fails while another window is in front.
        zoltSetForegroundHwnd(kWindow);
        table.addListener(&record<'l'>);
        calls().clear();
    }
    ~DriverFixture() override { zoltDinputSetClock(nullptr); }

    std::unique_ptr<Dx9InputDriver> make(bool expectOk = true) {
        // Starts as the opposite of what is expected, so the check passes only if the constructor
        // really writes its result.
        bool ok = !expectOk;
        auto d = std::make_unique<Dx9InputDriver>(ok, kWindow, nullptr);
        EXPECT_EQ(expectOk, ok);
        d->setBindings(&table, 0);
        return d;
    }
    std::vector<u16> heardCodes(bool downOnly = false) const {
        std::vector<u16> codes;
        for (const auto& c : calls())
            if (!downOnly || c.event.down)
                codes.push_back(c.event.code);
        return codes;
    }

    CapturedLog log;
    KeyBindingTable table;
};

} // namespace

// The rows follow the order of creation: the DirectInput object, then for the keyboard its device,
// data format, cooperative level and buffer size, then the same for the mouse. Each row makes one
// step fail and checks that exactly one line is logged, that no later step runs and that the
// destructor frees whatever had been made.
TEST_F(DriverFixture, CreationStopsAtTheFailingStepWithItsLine) {
    struct Row {
        ZoltDinputCall call;
        ZoltDinputDevice device;
        const char* line;
        int keyboardsMade; // CreateDevice calls that reached the keyboard
        int miceAsked;
        // A device counts as missing only when it was never created. If a later step such as the
        // data format fails, the device object exists and its operations may still answer, so the
        // rows tell the two cases apart.
        bool keyboardMissing, mouseMissing;
    } rows[] = {
        {ZOLT_DI_CALL_CREATE, ZOLT_DI_ANY, "Error: Couldn't create IDIRECTINPUT8 object", 0, 0, true, true},
        {ZOLT_DI_CALL_CREATE_DEVICE, ZOLT_DI_KEYBOARD, "Error: Couldn't create keyboard device ", 1, 0, true,
         true},
        {ZOLT_DI_CALL_SET_DATA_FORMAT, ZOLT_DI_KEYBOARD, "Error: Couldn't set dataformat for keyboard ", 1, 0,
         false, true},
        {ZOLT_DI_CALL_SET_COOPERATIVE_LEVEL, ZOLT_DI_KEYBOARD,
         "Error: Couldn't set cooperative level for keyboard ", 1, 0, false, true},
        {ZOLT_DI_CALL_SET_PROPERTY, ZOLT_DI_KEYBOARD, "Error: Couldn't set buffer size for keyboard", 1, 0,
         false, true},
        {ZOLT_DI_CALL_CREATE_DEVICE, ZOLT_DI_MOUSE, "Error: Couldn't create mouse device ", 1, 1, false,
         true},
        {ZOLT_DI_CALL_SET_DATA_FORMAT, ZOLT_DI_MOUSE, "Error: Couldn't set dataformat for mouse ", 1, 1,
         false, false},
        {ZOLT_DI_CALL_SET_COOPERATIVE_LEVEL, ZOLT_DI_MOUSE,
         "Error: Couldn't set cooperative level for mouse ", 1, 1, false, false},
        {ZOLT_DI_CALL_SET_PROPERTY, ZOLT_DI_MOUSE, "Error: Couldn't set buffer size for mouse", 1, 1, false,
         false},
    };
    for (const Row& r : rows) {
        // A log for each row, so that it can be compared with exactly one line.
        CapturedLog rowLog;
        // Failures and counts left from the previous row are wiped before the new failure is
        // armed, otherwise the counts below would add up over the rows.
        zoltDinputClearFailures();
        zoltDinputResetCallCounts();
        zoltDinputFailCall(r.call, r.device, DIERR_GENERIC);
        bool ok = true;
        auto* driver = new Dx9InputDriver(ok, kWindow, nullptr);
        EXPECT_FALSE(ok) << r.line;
        EXPECT_EQ(std::vector<std::string>{r.line}, rowLog.lines()) << r.line;
        EXPECT_EQ(r.keyboardsMade, zoltDinputCallCount(ZOLT_DI_CALL_CREATE_DEVICE, ZOLT_DI_KEYBOARD))
            << r.line;
        EXPECT_EQ(r.miceAsked, zoltDinputCallCount(ZOLT_DI_CALL_CREATE_DEVICE, ZOLT_DI_MOUSE)) << r.line;
        // Nothing after the failing step: no acquire of the device it was making.
        EXPECT_EQ(r.miceAsked, zoltDinputCallCount(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_KEYBOARD)) << r.line;
        EXPECT_EQ(0, zoltDinputCallCount(ZOLT_DI_CALL_ACQUIRE, ZOLT_DI_MOUSE)) << r.line;
        // A half-made driver never reads input; the operations of a missing
        // device say no (the window procedure still reaches them).
        EXPECT_FALSE(driver->poll(0)) << r.line;
        // Results are ignored here because they depend on how far creation got. What matters is
        // that poll still refuses afterwards, even if a device could be acquired.
        driver->acquireKeyboard();
        driver->acquireMouse();
        EXPECT_FALSE(driver->poll(0)) << r.line;
        if (r.keyboardMissing) {
            EXPECT_FALSE(driver->acquireKeyboard()) << r.line;
            EXPECT_FALSE(driver->unacquireKeyboard()) << r.line;
        }
        if (r.mouseMissing) {
            EXPECT_FALSE(driver->acquireMouse()) << r.line;
            EXPECT_FALSE(driver->unacquireMouse()) << r.line;
        }
        // Compared again to show that using the half-made driver added no lines of its own.
        EXPECT_EQ(std::vector<std::string>{r.line}, rowLog.lines()) << r.line;
        delete driver;
        // Nothing may be left alive, whether the failure came before the first object or after
        // both devices.
        EXPECT_EQ(0, zoltDinputLiveObjects()) << r.line;
    }
    zoltDinputClearFailures();
}

// A window that is not in front cannot acquire, but that is no creation error: the result stays
// true and the devices can be acquired later. The long text lists three meanings because those
// DirectInput names share one result code.
TEST_F(DriverFixture, AcquireFailuresAreLoggedAndCreationGoesOn) {
    zoltSetForegroundHwnd(kOtherWindow);
    auto d = make(true);
    std::vector<std::string> expected = {
        "Error: Couldn't aquire keyboard (The device already has an event notification associated with it / "
        "Another application has a higher priority level, preventing this call from succeeding / The "
        "specified "
        "property cannot be changed)",
        "Error: Couldn't aquire mouse (The device already has an event notification associated with it / "
        "Another application has a higher priority level, preventing this call from succeeding / The "
        "specified "
        "property cannot be changed)",
    };
    // Checked before acquireKeyboard is tried again below, so only the constructor's two attempts
    // are counted.
    EXPECT_EQ(expected, log.lines());
    EXPECT_FALSE(d->poll(0));
    EXPECT_FALSE(d->acquireKeyboard());
    zoltSetForegroundHwnd(kWindow);
    EXPECT_TRUE(d->acquireKeyboard());
    EXPECT_TRUE(d->acquireMouse());
    EXPECT_TRUE(d->poll(0));
    // The driver has to be destroyed first, since it holds the objects being counted.
    d.reset();
    EXPECT_EQ(0, zoltDinputLiveObjects());
}

TEST_F(DriverFixture, UnacquireFailureIsLoggedWithItsText) {
    auto d = make();
    // The failure is armed for two calls on whichever device comes. The keyboard uses up the first
    // and the mouse the second, so the third call succeeds.
    zoltDinputFailCall(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_ANY, DIERR_NOTINITIALIZED, 2);
    EXPECT_FALSE(d->unacquireKeyboard());
    EXPECT_FALSE(d->unacquireMouse());
    EXPECT_TRUE(d->unacquireKeyboard());
    std::vector<std::string> expected = {
        "Error - could not unaquire keyboard (This object has not been initialized).",
        "Error - could not unaquire mouse (This object has not been initialized).",
    };
    EXPECT_EQ(expected, log.lines());
}

// All four records wait in the buffer and are handed out by one poll. Each keeps the time it was
// injected, so A's press says 10020 although the poll runs at 10040. Its code is 4096 + 30 = 4126
// with 'A', and its release, after Shift went up, is plain 30 with 'a'.
TEST_F(DriverFixture, KeysReachTheTableWithRecordTimeStamps) {
    table.addModifier(MODIFIER_LSHIFT);
    table.translateAscii = true;
    auto d = make();
    zoltDinputInjectKey(DIK_LSHIFT, true);
    clockNow = 10020;
    zoltDinputInjectKey(DIK_A, true);
    zoltDinputInjectKey(DIK_LSHIFT, false);
    clockNow = 10040;
    zoltDinputInjectKey(DIK_A, false);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(d->poll(4));
    ASSERT_EQ(4u, calls().size());
    const u16 codes[] = {DIK_LSHIFT, 0x1000 + DIK_A, DIK_LSHIFT, DIK_A};
    const bool downs[] = {true, true, false, false};
    const u32 stamps[] = {10000, 10020, 10020, 10040};
    const char chars[] = {0, 'A', 0, 'a'};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(codes[i], calls()[i].event.code) << i;
        EXPECT_EQ(downs[i], calls()[i].event.down) << i;
        EXPECT_EQ(stamps[i], calls()[i].event.timeStamp) << i;
        EXPECT_EQ(chars[i], calls()[i].event.ascii) << i;
        EXPECT_EQ(4u, calls()[i].event.userData) << i;
    }
    // A went down and up within a single poll, so isDown misses it and only this flag shows the
    // press.
    EXPECT_TRUE(d->wasPressed(DIK_A));
    EXPECT_FALSE(d->isDown(DIK_A));
}

// The key goes down at 10000 and the default delay is 500, so at 10501 it has been held for 501
// and repeats. A repeat is a release followed by a press, which is why two events with the same
// code arrive.
TEST_F(DriverFixture, HeldKeyRepeatsThroughTheFace) {
    table.keyRepeat = true;
    auto d = make();
    zoltDinputInjectKey(DIK_SPACE, true);
    EXPECT_TRUE(d->poll(0));
    calls().clear();
    clockNow = 10501;
    EXPECT_TRUE(d->poll(0));
    EXPECT_EQ((std::vector<u16>{DIK_SPACE, DIK_SPACE}), heardCodes());
    ASSERT_EQ(2u, calls().size());
    EXPECT_FALSE(calls()[0].event.down);
    EXPECT_EQ(10501u, calls()[1].event.timeStamp);
    // A failed keyboard read runs no repeat.
    calls().clear();
    clockNow = 11000;
    // At 11000 another repeat would be due. Without a good read the driver cannot know whether the
    // key is still held, so it sends none.
    zoltDinputFailCall(ZOLT_DI_CALL_GET_DEVICE_DATA, ZOLT_DI_KEYBOARD, DIERR_GENERIC);
    EXPECT_FALSE(d->poll(0));
    EXPECT_TRUE(calls().empty());
}

// A keyboard failure makes poll return false but does not keep the mouse from being read. The
// record for Q stays in the buffer and comes out with the next poll, once the single armed failure
// is used up.
TEST_F(DriverFixture, BothDevicesArePolledEvenWhenOneFails) {
    auto d = make();
    zoltDinputInjectKey(DIK_Q, true);
    zoltDinputInjectMouseButton(0, true);
    zoltDinputFailCall(ZOLT_DI_CALL_GET_DEVICE_DATA, ZOLT_DI_KEYBOARD, DIERR_INPUTLOST);
    EXPECT_FALSE(d->poll(0));
    EXPECT_EQ(std::vector<u16>{MOUSE_BUTTON_LEFT}, heardCodes());
    calls().clear();
    EXPECT_TRUE(d->poll(0));
    EXPECT_EQ(std::vector<u16>{DIK_Q}, heardCodes());
}

// The buffer holds 15 records and the fifteen presses fill it. After an overflow the driver
// compares the keys it believes are down with the device's real state and releases those that are
// up. Key 1 would otherwise stay down until it was pressed again.
TEST_F(DriverFixture, KeyboardOverflowWarnsAndReleasesWhatIsUpByNow) {
    auto d = make();
    const unsigned keys[] = {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8,
                             DIK_9, DIK_0, DIK_Q, DIK_W, DIK_E, DIK_R, DIK_T};
    for (unsigned k : keys)
        zoltDinputInjectKey(k, true);
    // These no longer fit: the release of 1 is lost.
    zoltDinputInjectKey(DIK_1, false);
    zoltDinputInjectKey(DIK_Y, true);
    EXPECT_TRUE(d->poll(0));
    EXPECT_EQ(std::vector<std::string>{"WARNING: Keyboard buffer overflowed! (size 15, count 15)"},
              log.lines());
    std::vector<u16> codes = heardCodes();
    // Fifteen presses from the buffer plus the one release made up for key 1. ASSERT guards the
    // indexing below.
    ASSERT_EQ(16u, codes.size());
    EXPECT_EQ(DIK_T, codes[14]);
    // Key 1 is up on the device: released through the bindings, not stuck.
    EXPECT_EQ(DIK_1, codes[15]);
    EXPECT_FALSE(calls()[15].event.down);
    EXPECT_FALSE(d->isDown(DIK_1));
    EXPECT_TRUE(d->isDown(DIK_2));
    // Y went down but its record was lost: no press is made up.
    EXPECT_FALSE(d->isDown(DIK_Y));
}

// Nothing is recorded while the devices are unacquired, so the releases made in the other window
// are never delivered. The first poll after acquiring again compares the held buttons with the
// device state and sends what was missed.
TEST_F(DriverFixture, FocusLossThenReacquireReleasesStaleKeysAndButtons) {
    table.addModifier(MODIFIER_LCTRL);
    table.bind(DIK_W + MODIFIER_LCTRL, &record<'w'>);
    auto d = make();
    zoltDinputInjectKey(DIK_LCONTROL, true);
    zoltDinputInjectKey(DIK_W, true);
    zoltDinputInjectKey(DIK_D, true);
    zoltDinputInjectMouseButton(1, true);
    EXPECT_TRUE(d->poll(0));
    // Alt+Tab: the window loses the focus; releases happen elsewhere.
    zoltSetForegroundHwnd(kOtherWindow);
    d->unacquireKeyboard();
    d->unacquireMouse();
    zoltDinputInjectKey(DIK_W, false);
    zoltDinputInjectKey(DIK_LCONTROL, false);
    zoltDinputInjectMouseButton(1, false);
    EXPECT_FALSE(d->poll(0));
    zoltSetForegroundHwnd(kWindow);
    EXPECT_TRUE(d->acquireKeyboard());
    EXPECT_TRUE(d->acquireMouse());
    // Drops the four presses, so that only the catch-up releases are left to check.
    calls().clear();
    clockNow = 12345;
    EXPECT_TRUE(d->poll(2));
    // W's release goes to the Ctrl+W handler it was pressed under; Ctrl is
    // released last; D is still held and stays down.
    std::string who;
    for (const auto& c : calls())
        who += c.who;
    // W reaches its handler and then the listener. Ctrl and the right mouse button have no
    // handler, so each adds one 'l'.
    EXPECT_EQ("wlll", who);
    // W goes first, while Ctrl is still held here, so it carries the Ctrl bit.
    EXPECT_EQ(
        (std::vector<u16>{DIK_W + MODIFIER_LCTRL, DIK_W + MODIFIER_LCTRL, DIK_LCONTROL, MOUSE_BUTTON_RIGHT}),
        heardCodes());
    for (const auto& c : calls()) {
        EXPECT_FALSE(c.event.down);
        // No record exists for these releases, so they carry the time of the poll.
        EXPECT_EQ(12345u, c.event.timeStamp);
        EXPECT_EQ(2u, c.event.userData);
    }
    EXPECT_TRUE(d->isDown(DIK_D));
    // Once synchronised, later polls send nothing more.
    calls().clear();
    EXPECT_TRUE(d->poll(0));
    EXPECT_TRUE(calls().empty());
}

// Here the focus goes without an unacquire call. Polls keep returning false and log nothing, so a
// window in the background does not fill the log with a line for every poll.
TEST_F(DriverFixture, LostDeviceReportsNothingUntilAcquiredAgain) {
    auto d = make();
    zoltSetForegroundHwnd(kOtherWindow);
    zoltDinputInjectKey(DIK_A, true);
    EXPECT_FALSE(d->poll(0));
    EXPECT_FALSE(d->poll(0));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(log.lines().empty());
}

// Motion is summed over the poll and then scaled: x is 100 + (10 + 5) * 2 = 130 and y is 100 - 20
// = 80. Each wheel notch becomes its own press, so two up and one down give three events and do
// not cancel out.
TEST_F(DriverFixture, MouseMotionButtonsAndWheel) {
    MouseRange range;
    range.minX = 0;
    range.maxX = 800;
    range.minY = 0;
    range.maxY = 600;
    range.validate();
    range.setSensitivity(2.0, 1.0, 1.0);
    auto d = make();
    d->setMouseRange(&range, 0);
    const double start[3] = {100.0, 100.0, 0.0};
    d->setMousePosition(start);
    zoltDinputInjectMouseMotion(10, -20);
    zoltDinputInjectMouseMotion(5, 0);
    for (int b = 0; b < 4; ++b)
        zoltDinputInjectMouseButton(b, true);
    zoltDinputInjectMouseWheel(1);
    zoltDinputInjectMouseWheel(1);
    zoltDinputInjectMouseWheel(-1);
    EXPECT_TRUE(d->poll(0));
    double p[3];
    d->getMousePosition(p);
    EXPECT_EQ(130.0, p[0]);
    EXPECT_EQ(80.0, p[1]);
    EXPECT_EQ(0.0, p[2]);
    EXPECT_EQ((std::vector<u16>{241, 242, 243, 244, MOUSE_WHEEL_UP, MOUSE_WHEEL_UP, MOUSE_WHEEL_DOWN}),
              heardCodes());
    for (const auto& c : calls()) {
        EXPECT_TRUE(c.event.down);
        // Buttons carry the position after this poll's motion.
        EXPECT_EQ(130.0, c.event.mouseX);
    }
    EXPECT_TRUE(d->isDown(MOUSE_WHEEL_UP));
    EXPECT_TRUE(log.lines().empty());
    // Clamped to the range.
    zoltDinputInjectMouseMotion(10000, 10000);
    EXPECT_TRUE(d->poll(0));
    d->getMousePosition(p);
    EXPECT_EQ(800.0, p[0]);
    EXPECT_EQ(600.0, p[1]);
}

// With useSystemCursor set and the hardware cursor on, the position is taken from Windows and the
// range's limits are not applied. The limits of 10 are small on purpose, so a clamped result could
// not be mistaken for the cursor.
TEST_F(DriverFixture, SystemCursorRangeFollowsTheWindowsCursorUnclamped) {
    globalConfig = new Config();
    inputtest::FakeGfxDriver gfx(100, 100);
    globalGfxDriver = &gfx;
    MouseRange range;
    range.maxX = 10;
    range.maxY = 10;
    range.validate();
    range.useSystemCursor = true;
    auto d = make();
    d->setMouseRange(&range, 0);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor)); // the Windows face now follows the pointer
    zoltDinputInjectMouseMotion(300, 250);
    EXPECT_TRUE(d->poll(0));
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_GT(cursor.x, 10);
    double p[3];
    d->getMousePosition(p);
    EXPECT_EQ((double)cursor.x, p[0]);
    EXPECT_EQ((double)cursor.y, p[1]);
    EXPECT_EQ(0.0, p[2]);
    // The new position is also passed to the graphics driver, once for the poll.
    EXPECT_EQ(std::vector<std::string>{"setCursorPosition(" + std::to_string(cursor.x) + "," +
                                       std::to_string(cursor.y) + ")"},
              gfx.log);
    // With the hardware cursor off the same range moves by counts, clamped.
    globalConfig->hardwareCursor = false;
    zoltDinputInjectMouseMotion(-400, 0);
    EXPECT_TRUE(d->poll(0));
    d->getMousePosition(p);
    // Moving left by 400 ends at the lower limit. y did not move at all, yet it drops to 10, so
    // the clamp applies to the whole position and not just to the axis that moved.
    EXPECT_EQ(0.0, p[0]);
    EXPECT_EQ(10.0, p[1]);
    // gfx is a local, so the global must not keep pointing at it after the test.
    globalGfxDriver = nullptr;
}

// Motion needs a range to be applied, so without one the position stays where it was set. In the
// second half a range is installed but the mouse state cannot be read.
TEST_F(DriverFixture, NoRangeLeavesThePositionAndAFailedStateAddsNoMotion) {
    auto d = make();
    const double start[3] = {5.0, 6.0, 7.0};
    d->setMousePosition(start);
    zoltDinputInjectMouseMotion(50, 50);
    EXPECT_TRUE(d->poll(0));
    double p[3];
    d->getMousePosition(p);
    EXPECT_EQ(5.0, p[0]);
    EXPECT_EQ(7.0, p[2]);

    MouseRange range;
    d->setMouseRange(&range, 0);
    // Set again after installing the range, so that the checks below start from known values.
    d->setMousePosition(start);
    zoltDinputInjectMouseMotion(50, 50);
    zoltDinputFailCall(ZOLT_DI_CALL_GET_DEVICE_STATE, ZOLT_DI_MOUSE, DIERR_INPUTLOST);
    // Still true: motion comes from the device state and buttons from the buffered data, and only
    // a failure of the latter makes the poll fail.
    EXPECT_TRUE(d->poll(0));
    d->getMousePosition(p);
    EXPECT_EQ(5.0, p[0]);
    EXPECT_EQ(6.0, p[1]);
}

// Motion uses up buffer space too. One press and 29 moves make 30 records, so the release no
// longer fits. As with the keyboard, the driver finds the button up in the device state and sends
// the release itself.
TEST_F(DriverFixture, MouseOverflowReleasesALostButtonRelease) {
    auto d = make();
    zoltDinputInjectMouseButton(0, true);
    for (int i = 0; i < 29; ++i)
        zoltDinputInjectMouseMotion(1, 0);
    zoltDinputInjectMouseButton(0, false);
    EXPECT_TRUE(d->poll(0));
    EXPECT_EQ(std::vector<std::string>{"WARNING: Mouse buffer overflowed! (size 30, count 30)"}, log.lines());
    EXPECT_EQ((std::vector<u16>{MOUSE_BUTTON_LEFT, MOUSE_BUTTON_LEFT}), heardCodes());
    EXPECT_FALSE(d->isDown(MOUSE_BUTTON_LEFT));
}

// The keyboard path refuses 240 even though dispatchButton accepts it, so a stray key record
// cannot pass as another button. In the mouse data the four buttons sit at offsets 12 to 15. 16 is
// just past them and 3 falls inside the x axis.
TEST_F(DriverFixture, OffsetsNoDeviceProducesAreDropped) {
    auto d = make();
    zoltDinputInjectRecord(ZOLT_DI_KEYBOARD, 240, 0x80);
    zoltDinputInjectRecord(ZOLT_DI_KEYBOARD, 0x1FF, 0x80);
    zoltDinputInjectRecord(ZOLT_DI_MOUSE, 16, 0x80);
    zoltDinputInjectRecord(ZOLT_DI_MOUSE, 3, 0x80);
    EXPECT_TRUE(d->poll(0));
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(d->isDown(240));
    std::vector<std::string> expected = {
        "ERROR: Button 240 is invalid.",
        "ERROR: Button 511 is invalid.",
        "WARNING: Invalid mousebutton 16!",
        "WARNING: Invalid mousebutton 3!",
    };
    EXPECT_EQ(expected, log.lines());
}

// Codes without a text of their own come back as eight upper-case hex digits, padded with zeros,
// so 0x1234 reads 00001234. The text is a new array that the caller must free with delete[].
TEST(DinputErrorText, KnownCodesAndTheFallback) {
    struct Row {
        HRESULT code;
        const char* text;
    } rows[] = {
        {DI_OK, "OK"},
        {DIERR_INPUTLOST, "Access to the input device has been lost. It must be reacquired"},
        {DIERR_NOTACQUIRED, "The operation cannot be performed unless the device is acquired"},
        {DI_TRUNCATEDANDRESTARTED, "Equal to DI_EFFECTRESTARTED | DI_TRUNCATED"},
        {0x1234, "N/A - 00001234"},
        {(HRESULT)DIERR_INSUFFICIENTPRIVS, "N/A - 80040200"},
        {(HRESULT)0xFFFFFFFF, "N/A - FFFFFFFF"},
    };
    for (const Row& r : rows) {
        char* text = dinputErrorText(r.code);
        EXPECT_STREQ(r.text, text);
        delete[] text;
    }
    const HRESULT described[] = {
        DI_BUFFEROVERFLOW,
        DI_POLLEDDEVICE,
        DI_DOWNLOADSKIPPED,
        DI_EFFECTRESTARTED,
        DI_TRUNCATED,
        E_PENDING,
        DIERR_UNSUPPORTED,
        DIERR_NOINTERFACE,
        DIERR_GENERIC,
        DIERR_NOAGGREGATION,
        DIERR_DEVICENOTREG,
        (HRESULT)DIERR_DEVICEFULL,
        (HRESULT)DIERR_MOREDATA,
        (HRESULT)DIERR_NOTDOWNLOADED,
        (HRESULT)DIERR_HASEFFECTS,
        (HRESULT)DIERR_NOTEXCLUSIVEACQUIRED,
        (HRESULT)DIERR_INCOMPLETEEFFECT,
        (HRESULT)DIERR_NOTBUFFERED,
        (HRESULT)DIERR_EFFECTPLAYING,
        (HRESULT)DIERR_UNPLUGGED,
        (HRESULT)DIERR_REPORTFULL,
        DIERR_NOTFOUND,
        DIERR_OTHERAPPHASPRIO,
        E_HANDLE,
        DIERR_OUTOFMEMORY,
        DIERR_NOTINITIALIZED,
        DIERR_INVALIDPARAM,
        DIERR_BADDRIVERVER,
        DIERR_ACQUIRED,
        DIERR_OLDDIRECTINPUTVERSION,
        DIERR_BETADIRECTINPUTVERSION,
        DIERR_ALREADYINITIALIZED,
    };
    for (HRESULT code : described) {
        char* text = dinputErrorText(code);
        // Length alone proves little, since a fallback such as "N/A - 80040200" has 14 characters.
        // The prefix check below is what rules it out.
        EXPECT_GT(std::strlen(text), 10u) << std::hex << code;
        EXPECT_NE(0, std::strncmp(text, "N/A - ", 6)) << std::hex << code;
        delete[] text;
    }
    // DI_NOEFFECT has the same value as other DirectInput success codes, so the text has to offer
    // all their meanings, joined by a slash.
    char* shared = dinputErrorText(DI_NOEFFECT);
    EXPECT_NE(nullptr, std::strstr(shared, " / "));
    delete[] shared;
}
