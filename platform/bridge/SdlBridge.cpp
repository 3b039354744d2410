/*
 * Joins the Windows-style layer to SDL. Windows are registered as HWND and SDL_Window pairs and
 * looked up from either side; pumped SDL events are handed to the registered hooks in the order
 * they were added. Presented frames and message queue polls are counted, and each count is passed
 * to one replaceable hook. All of this is plain unlocked state of the process, so calls from
 * several threads would need their own locking.
 */
#include "zolt_platform/sdl_bridge.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct WindowEntry {
    HWND hwnd;
    SDL_Window* window;
};
struct HookEntry {
    ZoltSdlEventHook hook;
    void* user;
};

// Built on first use, so registration also works from another file's static initialisers. The same
// holds for the hook list.
std::vector<WindowEntry>& windows() {
    static std::vector<WindowEntry> list;
    return list;
}
std::vector<HookEntry>& hooks() {
    static std::vector<HookEntry> list;
    return list;
}

HWND foregroundHwnd = nullptr;
uint64_t presentedFrames = 0;
ZoltFrameHook frameHook = nullptr;
void* frameHookUser = nullptr;
uint64_t queuePolls = 0;
ZoltPassHook passHook = nullptr;
void* passHookUser = nullptr;
ZoltCaptureFunction captureFn = nullptr;
void* captureUser = nullptr;

} // namespace

// Removing an old entry first keeps one pair for each HWND. That removal also clears the
// foreground handle if it was this window.
void zoltRegisterSdlWindow(HWND hwnd, SDL_Window* window) {
    zoltUnregisterSdlWindow(hwnd);
    windows().push_back({hwnd, window});
}

// The foreground handle must not outlive its window, so it is dropped even when no entry is found.
void zoltUnregisterSdlWindow(HWND hwnd) {
    if (foregroundHwnd == hwnd)
        foregroundHwnd = nullptr;
    auto& list = windows();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].hwnd == hwnd) {
            list.erase(list.begin() + (long)i);
            return;
        }
}

SDL_Window* zoltSdlWindowFromHwnd(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    for (const auto& e : windows())
        if (e.hwnd == hwnd)
            return e.window;
    return nullptr;
}

HWND zoltHwndFromSdlWindowId(uint32_t windowId) {
    for (const auto& e : windows())
        if (e.window && SDL_GetWindowID(e.window) == windowId)
            return e.hwnd;
    return nullptr;
}

void zoltSetForegroundHwnd(HWND hwnd) {
    foregroundHwnd = hwnd;
}

HWND zoltForegroundHwnd() {
    return foregroundHwnd;
}

void zoltAddSdlEventHook(ZoltSdlEventHook hook, void* user) {
    hooks().push_back({hook, user});
}

void zoltRemoveSdlEventHook(ZoltSdlEventHook hook, void* user) {
    auto& list = hooks();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].hook == hook && list[i].user == user) {
            list.erase(list.begin() + (long)i);
            return;
        }
}

// Because of the snapshot, a hook removed during the dispatch still gets this event, and one added
// waits for the next.
void zoltDispatchSdlEvent(const SDL_Event& event) {
    // A hook may add or remove hooks; iterate over a snapshot.
    std::vector<HookEntry> snapshot = hooks();
    for (const auto& h : snapshot)
        h.hook(event, h.user);
}

void zoltPumpSdlEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        zoltDispatchSdlEvent(event);
}

// The count rises before the hook runs, so the first frame is reported as 1.
void zoltOnFramePresented(HWND window) {
    ++presentedFrames;
    if (frameHook)
        frameHook(presentedFrames, window, frameHookUser);
}

uint64_t zoltPresentedFrameCount() {
    return presentedFrames;
}

void zoltSetFrameHook(ZoltFrameHook hook, void* user) {
    frameHook = hook;
    frameHookUser = user;
}

void zoltOnMessageQueuePolled() {
    ++queuePolls;
    if (passHook)
        passHook(queuePolls, passHookUser);
}

uint64_t zoltMessageQueuePollCount() {
    return queuePolls;
}

void zoltSetPassHook(ZoltPassHook hook, void* user) {
    passHook = hook;
    passHookUser = user;
}

void zoltSetCaptureFunction(ZoltCaptureFunction fn, void* user) {
    captureFn = fn;
    captureUser = user;
}

// Without a capture function the answer is false, the same as a failed capture.
bool zoltCaptureFrame(HWND window, const char* pngPath) {
    return captureFn ? captureFn(window, pngPath, captureUser) : false;
}

// An empty ZOLT_HEADLESS or "0" counts as unset; the video driver's name then decides.
bool zoltIsHeadless() {
    const char* headless = std::getenv("ZOLT_HEADLESS");
    if (headless && *headless && std::strcmp(headless, "0") != 0)
        return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}
