/*
 * Reads keyboard and mouse through DirectInput and turns their buffered records into button events
 * and mouse movement. Construction sets up both devices; from then on poll drains each buffer,
 * dispatches the records in order and, when events may have been missed, compares the held buttons
 * with the device's present state. The two needsSync flags carry that request from acquiring,
 * overflow or a failed read to the next poll that can read the state. Error results become text
 * through a table whose strings are handed out as heap copies.
 */
#include "shell/Dx9InputDriver.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/Config.h"
#include "core/Log.h"
#include "graphics/GfxDriver.h"
#include "shell/MouseRange.h"

namespace {

// Sets the buffer length, counted in records and not in bytes, for the device as a whole, which is
// why the object field is 0. DirectInput accepts this only before the device is acquired, and
// without it GetDeviceData has no buffer to read.
bool setBufferSize(LPDIRECTINPUTDEVICE8A device, DWORD size) {
    DIPROPDWORD property;
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = size;
    return SUCCEEDED(device->SetProperty(DIPROP_BUFFERSIZE, &property.diph));
}

// The format needs exactly one %s. The text is a heap array owned by this function, so it is freed
// here after logging.
void logWithErrorText(const char* format, HRESULT hr) {
    char* text = dinputErrorText(hr);
    logLine(format, text);
    delete[] text;
}

// Works on the caller's own pointers and clears them, so a second call does nothing. With a null
// device it returns before touching the buffer, which then remains for the caller to free.
void releaseDevice(LPDIRECTINPUTDEVICE8A& device, DIDEVICEOBJECTDATA*& buffer) {
    if (!device)
        return;
    delete[] buffer;
    buffer = nullptr;
    device->Unacquire();
    device->Release();
    device = nullptr;
}

// One device's creation steps and the line each failure logs.
struct DeviceSetup {
    // The GUID and the format are held by reference, so they must outlive the setup; the two
    // setups below refer to DirectInput's own global objects.
    const GUID& guid;
    const DIDATAFORMAT& format;
    DWORD bufferSize;
    const char* createFailed;
    const char* formatFailed;
    const char* cooperationFailed;
    const char* bufferFailed;
    const char* acquireFailed; // only logged: creation goes on
};

// With this format a record's offset is the key's scan code, so pollKeyboard needs no translation
// table.
const DeviceSetup KEYBOARD_SETUP = {GUID_SysKeyboard,
                                    c_dfDIKeyboard,
                                    Dx9InputDriver::KEYBOARD_BUFFER_SIZE,
                                    "Error: Couldn't create keyboard device ",
                                    "Error: Couldn't set dataformat for keyboard ",
                                    "Error: Couldn't set cooperative level for keyboard ",
                                    "Error: Couldn't set buffer size for keyboard",
                                    "Error: Couldn't aquire keyboard (%s)"};
// This format matches DIMOUSESTATE: relative axes and four buttons. pollMouse depends on both.
const DeviceSetup MOUSE_SETUP = {GUID_SysMouse,
                                 c_dfDIMouse,
                                 Dx9InputDriver::MOUSE_BUFFER_SIZE,
                                 "Error: Couldn't create mouse device ",
                                 "Error: Couldn't set dataformat for mouse ",
                                 "Error: Couldn't set cooperative level for mouse ",
                                 "Error: Couldn't set buffer size for mouse",
                                 "Error: Couldn't aquire mouse (%s)"};

// False when a step failed that ends the driver's construction; whatever was
// made stays in the out parameters for the destructor.
bool setUpDevice(LPDIRECTINPUT8A directInput, const DeviceSetup& setup, HWND window,
                 LPDIRECTINPUTDEVICE8A& device, DIDEVICEOBJECTDATA*& buffer, DWORD& capacity) {
    // The steps follow DirectInput's order: data format, cooperative level and buffer size have to
    // be set before the device is acquired.
    if (FAILED(directInput->CreateDevice(setup.guid, &device, nullptr))) {
        device = nullptr;
        logLine("%s", setup.createFailed);
        return false;
    }
    if (FAILED(device->SetDataFormat(&setup.format))) {
        logLine("%s", setup.formatFailed);
        return false;
    }
    // In foreground mode the system takes the device away when the window loses the foreground, so
    // it has to be acquired again on activation. Non-exclusive access leaves the system cursor
    // moving, which pollMouse needs when it reads GetCursorPos.
    if (FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        logLine("%s", setup.cooperationFailed);
        return false;
    }
    capacity = setup.bufferSize;
    // Stored in the out parameter before the next step can fail, so the destructor finds it in
    // either case.
    buffer = new DIDEVICEOBJECTDATA[capacity]();
    if (!setBufferSize(device, capacity)) {
        logLine("%s", setup.bufferFailed);
        return false;
    }
    // Fails while the window is not in the foreground. That does not end construction, because
    // acquireKeyboard and acquireMouse can repeat it later.
    HRESULT hr = device->Acquire();
    if (FAILED(hr))
        logWithErrorText(setup.acquireFailed, hr);
    return true;
}

} // namespace

