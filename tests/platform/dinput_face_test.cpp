// The DirectInput face end to end: SDL events through the bridge become
// buffered records only while a device is acquired and its window has the
// focus; result codes follow the platform's.
#include "dinput.h"
#include "winsys.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a keyboard and a mouse with injected input or SDL events and checks the records, states
// and result codes that come back. makeDevices brings both devices to the acquired state, the
// inject calls queue input, and read drains one device's buffer. GetDeviceState is checked beside
// it because it keeps its own account: draining records does not clear it. The foreground window,
// clock, planned failures, call counts and live-object count belong to the process and not to a
// device, so a test has to set or reset those it depends on.
HWND const kWindow = reinterpret_cast<HWND>(0x1000);
// Never passed to SetCooperativeLevel, so making it the foreground window takes the focus from
// devices bound to kWindow.
HWND const kOtherWindow = reinterpret_cast<HWND>(0x2000);

// Owns one reference to each object and gives it back at the end of the test, also when an ASSERT
// leaves the test early. It is passed by reference, since a copy would release the same objects
// twice.
struct Devices {
    LPDIRECTINPUT8A di = nullptr;
    LPDIRECTINPUTDEVICE8A keyboard = nullptr;
    LPDIRECTINPUTDEVICE8A mouse = nullptr;
    ~Devices() {
        // A pointer is still null if makeDevices stopped before creating that object.
        if (keyboard)
            keyboard->Release();
        if (mouse)
            mouse->Release();
        // The interface goes last, after the devices it created.
        if (di)
            di->Release();
    }
};

// Returns the result instead of asserting it, so that tests can also check for refusals such as
// DIERR_ACQUIRED.
HRESULT setBufferSize(LPDIRECTINPUTDEVICE8A device, DWORD size) {
    DIPROPDWORD p{};
    // dwSize covers the whole property structure, dwHeaderSize only the header inside it.
    p.diph.dwSize = sizeof(DIPROPDWORD);
    p.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // DIPH_DEVICE addresses the device as a whole, and dwObj must be 0 with it.
    p.diph.dwObj = 0;
    p.diph.dwHow = DIPH_DEVICE;
    // Counted in records, not bytes. 0 turns buffering off, after which GetDeviceData answers
    // DIERR_NOTBUFFERED.
    p.dwData = size;
    return device->SetProperty(DIPROP_BUFFERSIZE, &p.diph);
}

// Both devices made as the input driver makes them, acquired for kWindow.
void makeDevices(Devices& d, DWORD keyboardBuffer = 15, DWORD mouseBuffer = 30) {
    // Must come before Acquire: a DISCL_FOREGROUND device is refused while another window has the
    // focus, and an earlier test may have left kOtherWindow in front.
    zoltSetForegroundHwnd(kWindow);
    // ASSERT macros work only in functions returning void, which is why the objects come back
    // through d.
    ASSERT_EQ(DI_OK, DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                        reinterpret_cast<void**>(&d.di), nullptr));
    ASSERT_EQ(DI_OK, d.di->CreateDevice(GUID_SysKeyboard, &d.keyboard, nullptr));
    ASSERT_EQ(DI_OK, d.di->CreateDevice(GUID_SysMouse, &d.mouse, nullptr));
    // Format and buffer size have to be set before Acquire, as both calls answer DIERR_ACQUIRED on
    // an acquired device.
    ASSERT_EQ(DI_OK, d.keyboard->SetDataFormat(&c_dfDIKeyboard));
    ASSERT_EQ(DI_OK, d.mouse->SetDataFormat(&c_dfDIMouse));
    for (auto* dev : {d.keyboard, d.mouse})
        ASSERT_EQ(DI_OK, dev->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    ASSERT_EQ(DI_OK, setBufferSize(d.keyboard, keyboardBuffer));
    ASSERT_EQ(DI_OK, setBufferSize(d.mouse, mouseBuffer));
    ASSERT_EQ(DI_OK, d.keyboard->Acquire());
    ASSERT_EQ(DI_OK, d.mouse->Acquire());
}

