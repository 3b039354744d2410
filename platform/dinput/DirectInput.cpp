// DirectInput 8 over SDL events. Each device listens to every event the
// bridge hands out and keeps what it would have seen on the platform: key
// and button transitions, axis motion and wheel turns become buffered records
// while the device is acquired and (for a foreground device) its window has
// the focus. Losing the focus while acquired loses the device, as there.
#include "DinputInternal.h"
#include "winsys.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/sdl_bridge.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

const GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// On the platform the standard property names are small integers dressed up as GUID references;
// here the name is a real object, so SetProperty can compare it by value like any other GUID.
const GUID DIPROP_BUFFERSIZE = {0x00000001, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};

// No object list is given (count 0, null pointer): the devices have fixed layouts and use a format
// only for its sizes. The 256 must equal the size of keys_, because GetDeviceState checks the
// caller's size against it and then copies the whole array.
const DIDATAFORMAT c_dfDIKeyboard = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256, 0, nullptr};
// SetDataFormat stores a pointer to this object or to the keyboard one, so both must live as long
// as the devices do.
const DIDATAFORMAT c_dfDIMouse = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE), 0, nullptr};

// Three LONG axes take 12 bytes and the four button bytes the rest. GetDeviceState copies the
// structure as raw bytes and fills rgbButtons from buttons_, which is also four bytes.
static_assert(sizeof(DIMOUSESTATE) == 16, "DIMOUSESTATE is 16 bytes");

namespace {

// The ZoltDinputDevice values index the second dimension of the tables below, so this must exceed
// the largest of them, ZOLT_DI_ANY included.
constexpr int kDeviceKinds = 3;
// Beyond this the property is refused: a buffer is held in memory.
constexpr DWORD kMaxBufferSize = 65536;
// One wheel notch in the units of lZ and of DIMOFS_Z records: two notches away from the user read
// as 240.
constexpr LONG kWheelDelta = 120;

// An injected failure. A times of 0 means inactive; 2 fails the next two matching calls and lets
// the third through.
struct Fault {
    HRESULT result = DI_OK;
    int times = 0; // < 0: every call
};

// Indexed by call and device kind. The ZOLT_DI_ANY column is a wildcard that applies to calls on
// whichever device.
Fault faults[ZOLT_DI_CALL_COUNT][kDeviceKinds];
int callCounts[ZOLT_DI_CALL_COUNT][kDeviceKinds];
// Interfaces and devices together, kept by the constructor and destructor of ComObject.
int liveObjects = 0;
DWORD (*stampClock)() = nullptr;
// Shared by all devices, so keyboard and mouse records can be merged into one order by dwSequence
// even when their time stamps are equal.
DWORD nextSequence = 1;

// Counts the call and tells whether an injected failure answers it.
bool injectedFailure(ZoltDinputCall call, ZoltDinputDevice device, HRESULT& result) {
    // Counted before the fault lookup, so calls that are made to fail are counted too.
    ++callCounts[call][device];
    // The device's own fault is used up before the wildcard. With one failure set for the mouse
    // and one for ZOLT_DI_ANY, the first mouse call takes the former and the second the latter.
    // When neither is active, result stays unwritten and callers must not read it.
    for (ZoltDinputDevice d : {device, ZOLT_DI_ANY}) {
        Fault& f = faults[call][d];
        if (f.times == 0)
            continue;
        if (f.times > 0)
            --f.times;
        result = f.result;
        return true;
    }
    return false;
}

DWORD stampNow() {
    return stampClock ? stampClock() : timeGetTime();
}

#ifndef NDEBUG
// Debug builds name what was never released, as the platform's debug
// runtime does.
struct LeakReport {
    // Runs during static destruction and reads only a plain int, so it does not depend on the
    // order in which other static objects are destroyed.
    ~LeakReport() {
        if (liveObjects > 0)
            std::fprintf(stderr, "DirectInput: %d object(s) not released at exit\n", liveObjects);
    }
} leakReport;
#endif

// Reference counting shared by the interface and its devices; the last
// Release destroys the object.
template <typename Interface> class ComObject : public Interface {
  public:
    ComObject() { ++liveObjects; }
    virtual ~ComObject() { --liveObjects; }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

  private:
    // Starts at one: the creator owns the first reference and needs no AddRef.
    ULONG refs_ = 1;
};

class Device;
// Non-owning. The Device constructor adds the pointer and the destructor takes it out, so an entry
// never outlives its object.
std::vector<Device*> liveDevices;

class Device final : public ComObject<IDirectInputDevice8A> {
  public:
    // Registers this object as the hook's user pointer; the destructor must pass the same function
    // and pointer to undo it. The two arrays are cleared here because they have no initialisers.
    explicit Device(ZoltDinputDevice kind) : kind_(kind) {
        std::memset(keys_, 0, sizeof(keys_));
        std::memset(buttons_, 0, sizeof(buttons_));
        zoltAddSdlEventHook(&Device::hook, this);
        liveDevices.push_back(this);
    }
    ~Device() override {
        // The hook goes first: an event delivered after destruction would otherwise call into
        // freed memory.
        zoltRemoveSdlEventHook(&Device::hook, this);
        liveDevices.erase(std::find(liveDevices.begin(), liveDevices.end(), this));
    }

