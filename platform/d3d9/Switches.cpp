// The test switches, the call hooks behind them and the live-object list.
#include "Device.h"
#include "winsys.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

namespace zolt_d3d9 {

// Keeps the process-wide test state of the Direct3D 9 layer: the switches set by tests, the time
// spent in calls and the set of live Tracked objects. The zoltD3d9Test functions write one shared
// Switches object, which hookCall(), fullscreenModes(), formatAvailable() and the other readers
// consult when called. gHooksActive is derived from that object, so a change to counting or
// failRules must be followed by updateHooksActive(). Timing is separate state, which a reset of
// the switches leaves alone.
bool gHooksActive = false;
bool gTimingActive = false;

namespace {

// Nesting depth lets the outermost call alone be timed: enter at 0 s, nested enter at 1, leaves at
// 2 and 5 add 5 seconds, not 6.
int gCallDepth = 0;
double gCallStart = 0.0;
double gSecondsInCalls = 0.0;

double monotonicSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

void CallClock::enter() {
    entered = true;
    if (gCallDepth++ == 0)
        gCallStart = monotonicSeconds();
}

void CallClock::leave() {
    // Must pair with an enter(); an unmatched one would put the depth off zero and spoil later
    // timings.
    if (--gCallDepth == 0)
        gSecondsInCalls += monotonicSeconds() - gCallStart;
}

namespace {

struct FailRule {
    HRESULT result;
    // Matching calls still let through before the rule starts to fail them.
    int skip;
    // Failures left: zero means spent, and a negative value is not counted down, so it fails for
    // good. With skip 2 and times 1, the third call alone fails.
    int times;
};

struct Switches {
    bool displayModeSet = false;
    D3DDISPLAYMODE displayMode{};
    std::vector<D3DDISPLAYMODE> modes;
    std::map<DWORD, bool> formats;
    ZoltD3d9CapsEditor capsEditor = nullptr;
    unsigned queryBusy = 0;
    std::map<std::string, FailRule> failRules;
    std::map<std::string, unsigned> counts;
    bool counting = false;
};

Switches& switches() {
    // Allocated once and not deleted, so the reference stays valid even while static destructors
    // and exit handlers run.
    static Switches* s = new Switches;
    return *s;
}

void updateHooksActive() {
    Switches& s = switches();
    gHooksActive = s.counting || !s.failRules.empty();
}

std::vector<D3DDISPLAYMODE> builtInModes() {
    static const UINT sizes[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                    {1280, 800}, {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},
                                    {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}};
    static const UINT rates[] = {60, 75, 85};
    std::vector<D3DDISPLAYMODE> out;
    // Fifteen sizes at three rates give 45 modes, grouped by size with rates ascending.
    for (auto& s : sizes)
        for (UINT r : rates)
            out.push_back({s[0], s[1], r, D3DFMT_X8R8G8B8});
    return out;
}

std::unordered_set<Tracked*>& liveObjects() {
    static auto* set = new std::unordered_set<Tracked*>;
    return *set;
}

#ifndef NDEBUG
void reportAtExit() {
    size_t n = zoltD3d9TestLiveObjects(
        [](const char* line, void*) {
            std::fprintf(stderr, "Direct3D 9 object still alive at exit: %s\n", line);
        },
        nullptr);
    if (n)
        std::fprintf(stderr, "Direct3D 9: %zu object(s) still alive at exit\n", n);
}
#endif

} // namespace

bool hookCall(const char* method, HRESULT* result) {
    Switches& s = switches();
    // Counting comes before the rules, so a call that is made to fail is counted too.
    if (s.counting)
        ++s.counts[method];
    auto it = s.failRules.find(method);
    if (it == s.failRules.end())
        return false;
    FailRule& rule = it->second;
    if (rule.skip > 0) {
        --rule.skip;
        return false;
    }
    if (rule.times == 0)
        return false;
    if (rule.times > 0)
        --rule.times;
    *result = rule.result;
    return true;
}

bool displayModeOverride(D3DDISPLAYMODE* mode) {
    if (!switches().displayModeSet)
        return false;
    *mode = switches().displayMode;
    return true;
}

const std::vector<D3DDISPLAYMODE>& fullscreenModes() {
    Switches& s = switches();
    // An empty list stands for the built-in one, which is why setting zero modes brings the
    // defaults back.
    if (s.modes.empty())
        s.modes = builtInModes();
    return s.modes;
}

bool formatAvailable(D3DFORMAT format) {
    // An explicit setting wins over both the format lookup and the S3TC check.
    auto it = switches().formats.find(DWORD(format));
    if (it != switches().formats.end())
        return it->second;
    const FormatInfo* f = findFormat(format);
    if (f && f->blockBytes && !gGlHasS3tc)
        return false;
    return f != nullptr;
}

void editCaps(D3DCAPS9* caps) {
    if (switches().capsEditor)
        switches().capsEditor(caps);
}

unsigned queryBusyAnswers() {
    return switches().queryBusy;
}

Tracked::Tracked() {
#ifndef NDEBUG
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(reportAtExit);
    }
#endif
    liveObjects().insert(this);
}

Tracked::~Tracked() {
    liveObjects().erase(this);
}

} // namespace zolt_d3d9