// Removes up to capacity records from the device and returns them. An empty vector can mean an
// empty buffer or a failed call; only result tells the two apart.
std::vector<DIDEVICEOBJECTDATA> read(LPDIRECTINPUTDEVICE8A device, HRESULT* result = nullptr,
                                     DWORD capacity = 64) {
    std::vector<DIDEVICEOBJECTDATA> records(capacity);
    // Goes in as the room available and comes out as the number of records delivered.
    DWORD count = capacity;
    HRESULT hr = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &count, 0);
    if (result)
        *result = hr;
    // DI_BUFFEROVERFLOW is a success code, so the records that come with it are kept.
    records.resize(FAILED(hr) ? 0 : count);
    return records;
}

} // namespace

TEST(DinputFace, CreationChecksVersionInterfaceAndDevice) {
    struct Row {
        DWORD version;
        const GUID* iid;
        HRESULT expected;
    } rows[] = {
        {0x0800, &IID_IDirectInput8A, DI_OK},
        {0x0700, &IID_IDirectInput8A, DIERR_OLDDIRECTINPUTVERSION},
        {0x0900, &IID_IDirectInput8A, DIERR_BETADIRECTINPUTVERSION},
        {0x0800, &GUID_SysMouse, DIERR_NOINTERFACE},
    };
    for (const Row& r : rows) {
        // Starts as a non-null dummy, so that finding null after a refusal proves the call cleared
        // it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(r.expected, DirectInput8Create(nullptr, r.version, *r.iid, &out, nullptr)) << r.version;
        if (r.expected == DI_OK) {
            ASSERT_NE(nullptr, out);
            LPDIRECTINPUT8A di = static_cast<LPDIRECTINPUT8A>(out);
            LPDIRECTINPUTDEVICE8A dev = reinterpret_cast<LPDIRECTINPUTDEVICE8A>(1);
            // An interface id stands in for a GUID that names no device.
            EXPECT_EQ(DIERR_DEVICENOTREG, di->CreateDevice(IID_IDirectInput8A, &dev, nullptr));
            EXPECT_EQ(nullptr, dev);
            // Release returns the references left; 0 shows that the failed CreateDevice kept none.
            EXPECT_EQ(0u, di->Release());
        } else {
            EXPECT_EQ(nullptr, out);
        }
    }
    EXPECT_EQ(0, zoltDinputLiveObjects());
}

TEST(DinputFace, KeyRecordsCarryDikCodeStateStampAndSequence) {
    Devices d;
    makeDevices(d);
    // The two clock readings bracket the injections, so each stamp must fall between them.
    DWORD before = timeGetTime();
    ASSERT_TRUE(zoltDinputInjectKey(DIK_A, true));
    ASSERT_TRUE(zoltDinputInjectKey(DIK_RCONTROL, true));
    ASSERT_TRUE(zoltDinputInjectKey(DIK_A, false));
    DWORD after = timeGetTime();
    HRESULT hr;
    auto records = read(d.keyboard, &hr);
    EXPECT_EQ(DI_OK, hr);
    ASSERT_EQ(3u, records.size());
    const DWORD offsets[] = {DIK_A, DIK_RCONTROL, DIK_A};
    // Bit 0x80 means down and 0 means up, in records as well as in the state array.
    const DWORD data[] = {0x80, 0x80, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(offsets[i], records[i].dwOfs) << i;
        EXPECT_EQ(data[i], records[i].dwData) << i;
        EXPECT_GE(records[i].dwTimeStamp, before) << i;
        EXPECT_LE(records[i].dwTimeStamp, after) << i;
        if (i) {
            EXPECT_GT(records[i].dwSequence, records[i - 1].dwSequence) << i;
        }
    }
    // The first read emptied the buffer, and an empty buffer is a success, not an error.
    EXPECT_TRUE(read(d.keyboard, &hr).empty());
    EXPECT_EQ(DI_OK, hr);

    // One byte per key, indexed by DIK code. The right control key is still held although its
    // record has been read; A was released and is back to 0.
    BYTE keys[256];
    ASSERT_EQ(DI_OK, d.keyboard->GetDeviceState(sizeof(keys), keys));
    EXPECT_EQ(0x80, keys[DIK_RCONTROL]);
    EXPECT_EQ(0, keys[DIK_A]);
}