    ZoltDinputDevice kind() const { return kind_; }
    // Puts a record straight into the buffer, past keys_, buttons_ and the axis sums, so
    // GetDeviceState does not show it. A device that is not acquired ignores it.
    void injectRecord(DWORD offset, DWORD data) {
        if (gathering())
            record(offset, data);
    }

    HRESULT QueryInterface(REFIID, void** ppv) override {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT SetProperty(REFGUID prop, LPCDIPROPHEADER header) override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_SET_PROPERTY, kind_, hr))
            return hr;
        if (!header)
            return DIERR_INVALIDPARAM;
        if (prop != DIPROP_BUFFERSIZE)
            return DIERR_UNSUPPORTED;
        // These checks must come before the cast below: only a header that declares the full
        // DIPROPDWORD size may be read as one.
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
            header->dwHow != DIPH_DEVICE || header->dwObj != 0)
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return DIERR_ACQUIRED;
        DWORD size = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (size > kMaxBufferSize)
            return DIERR_INVALIDPARAM;
        bufferSize_ = size;
        // Takes records off the back, so the oldest survive in their order.
        while (records_.size() > bufferSize_)
            records_.pop_back();
        return DI_OK;
    }

    HRESULT Acquire() override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_ACQUIRE, kind_, hr))
            return hr;
        if (!format_)
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return S_FALSE;
        // A refused acquisition changes nothing, so a pending lost_ is still there for the next
        // read to report.
        if (!windowHasFocus())
            return DIERR_OTHERAPPHASPRIO;
        acquired_ = true;
        lost_ = false;
        // Starts with no old records or motion. keys_ and buttons_ stay, since they follow
        // transitions even while the device is not acquired.
        flush();
        return DI_OK;
    }

    HRESULT Unacquire() override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_UNACQUIRE, kind_, hr))
            return hr;
        // Giving the device up on purpose cancels a pending loss: the next read then answers
        // DIERR_NOTACQUIRED, not DIERR_INPUTLOST.
        lost_ = false;
        if (!acquired_)
            return DI_NOEFFECT;
        acquired_ = false;
        flush();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_GET_DEVICE_STATE, kind_, hr))
            return hr;
        // No pump here: the state then matches the records last read, so a
        // reader comparing the two sees no transition twice.
        checkFocus();
        if (!data || !format_ || size != format_->dwDataSize)
            return DIERR_INVALIDPARAM;
        if (!acquired_)
            return notAcquiredResult();
        if (kind_ == ZOLT_DI_KEYBOARD) {
            std::memcpy(data, keys_, sizeof(keys_));
        } else {
            // Order matters. The first read after a warp finds pinRead_ false, releases nothing,
            // reports the pin and sets pinRead_; the second read replays the held events and
            // reports them. If the replay meets another warp, holding_ is set again and the test
            // below marks that new pin as read.
            releaseHeld();
            if (holding_)
                pinRead_ = true;
            DIMOUSESTATE state;
            state.lX = dx_;
            state.lY = dy_;
            state.lZ = dz_;
            std::memcpy(state.rgbButtons, buttons_, sizeof(buttons_));
            std::memcpy(data, &state, sizeof(state));
            // Axes are relative, so a read consumes them; a second read with no motion between
            // gives zeros. Buttons persist.
            dx_ = dy_ = dz_ = 0;
        }
        return DI_OK;
    }

    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA out, LPDWORD inOut, DWORD flags) override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_GET_DEVICE_DATA, kind_, hr))
            return hr;
        // Pumping runs the hooks, which fill records_. It has to precede the focus check and the
        // count below, or this call would miss what is waiting.
        zoltPumpSdlEvents();
        checkFocus();
        if (kind_ != ZOLT_DI_KEYBOARD && acquired_)
            releaseHeld();
        if (!inOut || recordSize != sizeof(DIDEVICEOBJECTDATA))
            return DIERR_INVALIDPARAM;
        if (!format_)
            return DIERR_INVALIDPARAM;
        if (bufferSize_ == 0)
            return DIERR_NOTBUFFERED;
        if (!acquired_)
            return notAcquiredResult();
        // On input *inOut is the room in records, on output the number handed over. With 10
        // buffered and room for 4, four are returned and six remain.
        size_t n = records_.size();
        if (*inOut < n)
            n = *inOut;
        // A null out copies nothing, yet without DIGDD_PEEK the records are still removed, which
        // lets a caller empty the buffer.
        if (out)
            for (size_t i = 0; i < n; ++i)
                out[i] = records_[i];
        const bool peek = (flags & DIGDD_PEEK) != 0;
        // Taken before the flag is cleared, so an overflow is reported by one consuming read;
        // peeks report it without clearing it.
        HRESULT result = overflowed_ ? DI_BUFFEROVERFLOW : DI_OK;
        if (!peek) {
            records_.erase(records_.begin(), records_.begin() + (long)n);
            overflowed_ = false;
        }
        *inOut = (DWORD)n;
        return result;
    }

    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_SET_DATA_FORMAT, kind_, hr))
            return hr;
        if (acquired_)
            return DIERR_ACQUIRED;
        if (!format || format->dwSize != sizeof(DIDATAFORMAT))
            return DIERR_INVALIDPARAM;
        // The device keeps its own static format, not the caller's pointer, so the caller's
        // structure may go away after the call. Another format object is accepted when its data
        // size matches.
        const DIDATAFORMAT& wanted = kind_ == ZOLT_DI_KEYBOARD ? c_dfDIKeyboard : c_dfDIMouse;
        if (format != &wanted && format->dwDataSize != wanted.dwDataSize)
            return DIERR_INVALIDPARAM;
        format_ = &wanted;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
        HRESULT hr;
        if (injectedFailure(ZOLT_DI_CALL_SET_COOPERATIVE_LEVEL, kind_, hr))
            return hr;
        const bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair is required; both or neither is refused.
        if (exclusive == nonExclusive || foreground == background)
            return DIERR_INVALIDPARAM;
        if (foreground && !hwnd)
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return DIERR_ACQUIRED;
        window_ = hwnd;
        cooperation_ = flags;
        return DI_OK;
    }

  private:
    // Plain function for the bridge's callback list; user is the Device given at registration.
    static void hook(const SDL_Event& event, void* user) { static_cast<Device*>(user)->onEvent(event); }

    bool windowHasFocus() const {
        if (!(cooperation_ & DISCL_FOREGROUND))
            return true;
        // A foreground device with no window never has the focus, so it cannot be acquired.
        return window_ && window_ == zoltForegroundHwnd();
    }

    // A foreground device whose window lost the focus is lost until acquired
    // again; what it had buffered is gone.
    void checkFocus() {
        if (acquired_ && !windowHasFocus()) {
            acquired_ = false;
            lost_ = true;
            flush();
        }
    }

    // The loss is told once: the first read after it gets DIERR_INPUTLOST, later ones
    // DIERR_NOTACQUIRED until the next Acquire.
    HRESULT notAcquiredResult() {
        if (lost_) {
            lost_ = false;
            return DIERR_INPUTLOST;
        }
        return DIERR_NOTACQUIRED;
    }

    // Drops all that was gathered, including events held behind a warp, but leaves the key and
    // button states alone.
    void flush() {
        records_.clear();
        overflowed_ = false;
        dx_ = dy_ = dz_ = 0;
        held_.clear();
        holding_ = pinRead_ = false;
    }

    // Once the pin of a warp has been read, what came after it is taken in.
    void releaseHeld() {
        if (!holding_ || !pinRead_)
            return;
        // Both flags and the list are reset before the replay, because onMouseEvent appends to
        // held_ while holding_ is set. A second warp in the list then holds the events behind it
        // afresh, without disturbing the loop.
        holding_ = pinRead_ = false;
        std::vector<SDL_Event> held;
        held.swap(held_);
        for (const SDL_Event& e : held)
            onMouseEvent(e);
    }

    // Checks the focus on each event too, so a loss between two reads stops recording at once.
    bool gathering() {
        checkFocus();
        return acquired_;
    }

    void record(DWORD offset, DWORD data) {
        // A full buffer keeps its old records and drops the new one, which uses up no sequence
        // number. Size 0 means unbuffered, where dropping is normal and no overflow is noted.
        if (records_.size() >= bufferSize_) {
            if (bufferSize_ > 0)
                overflowed_ = true;
            return;
        }
        DIDEVICEOBJECTDATA r;
        r.dwOfs = offset;
        r.dwData = data;
        r.dwTimeStamp = stampNow();
        r.dwSequence = nextSequence++;
        r.uAppData = 0;
        records_.push_back(r);
    }

    void onEvent(const SDL_Event& e) {
        if (kind_ == ZOLT_DI_KEYBOARD)
            onKeyboardEvent(e);
        else
            onMouseEvent(e);
    }

    void onKeyboardEvent(const SDL_Event& e) {
        if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
            return;
        // The platform's keyboard device reports transitions, not auto-repeat.
        if (e.key.repeat)
            return;
        unsigned dik = zoltDikFromSdlScancode(e.key.keysym.scancode);
        if (dik == 0)
            return;
        BYTE now = e.type == SDL_KEYDOWN ? 0x80 : 0;
        // Only a change counts: a second down for a key already held makes no record.
        if (keys_[dik] == now)
            return;
        // Stored before the gathering test, so the state stays current while the device is not
        // acquired.
        keys_[dik] = now;
        if (gathering())
            record(dik, now);
    }

    void onMouseEvent(const SDL_Event& e) {
        // Buttons and wheel wait as well as motion; otherwise a click made after the warp would be
        // seen before the pointer had arrived.
        if (holding_) {
            held_.push_back(e);
            return;
        }
        // A relative device cannot report a jump to a position, so a warp becomes two moves: first
        // ZOLT_WARP_PIN back on both axes, then the distance from the corner. For a warp to (320,
        // 240) one state read gives minus the pin on X and Y, and the next gives +320 and +240
        // plus any later motion.
        if (e.type == SDL_MOUSEMOTION && e.motion.which == ZOLT_WARP_MOUSEID) {
            if (!gathering())
                return;
            dx_ -= (LONG)ZOLT_WARP_PIN;
            dy_ -= (LONG)ZOLT_WARP_PIN;
            record(DIMOFS_X, (DWORD)(LONG)-ZOLT_WARP_PIN);
            record(DIMOFS_Y, (DWORD)(LONG)-ZOLT_WARP_PIN);
            SDL_Event fromCorner = e;
            // Clears the warp mark so the replay treats it as ordinary motion instead of starting
            // another pin.
            fromCorner.motion.which = 0;
            fromCorner.motion.xrel = e.motion.x;
            fromCorner.motion.yrel = e.motion.y;
            holding_ = true;
            held_.push_back(fromCorner);
            return;
        }
        switch (e.type) {
        case SDL_MOUSEMOTION: {
            // SDL makes mouse events out of touches as well; those are ignored here and for
            // buttons and the wheel.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !gathering())
                return;
            // An axis that did not move makes no record; a diagonal move makes two, X before Y. A
            // negative step is stored as its two's complement, so -5 becomes 0xFFFFFFFB.
            if (e.motion.xrel) {
                dx_ += e.motion.xrel;
                record(DIMOFS_X, (DWORD)(LONG)e.motion.xrel);
            }
            if (e.motion.yrel) {
                dy_ += e.motion.yrel;
                record(DIMOFS_Y, (DWORD)(LONG)e.motion.yrel);
            }
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID)
                return;
            int index;
            // SDL numbers the middle button before the right one, while the mouse state has right
            // at 1 and middle at 2, so the number cannot be used as an index.
            switch (e.button.button) {
            case SDL_BUTTON_LEFT:
                index = 0;
                break;
            case SDL_BUTTON_RIGHT:
                index = 1;
                break;
            case SDL_BUTTON_MIDDLE:
                index = 2;
                break;
            case SDL_BUTTON_X1:
                index = 3;
                break;
            default:
                return; // the standard mouse format has four buttons
            }
            BYTE now = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            if (buttons_[index] == now)
                return;
            buttons_[index] = now;
            // The button bytes lie next to each other in DIMOUSESTATE, so the index added to the
            // first offset names the button.
            if (gathering())
                record(DIMOFS_BUTTON0 + (DWORD)index, now);
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID || !gathering())
                return;
            LONG notches = e.wheel.y;
            // With flipped ("natural") scrolling SDL reports the opposite sign; turning it back
            // gives the wheel's physical direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            if (notches == 0)
                return;
            // Bounded so that the scaled value cannot overflow.
            if (notches > 1000)
                notches = 1000;
            if (notches < -1000)
                notches = -1000;
            // At most 1000 * 120 = 120000 either way.
            LONG delta = notches * kWheelDelta;
            dz_ += delta;
            record(DIMOFS_Z, (DWORD)delta);
            return;
        }
        default:
            return;
        }
    }

    ZoltDinputDevice kind_;
    // Null until SetDataFormat succeeds; Acquire and both reads refuse to work before that.
    const DIDATAFORMAT* format_ = nullptr;
    HWND window_ = nullptr;
    // Lets a device be acquired without a window when SetCooperativeLevel was never called.
    DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    DWORD bufferSize_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    bool overflowed_ = false;
    std::deque<DIDEVICEOBJECTDATA> records_;
    BYTE keys_[256];
    BYTE buttons_[4];
    // Motion summed since the last state read, apart from records_: reading one does not consume
    // the other.
    LONG dx_ = 0, dy_ = 0, dz_ = 0;
    // A warp's pin is being reported: the mouse events after it wait in
    // held_ until a state read has reported the pin (pinRead_) and the
    // device is read again.
    std::vector<SDL_Event> held_;
    bool holding_ = false, pinRead_ = false;
};