using namespace zolt_d3d9;

void zoltD3d9TestResetSwitches() {
    Switches& s = switches();
    s = Switches();
    updateHooksActive();
}

void zoltD3d9TestLoseDevice(unsigned lostAnswers) {
    for (Device* d : Device::liveDevices())
        d->loseForTest(lostAnswers ? lostAnswers : 1);
}

bool zoltD3d9TestIsDeviceLost() {
    for (Device* d : Device::liveDevices())
        if (d->isLost())
            return true;
    return false;
}

void zoltD3d9TestSetDisplayMode(const D3DDISPLAYMODE& mode) {
    switches().displayModeSet = true;
    switches().displayMode = mode;
}

void zoltD3d9TestSetFullscreenModes(const D3DDISPLAYMODE* modes, size_t count) {
    switches().modes.clear();
    if (modes && count)
        switches().modes.assign(modes, modes + count);
}

void zoltD3d9TestSetFormatAvailable(D3DFORMAT format, bool available) {
    switches().formats[DWORD(format)] = available;
}

void zoltD3d9TestSetCapsEditor(ZoltD3d9CapsEditor editor) {
    switches().capsEditor = editor;
}

void zoltD3d9TestFailCall(const char* method, HRESULT result, int skip, int times) {
    if (!method)
        return;
    // Replaces an earlier rule for the same method, along with what was left of its counters.
    switches().failRules[method] = FailRule{result, skip < 0 ? 0 : skip, times};
    updateHooksActive();
}

void zoltD3d9TestCountCalls(bool on) {
    switches().counting = on;
    updateHooksActive();
}

unsigned zoltD3d9TestCallCount(const char* method) {
    if (!method)
        return 0;
    auto it = switches().counts.find(method);
    return it == switches().counts.end() ? 0 : it->second;
}

void zoltD3d9TestTimeCalls(bool on) {
    // The total restarts only on a change from off to on; turning timing off keeps it readable.
    if (on && !gTimingActive)
        gSecondsInCalls = 0.0;
    gTimingActive = on;
}

double zoltD3d9TestSecondsInCalls() {
    return gSecondsInCalls;
}

void zoltD3d9TestSetQueryBusyAnswers(unsigned count) {
    switches().queryBusy = count;
}

size_t zoltD3d9TestLiveObjects(ZoltD3d9LiveObjectVisitor visitor, void* user) {
    size_t n = 0;
    for (Tracked* t : liveObjects()) {
        ++n;
        // The text lives only as long as the visitor call, and the visitor must not create or
        // destroy Tracked objects, since that would alter the set being walked.
        if (visitor)
            visitor(t->describe().c_str(), user);
    }
    return n;
}