TEST(DinputFace, SdlAutoRepeatGivesNoRecord) {
    Devices d;
    makeDevices(d);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    zoltDispatchSdlEvent(e);
    // SDL sets repeat on the key-down events it generates for a held key. Of the three events sent
    // here, only the first, with repeat 0, may give a record.
    e.key.repeat = 1;
    zoltDispatchSdlEvent(e);
    zoltDispatchSdlEvent(e);
    auto records = read(d.keyboard);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ((DWORD)DIK_W, records[0].dwOfs);
}

TEST(DinputFace, ScancodesMapToDikCodes) {
    // A dik of 0 means the scancode has no code. The mapping is not one to one: BACKSLASH and
    // NONUSHASH both give 43.
    struct Row {
        SDL_Scancode scancode;
        unsigned dik;
    } rows[] = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_TAB, 15},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_GRAVE, 41},
        {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_BACKSLASH, 43},
        {SDL_SCANCODE_NONUSHASH, 43},
        {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_KP_MULTIPLY, 55},
        {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_KP_7, 71},
        {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_NONUSBACKSLASH, 86},
        {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_INTERNATIONAL1, 115},
        {SDL_SCANCODE_KP_EQUALS, 141},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_COMMA, 179},
        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_HOME, 199},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEUP, 201},
        {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},
        {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_APPLICATION, 221},
        {SDL_SCANCODE_MEDIASELECT, 237},
        {SDL_SCANCODE_F16, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.dik, zoltDikFromSdlScancode(r.scancode)) << r.scancode;
    // One below and one past the valid range; both must answer 0 like an unmapped key.
    EXPECT_EQ(0u, zoltDikFromSdlScancode(-1));
    EXPECT_EQ(0u, zoltDikFromSdlScancode(SDL_NUM_SCANCODES));
}

TEST(DinputFace, EveryProducedDikCodeCanBeInjected) {
    Devices d;
    // Each code gives two records. With codes below 238 that is at most 237 * 2 = 474, so 512
    // cannot overflow.
    makeDevices(d, 512);
    std::vector<unsigned> produced;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        unsigned dik = zoltDikFromSdlScancode(sc);
        if (dik == 0)
            continue;
        EXPECT_LT(dik, 238u) << sc;
        // Several scancodes can share a code, so duplicates are dropped and the size check below
        // counts codes, not scancodes.
        bool seen = false;
        for (unsigned p : produced)
            seen |= p == dik;
        if (!seen)
            produced.push_back(dik);
    }
    // Every DIK code a PC keyboard has, short of a few NEC and Japanese keys.
    EXPECT_GE(produced.size(), 130u);
    // Down and up are injected back to back, so code i must appear at records 2i and 2i + 1.
    for (unsigned dik : produced) {
        ASSERT_TRUE(zoltDinputInjectKey(dik, true)) << dik;
        ASSERT_TRUE(zoltDinputInjectKey(dik, false)) << dik;
    }
    // A code that is refused must not leave a record either, or the count below would be one too
    // high.
    EXPECT_FALSE(zoltDinputInjectKey(0x54, true));
    auto records = read(d.keyboard, nullptr, 1024);
    ASSERT_EQ(produced.size() * 2, records.size());
    for (size_t i = 0; i < produced.size(); ++i) {
        EXPECT_EQ(produced[i], records[2 * i].dwOfs);
        EXPECT_EQ(0x80u, records[2 * i].dwData);
        EXPECT_EQ(produced[i], records[2 * i + 1].dwOfs);
        EXPECT_EQ(0u, records[2 * i + 1].dwData);
    }
}