class DirectInput final : public ComObject<IDirectInput8A> {
  public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IDirectInput8A) {
            AddRef();
            *ppv = static_cast<IDirectInput8A*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* out, LPUNKNOWN outer) override {
        // An unknown GUID maps to ZOLT_DI_ANY, so its call is still counted and can be made to
        // fail before it is refused below.
        ZoltDinputDevice kind = guid == GUID_SysKeyboard ? ZOLT_DI_KEYBOARD
                                : guid == GUID_SysMouse  ? ZOLT_DI_MOUSE
                                                         : ZOLT_DI_ANY;
        HRESULT hr;
        if (out)
            *out = nullptr;
        if (injectedFailure(ZOLT_DI_CALL_CREATE_DEVICE, kind, hr))
            return hr;
        if (!out)
            return DIERR_INVALIDPARAM;
        if (outer)
            return DIERR_NOAGGREGATION;
        if (kind == ZOLT_DI_ANY)
            return DIERR_DEVICENOTREG;
        *out = new Device(kind);
        return DI_OK;
    }
};

} // namespace

HRESULT WINAPI DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer) {
    if (out)
        *out = nullptr;
    HRESULT hr;
    if (injectedFailure(ZOLT_DI_CALL_CREATE, ZOLT_DI_ANY, hr))
        return hr;
    if (!out)
        return DIERR_INVALIDPARAM;
    // Just one version is accepted; older and newer callers get different errors.
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION)
        return DIERR_BETADIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8A)
        return DIERR_NOINTERFACE;
    if (outer)
        return DIERR_NOAGGREGATION;
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    return DI_OK;
}

