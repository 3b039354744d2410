#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The record of the boxes: the first ones since the last clear, up to the
// bounds, then only their count. The first of a run of failures is the one
// that tells what went wrong, and a record that is a prefix of what was
// shown needs no other marker.
struct BoxRecord {
    std::vector<ZoltMessageBoxRecord> list;
    size_t bytes = 0;  // captions and texts of the list
    size_t shown = 0;  // every box since the last clear
    bool full = false; // a box did not fit: none after it goes in either
};

BoxRecord& record() {
    static BoxRecord* boxes = new BoxRecord();
    return *boxes;
}

void keep(HWND owner, const char* caption, const char* text, UINT type) {
    BoxRecord& r = record();
    ++r.shown;
    if (r.full)
        return;
    const size_t bytes = std::strlen(caption) + std::strlen(text);
    if (r.list.size() >= ZOLT_MESSAGE_BOX_RECORDS_MOST ||
        bytes > ZOLT_MESSAGE_BOX_RECORD_BYTES_MOST - r.bytes) {
        r.full = true;
        return;
    }
    r.bytes += bytes;
    r.list.push_back({owner, caption, text, type});
}

// The echo on stderr: one line a box, each cut to a bounded length, for the
// first boxes of the process; then one line says the rest are not echoed.
// It runs below the log, so it bounds itself.
size_t echoed = 0;

void echo(const char* caption, const char* text) {
    if (echoed > ZOLT_MESSAGE_BOX_ECHOES_MOST)
        return;
    if (echoed++ == ZOLT_MESSAGE_BOX_ECHOES_MOST) {
        std::fprintf(stderr, "[MessageBox] more than %zu boxes, the rest not echoed\n",
                     size_t(ZOLT_MESSAGE_BOX_ECHOES_MOST));
        std::fflush(stderr);
        return;
    }
    const size_t captionLength = std::strlen(caption), textLength = std::strlen(text);
    const size_t most = ZOLT_MESSAGE_BOX_ECHO_CHARS_MOST;
    const int captionShown = int(std::min(captionLength, most));
    const int textShown = int(std::min(textLength, most - size_t(captionShown)));
    const bool cut = size_t(captionShown) < captionLength || size_t(textShown) < textLength;
    std::fprintf(stderr, "[MessageBox] %.*s: %.*s%s\n", captionShown, caption, textShown, text,
                 cut ? " [cut]" : "");
    std::fflush(stderr);
}

struct ButtonSet {
    int count;
    int ids[3];
    const char* labels[3];
};

ButtonSet buttonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}};
    case MB_YESNOCANCEL:
        return {3, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}};
    case MB_YESNO:
        return {2, {IDYES, IDNO}, {"Yes", "No"}};
    case MB_RETRYCANCEL:
        return {2, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}};
    default:
        return {1, {IDOK}, {"OK"}};
    }
}

// The answer of a box nobody can press: the first button, which is also the
// one the platform's default (Enter) presses.
int showSdlBox(HWND owner, const char* caption, const char* text, UINT type) {
    const ButtonSet set = buttonsFor(type);
    SDL_MessageBoxButtonData buttons[3] = {};
    for (int i = 0; i < set.count; ++i) {
        buttons[i].buttonid = set.ids[i];
        buttons[i].text = set.labels[i];
    }
    buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[set.count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

    SDL_MessageBoxData data = {};
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        data.flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONEXCLAMATION:
        data.flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        break;
    }
    data.window = zoltSdlWindowFromHwnd(owner);
    data.title = caption;
    data.message = text;
    data.numbuttons = set.count;
    data.buttons = buttons;
    int pressed = set.ids[0];
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
        // No way to show it; the text is already on stderr.
        return set.ids[0];
    }
    return pressed;
}

} // namespace

const std::vector<ZoltMessageBoxRecord>& zoltRecordedMessageBoxes() {
    return record().list;
}

size_t zoltMessageBoxCount() {
    return record().shown;
}

void zoltClearRecordedMessageBoxes() {
    BoxRecord& r = record();
    r.list.clear();
    r.list.shrink_to_fit();
    r.bytes = 0;
    r.shown = 0;
    r.full = false;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // The platform shows "Error" for a missing caption and an empty text.
    const char* caption = lpCaption ? lpCaption : "Error";
    const char* text = lpText ? lpText : "";
    keep(hWnd, caption, text, uType);
    echo(caption, text);
    // The box takes the activation from our foreground window while it is
    // up and hands it back afterwards, as a modal box on the platform does.
    HWND active = zoltForegroundHwnd();
    if (active)
        zoltActivateWindow(nullptr);
    const int answer = zoltIsHeadless() ? buttonsFor(uType).ids[0] : showSdlBox(hWnd, caption, text, uType);
    if (active && zoltWindowState(active).live && !zoltForegroundHwnd())
        zoltActivateWindow(active);
    return answer;
}

HWND WINAPI GetForegroundWindow(void) {
    return zoltForegroundHwnd();
}