TEST(DinputFace, MouseRecordsAndRelativeState) {
    Devices d;
    makeDevices(d);
    // Only an axis that moved gives a record: (5, -3) gives X and Y, (0, 7) gives Y alone.
    zoltDinputInjectMouseMotion(5, -3);
    zoltDinputInjectMouseMotion(0, 7);
    for (int b = 0; b < 4; ++b)
        zoltDinputInjectMouseButton(b, true);
    zoltDinputInjectMouseButton(0, false);
    // A wheel step counts 120, so 1 becomes 120 and -2 becomes -240.
    zoltDinputInjectMouseWheel(1);
    zoltDinputInjectMouseWheel(-2);
    // dwData is unsigned, so negative movement is compared as its two's complement DWORD.
    struct Expected {
        DWORD ofs;
        DWORD data;
    } expected[] = {
        {DIMOFS_X, 5},          {DIMOFS_Y, (DWORD)-3},   {DIMOFS_Y, 7},          {DIMOFS_BUTTON0, 0x80},
        {DIMOFS_BUTTON1, 0x80}, {DIMOFS_BUTTON2, 0x80},  {DIMOFS_BUTTON3, 0x80}, {DIMOFS_BUTTON0, 0},
        {DIMOFS_Z, 120},        {DIMOFS_Z, (DWORD)-240},
    };
    auto records = read(d.mouse);
    ASSERT_EQ(std::size(expected), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(expected[i].ofs, records[i].dwOfs) << i;
        EXPECT_EQ(expected[i].data, records[i].dwData) << i;
    }
    DIMOUSESTATE st;
    ASSERT_EQ(DI_OK, d.mouse->GetDeviceState(sizeof(st), &st));
    // The state sums all movement since the last state read, though the records are already
    // drained: Y is -3 + 7 = 4 and Z is 120 - 240 = -120.
    EXPECT_EQ(5, st.lX);
    EXPECT_EQ(4, st.lY);
    EXPECT_EQ(-120, st.lZ);
    EXPECT_EQ(0, st.rgbButtons[0]);
    EXPECT_EQ(0x80, st.rgbButtons[1]);
    EXPECT_EQ(0x80, st.rgbButtons[3]);
    // Reading the state resets the relative axes, so a second read without new input gives zeros.
    ASSERT_EQ(DI_OK, d.mouse->GetDeviceState(sizeof(st), &st));
    EXPECT_EQ(0, st.lX);
    EXPECT_EQ(0, st.lY);
    EXPECT_EQ(0, st.lZ);
    // Keyboard events do not reach the mouse, nor mouse events the keyboard.
    EXPECT_TRUE(read(d.keyboard).empty());
}