// Sets ok to true only after both devices are set up. On failure the constructor returns normally,
// leaving a partly built object that the caller can delete in the usual way.
Dx9InputDriver::Dx9InputDriver(bool& ok, HWND window, HINSTANCE instance) {
    ok = false;
    if (FAILED(DirectInput8Create(instance, 0x0800, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&directInput), nullptr))) {
        directInput = nullptr;
        logLine("Error: Couldn't create IDIRECTINPUT8 object");
        return;
    }
    if (!setUpDevice(directInput, KEYBOARD_SETUP, window, keyboard, keyboardBuffer, keyboardBufferSize))
        return;
    if (!setUpDevice(directInput, MOUSE_SETUP, window, mouse, mouseBuffer, mouseBufferSize))
        return;
    ok = true;
}

Dx9InputDriver::~Dx9InputDriver() {
    // The devices go before the DirectInput object that made them. releaseDevice clears the buffer
    // pointers it frees, so the deletes that follow act only on buffers it left.
    releaseDevice(keyboard, keyboardBuffer);
    releaseDevice(mouse, mouseBuffer);
    // A device whose creation failed after its buffer was made.
    delete[] keyboardBuffer;
    delete[] mouseBuffer;
    if (directInput)
        directInput->Release();
}

// Acquiring a device that is already acquired also counts as success and asks for a sync. The sync
// is needed because a key let go while the device was not acquired leaves no release record.
bool Dx9InputDriver::acquireKeyboard() {
    if (!keyboard || FAILED(keyboard->Acquire()))
        return false;
    keyboardNeedsSync = true;
    return true;
}

bool Dx9InputDriver::acquireMouse() {
    if (!mouse || FAILED(mouse->Acquire()))
        return false;
    mouseNeedsSync = true;
    return true;
}

// Giving up a device that is not acquired is a success code in DirectInput, so repeated calls
// return true and log nothing.
bool Dx9InputDriver::unacquireKeyboard() {
    if (!keyboard)
        return false;
    HRESULT hr = keyboard->Unacquire();
    if (FAILED(hr)) {
        logWithErrorText("Error - could not unaquire keyboard (%s).", hr);
        return false;
    }
    return true;
}

bool Dx9InputDriver::unacquireMouse() {
    if (!mouse)
        return false;
    HRESULT hr = mouse->Unacquire();
    if (FAILED(hr)) {
        logWithErrorText("Error - could not unaquire mouse (%s).", hr);
        return false;
    }
    return true;
}

bool Dx9InputDriver::poll(u32 userData) {
    // Both results are stored first; joining the two calls with && would skip the mouse whenever
    // the keyboard could not be read.
    bool keyboardRead = pollKeyboard(userData);
    bool mouseRead = pollMouse(userData);
    return keyboardRead && mouseRead;
}

