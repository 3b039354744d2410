#include "overlay/WindowManager.h"

#include "graphics/GfxDriver.h"
#include "overlay/FlatState.h"
#include "overlay/FontManager.h"
#include "shell/ButtonCode.h"
#include "shell/ButtonModifier.h"
#include "shell/InputEvent.h"
#include "shell/InputInterface.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseControl.h"

namespace VQ {

Font* windowFont = nullptr;
Font* titleFont = nullptr;

namespace {
const u16 KEY_ESCAPE = 1;
}

u32 eventTypeForButton(u16 code, bool down) {
    switch (code) {
    case MOUSE_BUTTON_LEFT:
        return down ? LEFT_DOWN : LEFT_UP;
    case MOUSE_BUTTON_RIGHT:
        return down ? RIGHT_DOWN : RIGHT_UP;
    case MOUSE_BUTTON_MIDDLE:
        return down ? MIDDLE_DOWN : MIDDLE_UP;
    case MOUSE_WHEEL_UP:
        return WHEEL_UP;
    default:
        return WHEEL_DOWN;
    }
}

Window::~Window() = default;

bool Window::isModal() {
    return false;
}

WindowManager::WindowManager() {
    bindings = new KeyBindingTable();
    bindings->addModifier(MODIFIER_LSHIFT);
    bindings->addModifier(MODIFIER_RSHIFT);
    bindings->addModifier(MODIFIER_LCTRL);
    bindings->addModifier(MODIFIER_RCTRL);
    bindings->addModifier(MODIFIER_LALT);
    bindings->addModifier(MODIFIER_RALT);
    const u16 buttons[] = {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE, MOUSE_WHEEL_UP,
                           MOUSE_WHEEL_DOWN};
    for (u16 code : buttons)
        bindings->bind(code, mouseButtonHandler);
    bindings->addListener(keyListener);
    bindings->bind(KEY_ESCAPE, escapeHandler);
    bindings->translateAscii = true;
    bindings->keyRepeat = true;
    resetPointerState();
    windowFont = *FontManager::instance()->getFontHandle("arial-11");
    titleFont = *FontManager::instance()->getFontHandle("bookmanoldstyle-16");
}

WindowManager* WindowManager::instance() {
    static WindowManager* manager = new WindowManager();
    return manager;
}

void WindowManager::resetPointerState() {
    leftPressed = nullptr;
    middlePressed = nullptr;
    rightPressed = nullptr;
    hovered = nullptr;
    capturing = false;
    clickCount = 0;
    lastClickX = -1.0f;
    lastClickY = -1.0f;
    lastClickTime = 0.0f;
}

bool WindowManager::isOverWindow(const float pos[2]) {
    for (Window* window : windows)
        if (window->hitTest(pos))
            return true;
    return false;
}

void WindowManager::update() {
    activateInput();
    if (globalInputDriver)
        globalInputDriver->poll(0);
}

void WindowManager::activateInput() {
    if (!globalInputDriver || globalInputDriver->getBindings() == bindings)
        return;
    savedBindings = globalInputDriver->getBindings();
    globalInputDriver->setBindings(bindings, 0);
    MouseControl::pushMode(MOUSE_MODE_CURSOR);
}

void WindowManager::deactivateInput() {
    if (!globalInputDriver || globalInputDriver->getBindings() != bindings)
        return;
    globalInputDriver->setBindings(savedBindings, 0);
    MouseControl::popMode();
}

void WindowManager::render() {
    if (windows.count == 0)
        return;
    FontManager* fonts = FontManager::instance();
    fonts->flushAll();
    fonts->flushEachDraw = true;
    fonts->color = packColorBytes(0, 0, 0, 255);
    setFlatState(globalGfxDriver, FlatState::RESET | FlatState::NO_LIGHTING);
    for (Window* window : windows)
        window->render();
    fonts->flushEachDraw = false;
}

void WindowManager::removeAllWindows() {
    windows.count = 0;
    resetPointerState();
}

bool WindowManager::isTopWindowModal() {
    return windows.count > 0 && windows.back()->isModal();
}

void WindowManager::escapeHandler(InputEvent* event) {
    WindowManager* manager = instance();
    if (!manager->isTopWindowModal())
        manager->removeAllWindows();
}

// Keys and buttons go to the widgets of the windows, and the kit makes no
// widget: the table's two functions have nothing to route to. The table itself
// is never installed while the stack is empty.
void WindowManager::keyListener(InputEvent* event) {}

void WindowManager::mouseButtonHandler(InputEvent* event) {}

} // namespace VQ