// --- test facilities -------------------------------------------------------------

void zoltDinputFailCall(ZoltDinputCall call, ZoltDinputDevice device, HRESULT result, int times) {
    // The unsigned casts also turn negative values into large ones, so one comparison guards both
    // ends of the tables.
    if ((unsigned)call >= ZOLT_DI_CALL_COUNT || (unsigned)device >= (unsigned)kDeviceKinds)
        return;
    faults[call][device].result = result;
    faults[call][device].times = times;
}

void zoltDinputClearFailures() {
    for (auto& row : faults)
        for (Fault& f : row)
            f = Fault();
}

int zoltDinputCallCount(ZoltDinputCall call, ZoltDinputDevice device) {
    if ((unsigned)call >= ZOLT_DI_CALL_COUNT || (unsigned)device >= (unsigned)kDeviceKinds)
        return 0;
    if (device != ZOLT_DI_ANY)
        return callCounts[call][device];
    // Asking for ZOLT_DI_ANY gives the sum over the kinds, including calls counted under
    // ZOLT_DI_ANY itself, such as DirectInput8Create.
    return callCounts[call][0] + callCounts[call][1] + callCounts[call][2];
}

void zoltDinputInjectRecord(ZoltDinputDevice device, DWORD offset, DWORD data) {
    // Walks a copy of the list, so a change to liveDevices during the loop would not upset the
    // iteration.
    for (Device* d : std::vector<Device*>(liveDevices))
        if (device == ZOLT_DI_ANY || d->kind() == device)
            d->injectRecord(offset, data);
}

void zoltDinputResetCallCounts() {
    std::memset(callCounts, 0, sizeof(callCounts));
}

int zoltDinputLiveObjects() {
    return liveObjects;
}

// Passing null goes back to timeGetTime.
void zoltDinputSetClock(DWORD (*clock)()) {
    stampClock = clock;
}