// Works in three steps: dispatch the buffered records, release keys whose release was missed, then
// handle key repeat. A failed read returns before all three.
bool Dx9InputDriver::pollKeyboard(u32 userData) {
    if (!keyboard || !keyboardBuffer)
        return false;
    // In: the room in the buffer; out: the number of records delivered. The final 0 in the call
    // removes those records from the device, so the next poll does not see them again.
    DWORD count = keyboardBufferSize;
    HRESULT hr = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), keyboardBuffer, &count, 0);
    // Overflow is a success code: the records that were delivered are still dispatched below, but
    // others are lost, and a lost release would leave a key held.
    if (hr == DI_BUFFEROVERFLOW) {
        logLine("WARNING: Keyboard buffer overflowed! (size %i, count %i)", (int)keyboardBufferSize,
                (int)count);
        keyboardNeedsSync = true;
    } else if (hr != DI_OK) {
        // Lost or not acquired: whatever happens meanwhile is not recorded.
        if (FAILED(hr))
            keyboardNeedsSync = true;
        return false;
    }
    if (count > keyboardBufferSize)
        count = keyboardBufferSize;
    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& record = keyboardBuffer[i];
        const u16 code = (u16)(record.dwOfs & 0xFFFF);
        // The keyboard format has 256 offsets; from 238 up they would alias
        // the mouse codes.
        if (code >= KEY_CODE_COUNT) {
            logLine("ERROR: Button %i is invalid.", code);
            continue;
        }
        // The high bit of the data tells the direction: 0x80 is a press, 0x00 a release.
        dispatchButton(userData, code, (record.dwData & 0x80) != 0, record.dwTimeStamp, false);
    }
    // Comes after the loop, so the releases that were recorded are already dispatched with their
    // own time stamps and only the missing ones are left.
    if (keyboardNeedsSync) {
        BYTE keys[256];
        // The size has to be that of the keyboard format, 256 bytes, although only the first 238
        // are used. If the read fails, the flag stays set and the next poll tries again.
        if (SUCCEEDED(keyboard->GetDeviceState(sizeof(keys), keys))) {
            bool stillDown[KEY_CODE_COUNT];
            for (u16 c = 0; c < KEY_CODE_COUNT; ++c)
                stillDown[c] = (keys[c] & 0x80) != 0;
            releaseStale(userData, 0, KEY_CODE_COUNT, stillDown, repeatClock());
            keyboardNeedsSync = false;
        }
    }
    // Placed after the sync so that repeat works from this poll's key states.
    processKeyRepeat();
    return true;
}