// A warp ("mouse to") puts a clamped position where it says whatever came
// before: one read reports the pin to the top left corner, the next the
// motion from the corner, with the button pressed after the warp.
TEST(DinputFace, WarpPinsToTheCornerThenMovesFromItAtTheNextRead) {
    Devices d;
    makeDevices(d);
    zoltDinputInjectMouseMotion(5, -3);
    zoltInjectMouseWarp(kWindow, 40, 50);
    zoltDinputInjectMouseButton(0, true);
    struct Expected {
        DWORD ofs;
        DWORD data;
    };
    // Performs one read of the mouse per call, so the order of calls matters. The label is named
    // read_ because the body calls the function read.
    auto expectRecords = [&](std::vector<Expected> expected, const char* read_) {
        auto records = read(d.mouse);
        ASSERT_EQ(expected.size(), records.size()) << read_;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(expected[i].ofs, records[i].dwOfs) << read_ << " " << i;
            EXPECT_EQ(expected[i].data, records[i].dwData) << read_ << " " << i;
        }
    };
    const DWORD pin = (DWORD)(LONG)-ZOLT_WARP_PIN;
    // The earlier motion comes out first, then the pin as a large negative movement on both axes.
    // The read ends there, holding back the move and the click.
    expectRecords({{DIMOFS_X, 5}, {DIMOFS_Y, (DWORD)-3}, {DIMOFS_X, pin}, {DIMOFS_Y, pin}}, "first");
    DIMOUSESTATE st;
    ASSERT_EQ(DI_OK, d.mouse->GetDeviceState(sizeof(st), &st));
    // The state is in step with the records: 5 and -3 from the motion, each less the pin distance.
    EXPECT_EQ(5 - ZOLT_WARP_PIN, st.lX);
    EXPECT_EQ(-3 - ZOLT_WARP_PIN, st.lY);
    EXPECT_EQ(0, st.rgbButtons[0]) << "the click waits for the move";

    expectRecords({{DIMOFS_X, 40}, {DIMOFS_Y, 50}, {DIMOFS_BUTTON0, 0x80}}, "second");
    ASSERT_EQ(DI_OK, d.mouse->GetDeviceState(sizeof(st), &st));
    // Just 40, without the pin, because the previous GetDeviceState cleared the axes.
    EXPECT_EQ(40, st.lX);
    EXPECT_EQ(50, st.lY);
    EXPECT_EQ(0x80, st.rgbButtons[0]);
    ASSERT_EQ(DI_OK, d.mouse->GetDeviceState(sizeof(st), &st));
    EXPECT_EQ(0, st.lX);
    EXPECT_TRUE(read(d.mouse).empty());
}

TEST(DinputFace, OverflowKeepsOldestAndReportsOnce) {
    Devices d;
    // Room for three of the five keys: Q, W and E stay, R and T are dropped.
    makeDevices(d, 3);
    const unsigned keys[] = {DIK_Q, DIK_W, DIK_E, DIK_R, DIK_T};
    for (unsigned k : keys)
        zoltDinputInjectKey(k, true);
    HRESULT hr;
    auto records = read(d.keyboard, &hr);
    EXPECT_EQ(DI_BUFFEROVERFLOW, hr);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((DWORD)DIK_E, records[2].dwOfs);
    // The overflow was reported with the previous read; this one starts normally again.
    records = read(d.keyboard, &hr);
    EXPECT_EQ(DI_OK, hr);
    EXPECT_TRUE(records.empty());
}

TEST(DinputFace, ReadHonoursCapacityAndPeek) {
    Devices d;
    makeDevices(d);
    for (unsigned k : {DIK_1, DIK_2, DIK_3})
        zoltDinputInjectKey(k, true);
    DIDEVICEOBJECTDATA r[2];
    DWORD n = 2;
    // Peeking copies the two oldest records but leaves them queued, so the next read starts at
    // DIK_1 again.
    ASSERT_EQ(DI_OK, d.keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), r, &n, DIGDD_PEEK));
    EXPECT_EQ(2u, n);
    // The call overwrites n with the number delivered, so the capacity has to be set again each
    // time.
    n = 2;
    ASSERT_EQ(DI_OK, d.keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), r, &n, 0));
    EXPECT_EQ(2u, n);
    EXPECT_EQ((DWORD)DIK_1, r[0].dwOfs);
    n = 2;
    ASSERT_EQ(DI_OK, d.keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), r, &n, 0));
    EXPECT_EQ(1u, n);
    EXPECT_EQ((DWORD)DIK_3, r[0].dwOfs);
    n = 2;
    EXPECT_EQ(DIERR_INVALIDPARAM, d.keyboard->GetDeviceData(20, r, &n, 0));
}

