#include "winuser.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <SDL.h>

#include <cstdio>

namespace {

std::vector<ZoltMessageBoxRecord>& records() {
    static std::vector<ZoltMessageBoxRecord> list;
    return list;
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
    return records();
}

void zoltClearRecordedMessageBoxes() {
    records().clear();
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // The platform shows "Error" for a missing caption and an empty text.
    const char* caption = lpCaption ? lpCaption : "Error";
    const char* text = lpText ? lpText : "";
    records().push_back({hWnd, caption, text, uType});
    std::fprintf(stderr, "[MessageBox] %s: %s\n", caption, text);
    std::fflush(stderr);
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