// Moves the mouse position first and dispatches buttons afterwards, so a click is handled at the
// position of this poll. Movement comes from the device state or the system cursor, buttons and
// wheel from the buffered records.
bool Dx9InputDriver::pollMouse(u32 userData) {
    if (!mouse || !mouseBuffer)
        return false;
    DWORD count = mouseBufferSize;
    HRESULT hr = mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), mouseBuffer, &count, 0);
    if (hr == DI_BUFFEROVERFLOW) {
        logLine("WARNING: Mouse buffer overflowed! (size %i, count %i)", (int)mouseBufferSize, (int)count);
        mouseNeedsSync = true;
    } else if (hr != DI_OK) {
        // Only failures ask for a sync; another success code merely ends this poll.
        if (FAILED(hr))
            mouseNeedsSync = true;
        return false;
    }
    if (count > mouseBufferSize)
        count = mouseBufferSize;

    DIMOUSESTATE mouseState;
    std::memset(&mouseState, 0, sizeof(mouseState));
    // Relative axes report the motion since the previous read, so the state is read once per poll
    // and reused for the sync below. It is read even without a range, so that motion made
    // meanwhile does not arrive in one jump later.
    const bool haveState = SUCCEEDED(mouse->GetDeviceState(sizeof(mouseState), &mouseState));

    if (range) {
        // Two sources that must not be mixed: the system cursor gives an absolute screen position
        // that replaces the old one, while the device gives a step to add to it.
        if (range->useSystemCursor && globalConfig && globalConfig->hardwareCursor) {
            POINT cursor = {0, 0};
            GetCursorPos(&cursor);
            const double position[3] = {(double)cursor.x, (double)cursor.y, 0.0};
            setMousePosition(position);
            if (globalGfxDriver)
                globalGfxDriver->setCursorPosition(cursor.x, cursor.y);
        } else if (haveState) {
            // A state of lX = 3 and lY = -2 becomes the step (3, -2, 0). The third part stays 0
            // because the wheel is dispatched as buttons.
            const double delta[3] = {(double)mouseState.lX, (double)mouseState.lY, 0.0};
            moveMouse(delta);
        }
    }

    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& record = mouseBuffer[i];
        switch (record.dwOfs) {
        // Axis records are skipped because the motion has already been applied above; using them
        // too would count it twice.
        case DIMOFS_X:
        case DIMOFS_Y:
            break;
        case DIMOFS_Z:
            // The cast restores the sign: one notch down is -120, which as an unsigned value is
            // 4294967176 and would pass for up. A record gives one press whatever its size, and no
            // release follows from here.
            dispatchButton(userData, (LONG)record.dwData > 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN, true,
                           record.dwTimeStamp, false);
            break;
        case DIMOFS_BUTTON0:
        case DIMOFS_BUTTON1:
        case DIMOFS_BUTTON2:
        case DIMOFS_BUTTON3:
            // The button offsets are consecutive, as are the codes: DIMOFS_BUTTON2 is 2 past the
            // first, giving 241 + 2 = 243, MOUSE_BUTTON_MIDDLE.
            dispatchButton(userData, (u16)(MOUSE_BUTTON_LEFT + (record.dwOfs - DIMOFS_BUTTON0)),
                           (record.dwData & 0x80) != 0, record.dwTimeStamp, false);
            break;
        default:
            logLine("WARNING: Invalid mousebutton %i!", (int)record.dwOfs);
            break;
        }
    }
    // Without a state there is nothing to compare with, so the flag waits for a later poll.
    if (mouseNeedsSync && haveState) {
        bool stillDown[4];
        for (int b = 0; b < 4; ++b)
            stillDown[b] = (mouseState.rgbButtons[b] & 0x80) != 0;
        // Covers codes 241 to 244, with the end given as one past the last, as for the keyboard.
        // The wheel codes stay out because a wheel has no held state.
        releaseStale(userData, MOUSE_BUTTON_LEFT, MOUSE_BUTTON_4 + 1, stillDown, repeatClock());
        mouseNeedsSync = false;
    }
    return true;
}