TEST(DinputFace, NothingGatheredWithoutAcquireOrFocus) {
    Devices d;
    makeDevices(d);
    ASSERT_EQ(DI_OK, d.keyboard->Unacquire());
    // A second Unacquire changes nothing and says so with DI_NOEFFECT.
    EXPECT_EQ(DI_NOEFFECT, d.keyboard->Unacquire());
    zoltDinputInjectKey(DIK_A, true);
    HRESULT hr;
    read(d.keyboard, &hr);
    EXPECT_EQ(DIERR_NOTACQUIRED, hr);

    // Another window has the focus: a foreground device cannot be acquired.
    zoltSetForegroundHwnd(kOtherWindow);
    EXPECT_EQ(DIERR_OTHERAPPHASPRIO, d.keyboard->Acquire());
    zoltSetForegroundHwnd(kWindow);
    EXPECT_EQ(DI_OK, d.keyboard->Acquire());
    // S_FALSE means the device was already acquired. It is a success code, so FAILED does not
    // catch it.
    EXPECT_EQ(S_FALSE, d.keyboard->Acquire());
    EXPECT_TRUE(read(d.keyboard, &hr).empty());
    EXPECT_EQ(DI_OK, hr);
    // The key went down while not acquired: no record, but the state knows.
    BYTE keys[256];
    ASSERT_EQ(DI_OK, d.keyboard->GetDeviceState(sizeof(keys), keys));
    EXPECT_EQ(0x80, keys[DIK_A]);
}

TEST(DinputFace, FocusLossLosesTheDevice) {
    Devices d;
    makeDevices(d);
    // Leaves a record pending in each device, so the loss happens with unread input.
    zoltDinputInjectKey(DIK_B, true);
    zoltDinputInjectMouseButton(1, true);
    zoltSetForegroundHwnd(kOtherWindow);
    zoltDinputInjectKey(DIK_B, false);
    HRESULT hr;
    read(d.keyboard, &hr);
    // The first call after the loss reports DIERR_INPUTLOST; from then on the device is simply not
    // acquired.
    EXPECT_EQ(DIERR_INPUTLOST, hr);
    read(d.keyboard, &hr);
    EXPECT_EQ(DIERR_NOTACQUIRED, hr);
    DIMOUSESTATE st;
    // Each device reports its own loss, so the mouse still answers DIERR_INPUTLOST after the
    // keyboard has, and does so from GetDeviceState too.
    EXPECT_EQ(DIERR_INPUTLOST, d.mouse->GetDeviceState(sizeof(st), &st));
    zoltSetForegroundHwnd(kWindow);
    ASSERT_EQ(DI_OK, d.keyboard->Acquire());
    // Neither record survives: the press was unread when the focus went, and the release came
    // without focus.
    EXPECT_TRUE(read(d.keyboard, &hr).empty());
}

TEST(DinputFace, SetupCallsCheckTheirArguments) {
    Devices d;
    makeDevices(d);
    EXPECT_EQ(DIERR_ACQUIRED, setBufferSize(d.keyboard, 8));
    EXPECT_EQ(DIERR_ACQUIRED, d.keyboard->SetDataFormat(&c_dfDIKeyboard));
    // Otherwise the acquired state could be the reason for the refusals below, instead of the
    // arguments.
    d.keyboard->Unacquire();
    EXPECT_EQ(DIERR_INVALIDPARAM, d.keyboard->SetDataFormat(&c_dfDIMouse));
    // The level needs one of EXCLUSIVE and NONEXCLUSIVE and one of FOREGROUND and BACKGROUND. This
    // call lacks the second choice, and the next gives both of the first.
    EXPECT_EQ(DIERR_INVALIDPARAM, d.keyboard->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE));
    EXPECT_EQ(DIERR_INVALIDPARAM, d.keyboard->SetCooperativeLevel(
                                      kWindow, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(DIERR_INVALIDPARAM,
              d.keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    // A size of 0 is accepted and the device can still be acquired; it is the buffered read that
    // fails.
    EXPECT_EQ(DI_OK, setBufferSize(d.keyboard, 0));
    HRESULT hr;
    ASSERT_EQ(DI_OK, d.keyboard->Acquire());
    read(d.keyboard, &hr);
    EXPECT_EQ(DIERR_NOTBUFFERED, hr);
    // A background device gathers whatever window has the focus.
    d.keyboard->Unacquire();
    setBufferSize(d.keyboard, 4);
    ASSERT_EQ(DI_OK, d.keyboard->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));
    zoltSetForegroundHwnd(kOtherWindow);
    // With DISCL_FOREGROUND this would answer DIERR_OTHERAPPHASPRIO, as kOtherWindow has the
    // focus.
    ASSERT_EQ(DI_OK, d.keyboard->Acquire());
    zoltDinputInjectKey(DIK_C, true);
    EXPECT_EQ(1u, read(d.keyboard).size());
}

TEST(DinputFace, InjectedFailuresAnswerChosenCalls) {
    Devices d;
    makeDevices(d);
    // Drops the calls counted so far, so that the totals below cover this test alone.
    zoltDinputResetCallCounts();
    // The last argument is how many matching calls fail: 1 for a single one, -1 for all until the
    // failures are cleared.
    zoltDinputFailCall(ZOLT_DI_CALL_GET_DEVICE_DATA, ZOLT_DI_MOUSE, DIERR_INPUTLOST, 1);
    HRESULT hr;
    // The failure is meant for the mouse, so a keyboard read neither fails nor uses it up.
    read(d.keyboard, &hr);
    EXPECT_EQ(DI_OK, hr);
    read(d.mouse, &hr);
    EXPECT_EQ(DIERR_INPUTLOST, hr);
    read(d.mouse, &hr);
    EXPECT_EQ(DI_OK, hr);
    EXPECT_EQ(1, zoltDinputCallCount(ZOLT_DI_CALL_GET_DEVICE_DATA, ZOLT_DI_KEYBOARD));
    // Calls made to fail are counted too: two for the mouse and one for the keyboard, 3 in all.
    EXPECT_EQ(2, zoltDinputCallCount(ZOLT_DI_CALL_GET_DEVICE_DATA, ZOLT_DI_MOUSE));
    EXPECT_EQ(3, zoltDinputCallCount(ZOLT_DI_CALL_GET_DEVICE_DATA, ZOLT_DI_ANY));

    zoltDinputFailCall(ZOLT_DI_CALL_UNACQUIRE, ZOLT_DI_ANY, DIERR_GENERIC, -1);
    EXPECT_EQ(DIERR_GENERIC, d.keyboard->Unacquire());
    EXPECT_EQ(DIERR_GENERIC, d.mouse->Unacquire());
    zoltDinputClearFailures();
    // DI_OK and not DI_NOEFFECT: the injected failure answered in place of the real call, and the
    // mouse had stayed acquired.
    EXPECT_EQ(DI_OK, d.mouse->Unacquire());

    zoltDinputFailCall(ZOLT_DI_CALL_CREATE, ZOLT_DI_ANY, DIERR_OUTOFMEMORY);
    void* out = nullptr;
    EXPECT_EQ(DIERR_OUTOFMEMORY, DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr));
    EXPECT_EQ(nullptr, out);
}

TEST(DinputFace, StampsComeFromTheReplaceableClock) {
    // Static so that the lambda can use it without a capture.
    static DWORD now = 5000;
    zoltDinputSetClock([] { return now; });
    Devices d;
    makeDevices(d);
    zoltDinputInjectKey(DIK_Z, true);
    // The stamp is taken when input is injected, not when it is read: both records are read at
    // 5600, yet the first keeps 5000.
    now = 5600;
    zoltDinputInjectKey(DIK_Z, false);
    auto records = read(d.keyboard);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(5000u, records[0].dwTimeStamp);
    EXPECT_EQ(5600u, records[1].dwTimeStamp);
    // The clock outlives the devices, so the replacement is removed for the tests that follow.
    zoltDinputSetClock(nullptr);
}

TEST(DinputFace, ReleasedObjectsAreGone) {
    {
        Devices d;
        makeDevices(d);
        // The interface, the keyboard and the mouse.
        EXPECT_EQ(3, zoltDinputLiveObjects());
    }
    EXPECT_EQ(0, zoltDinputLiveObjects());
    // No hook of a released device is left behind.
    zoltDinputInjectKey(DIK_A, true);
}