namespace {

// Several DirectInput names share one numeric value. A lookup by value cannot tell them apart, so
// such a value has one entry with the texts joined by slashes.
struct ErrorText {
    HRESULT code;
    const char* text;
};

// dinput.h spells DIERR_DEVICEFULL to DIERR_REPORTFULL as unsigned literals
// (not as HRESULTs), so those are cast.
const ErrorText kErrorTexts[] = {
    {DI_OK, "OK"},
    {DI_BUFFEROVERFLOW,
     "The device buffer overflowed and some input was lost / The operation had no effect / The device exists "
     "but is not currently attached / The change in device properties had no effect"},
    {DI_POLLEDDEVICE,
     "The device is a polled device. As a result, device buffering does not collect any data and event "
     "notifications are not signaled until the device is polled"},
    {DI_DOWNLOADSKIPPED,
     "The parameters of the effect were successfully updated, but the effect could not be downloaded because "
     "the associated device was not acquired in exclusive mode"},
    {DI_EFFECTRESTARTED, "The effect was stopped, the parameters were updated, and the effect was restarted"},
    {DI_TRUNCATED, "The parameters of the effect were successfully updated, but some of them were beyond the "
                   "capabilities of "
                   "the device and were truncated to the nearest supported value"},
    {DI_TRUNCATEDANDRESTARTED, "Equal to DI_EFFECTRESTARTED | DI_TRUNCATED"},
    {E_PENDING, "Data is not yet available"},
    {DIERR_UNSUPPORTED, "The function called is not supported at this time"},
    {DIERR_NOINTERFACE, "The specified interface is not supported by the object"},
    {DIERR_GENERIC, "An undetermined error occurred inside the DirectInput subsystem"},
    {DIERR_NOAGGREGATION, "This object does not support aggregation"},
    {DIERR_DEVICENOTREG, "The device or device instance is not registered with DirectInput"},
    {(HRESULT)DIERR_DEVICEFULL, "The device is full"},
    {(HRESULT)DIERR_MOREDATA, "Not all the requested information fit into the buffer"},
    {(HRESULT)DIERR_NOTDOWNLOADED, "The effect is not downloaded"},
    {(HRESULT)DIERR_HASEFFECTS, "The device cannot be reinitialized because effects are attached to it"},
    {(HRESULT)DIERR_NOTEXCLUSIVEACQUIRED,
     "The operation cannot be performed unless the device is acquired in DISCL_EXCLUSIVE mode"},
    {(HRESULT)DIERR_INCOMPLETEEFFECT,
     "The effect could not be downloaded because essential information is missing"},
    {(HRESULT)DIERR_NOTBUFFERED,
     "The device is not buffered. Set the DIPROP_BUFFERSIZE property to enable buffering"},
    {(HRESULT)DIERR_EFFECTPLAYING,
     "The parameters were updated in memory but were not downloaded to the device "
     "because the device does not "
     "support updating an effect while it is still playing"},
    {(HRESULT)DIERR_UNPLUGGED, "The operation could not be completed because the device is not plugged in"},
    {(HRESULT)DIERR_REPORTFULL, "More information was requested to be sent than can be sent to the device"},
    {DIERR_NOTFOUND, "The requested object does not exist"},
    {DIERR_HANDLEEXISTS,
     "The device already has an event notification associated with it / Another application has a higher "
     "priority level, preventing this call from succeeding / The specified property cannot be changed"},
    {E_HANDLE, "The HWND parameter is not a valid top-level window that belongs to the process"},
    {DIERR_NOTACQUIRED, "The operation cannot be performed unless the device is acquired"},
    {DIERR_OUTOFMEMORY,
     "The DirectInput subsystem could not allocate sufficient memory to complete the call"},
    {DIERR_NOTINITIALIZED, "This object has not been initialized"},
    {DIERR_INPUTLOST, "Access to the input device has been lost. It must be reacquired"},
    {DIERR_INVALIDPARAM,
     "An invalid parameter was passed to the returning function, or the object was not in a state that "
     "permitted the function to be called"},
    {DIERR_BADDRIVERVER, "The object could not be created due to an incompatible driver version or "
                         "mismatched or incomplete driver "
                         "components"},
    {DIERR_ACQUIRED, "The operation cannot be performed while the device is acquired"},
    {DIERR_OLDDIRECTINPUTVERSION, "The application requires a newer version of DirectInput"},
    {DIERR_BETADIRECTINPUTVERSION,
     "The application was written for an unsupported prerelease version of DirectInput"},
    {DIERR_ALREADYINITIALIZED, "This object is already initialized"},
};
// Adding or removing an entry means changing this number too, or the build stops.
static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == 36, "OK and the 35 described results");

// The length includes the terminating zero: "OK" takes 3 characters.
char* copyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

} // namespace

// The caller owns the result and frees it with delete[]. Known and unknown codes both return a
// heap array, so callers need not tell them apart.
char* dinputErrorText(HRESULT code) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code)
            return copyText(e.text);
    // Exactly enough room: 6 characters of prefix, 8 hex digits and the terminating zero make 15.
    // An unlisted 0x80004001 gives "N/A - 80004001".
    char* text = new char[15];
    std::snprintf(text, 15, "N/A - %08X", (unsigned)code);
    return text;
}
