#include "overlay/WindowManager.h"

#include <cstdint>

#include "core/Config.h"
#include "core/Log.h"
#include "graphics/GfxDriver.h"
#include "overlay/FlatState.h"
#include "overlay/FontManager.h"
#include "shell/ButtonCode.h"
#include "shell/ButtonModifier.h"
#include "shell/InputEvent.h"
#include "shell/InputInterface.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseControl.h"

// GfxDriver.h brings windows.h, whose DOUBLE_CLICK (a console mouse flag, 2)
// would silently stand for the window kit's event of that name (8) below.
#undef DOUBLE_CLICK

namespace VQ {

Font* windowFont = nullptr;
Font* titleFont = nullptr;

namespace {

const u16 KEY_ESCAPE = 1;
const u16 KEY_TAB = 15;
// The code without its modifier bits: every ButtonCode lies below 0x400.
const u16 BUTTON_BITS = 0x3FF;
const u16 SHIFT_BITS = MODIFIER_LSHIFT | MODIFIER_RSHIFT;

void send(Widget* widget, u32 type, const float pos[2], const InputEvent* input) {
    if (!widget)
        return;
    WidgetEvent event;
    event.type = type;
    event.x = pos[0];
    event.y = pos[1];
    event.keyCode = input->code;
    event.character = input->ascii;
    widget->handleEvent(event);
}

Widget* deepestUnder(Widget* widget, const float pos[2]) {
    if (CompoundWidget* compound = dynamic_cast<CompoundWidget*>(widget))
        for (int i = compound->children.count - 1; i >= 0; --i)
            if (compound->children[i]->hitTest(pos))
                return deepestUnder(compound->children[i], pos);
    return widget;
}

bool isWithin(const Widget* widget, const Widget* root) {
    for (const Widget* w = widget; w; w = w->parent)
        if (w == root)
            return true;
    return false;
}

// The log shows addresses in eight digits: their low 32 bits.
unsigned addressBits(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

int indexOf(const Array<Window*>& windows, const Window* window) {
    for (int i = 0; i < windows.count; ++i)
        if (windows[i] == window)
            return i;
    return -1;
}

} // namespace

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
    checkFocusConsistency();
    activateInput();
    if (globalInputDriver) {
        double mouse[3];
        globalInputDriver->getMousePosition(mouse);
        const float pointer[2] = {static_cast<float>(mouse[0]), static_cast<float>(mouse[1])};
        onMouseMove(pointer);
        globalInputDriver->poll(0);
    }
    checkFocusConsistency();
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
    // Drawn last, the focused widget shows over anything that overlaps it.
    if (Widget* focus = windows.back()->getFocus())
        focus->render();
    fonts->flushEachDraw = false;
}

Window* WindowManager::windowUnder(const float pos[2]) {
    if (isTopWindowModal())
        return windows.back()->hitTest(pos) ? windows.back() : nullptr;
    for (int i = windows.count - 1; i >= 0; --i)
        if (windows[i]->hitTest(pos))
            return windows[i];
    return nullptr;
}

Widget* WindowManager::widgetUnder(const float pos[2], Window** window) {
    Window* w = windowUnder(pos);
    if (window)
        *window = w;
    return w ? deepestUnder(w, pos) : nullptr;
}

void WindowManager::onMouseMove(const float pos[2]) {
    Widget* under = widgetUnder(pos, nullptr);
    WidgetEvent event;
    event.x = pos[0];
    event.y = pos[1];
    if (under != hovered) {
        Widget* left = hovered;
        hovered = under;
        if (left) {
            event.type = LEAVE;
            left->handleEvent(event);
        }
        if (under && hovered == under) {
            event.type = ENTER;
            under->handleEvent(event);
        }
    }
    if (capturing) {
        if (captured) {
            event.type = DRAG_MOVE;
            captured->handleEvent(event);
        }
    } else if (hovered) {
        event.type = MOVE;
        hovered->handleEvent(event);
    }
}

void WindowManager::onMouseButton(InputEvent* event) {
    const u16 button = event->code & BUTTON_BITS;
    if (button != MOUSE_BUTTON_LEFT && button != MOUSE_BUTTON_RIGHT && button != MOUSE_BUTTON_MIDDLE &&
        button != MOUSE_WHEEL_UP && button != MOUSE_WHEEL_DOWN)
        return;
    const float pos[2] = {static_cast<float>(event->mouseX), static_cast<float>(event->mouseY)};
    Window* window = nullptr;
    Widget* target = widgetUnder(pos, &window);
    // A widget's handler may take its window off the stack; its widgets then
    // hear nothing more of this event.
    auto stillHere = [&] { return window && indexOf(windows, window) >= 0; };
    const bool wheel = button == MOUSE_WHEEL_UP || button == MOUSE_WHEEL_DOWN;
    if (event->down && !wheel && window && !isTopWindowModal())
        bringToFront(window);
    if (window && !stillHere())
        target = nullptr;
    const u32 type = eventTypeForButton(button, event->down);

    if (button == MOUSE_BUTTON_LEFT) {
        const float now = globalConfig ? globalConfig->time : 0.0f;
        const bool chained = clickCount > 0 && now - lastClickTime < DOUBLE_CLICK_TIME &&
                             pos[0] == lastClickX && pos[1] == lastClickY;
        lastClickTime = now;
        lastClickX = pos[0];
        lastClickY = pos[1];
        if (event->down) {
            clickCount = chained ? clickCount + 1 : 1;
            leftPressed = target;
            if (target) {
                capturing = true;
                captured = target;
                if (Widget* focus = focusableAncestor(target))
                    window->setFocus(focus);
                if (!stillHere())
                    return;
            }
            send(target, type, pos, event);
            return;
        }
        Widget* receiver = capturing ? captured : target;
        const bool click = target && target == leftPressed;
        capturing = false;
        captured = nullptr;
        leftPressed = nullptr;
        clickCount = click && chained ? clickCount + 1 : 0;
        send(receiver, type, pos, event);
        if (click && stillHere())
            send(target, LEFT_CLICK, pos, event);
        // A click that closed its window begins no double click on whatever
        // lies below.
        if (!stillHere())
            clickCount = 0;
        // Press, release, press, release: the second click of the pair.
        if (clickCount == 4) {
            clickCount = 0;
            send(target, VQ::DOUBLE_CLICK, pos, event);
        }
        return;
    }

    if (wheel) {
        send(target, type, pos, event);
        return;
    }
    Widget*& pressed = button == MOUSE_BUTTON_RIGHT ? rightPressed : middlePressed;
    if (event->down) {
        pressed = target;
        send(target, type, pos, event);
        return;
    }
    const bool click = target && target == pressed;
    pressed = nullptr;
    send(target, type, pos, event);
    if (click && stillHere())
        send(target, button == MOUSE_BUTTON_RIGHT ? RIGHT_CLICK : MIDDLE_CLICK, pos, event);
}

void WindowManager::onKey(InputEvent* event) {
    const u16 key = event->code & BUTTON_BITS;
    // Mouse buttons and the wheel reach the listener too; they are the
    // button handler's.
    if (key >= KEY_CODE_COUNT || windows.count == 0)
        return;
    Window* top = windows.back();
    bool used = false;
    if (Widget* focus = top->getFocus()) {
        WidgetEvent keyEvent;
        keyEvent.type = event->down ? KEY_DOWN : KEY_UP;
        keyEvent.x = static_cast<float>(event->mouseX);
        keyEvent.y = static_cast<float>(event->mouseY);
        keyEvent.keyCode = event->code;
        keyEvent.character = event->ascii;
        used = focus->handleEvent(keyEvent);
    }
    if (used || event->down || key != KEY_TAB || indexOf(windows, top) < 0)
        return;
    const u16 modifiers = event->code & ~BUTTON_BITS;
    if (modifiers == 0)
        top->focusNext();
    else if ((modifiers & ~SHIFT_BITS) == 0)
        top->focusPrevious();
}

void WindowManager::bringToFront(Window* window) {
    const int index = indexOf(windows, window);
    if (index < 0) {
        logLine("ERROR: Attempting to bring to front a window that is not here");
        return;
    }
    if (index != windows.count - 1) {
        Window* oldTop = windows.back();
        windows.removeAt(index);
        windows.add(window);
        oldTop->deactivate();
    }
    window->activate();
}

void WindowManager::forgetPointerIn(Window* window) {
    Widget** pointers[] = {&leftPressed, &middlePressed, &rightPressed, &hovered};
    for (Widget** p : pointers)
        if (isWithin(*p, window))
            *p = nullptr;
    if (isWithin(captured, window)) {
        captured = nullptr;
        capturing = false;
    }
}

void WindowManager::removeWindow(Window* window) {
    const int index = indexOf(windows, window);
    if (index < 0) {
        logLine("ERROR: Attempting to remove a window that is not here");
        return;
    }
    const bool wasTop = index == windows.count - 1;
    windows.removeAt(index);
    forgetPointerIn(window);
    window->deactivate();
    WidgetEvent removed;
    removed.type = WINDOW_REMOVED;
    window->handleEvent(removed);
    if (wasTop && windows.count > 0)
        windows.back()->activate();
}

void WindowManager::removeAllWindows() {
    Array<Window*> removed = windows;
    windows.count = 0;
    resetPointerState();
    captured = nullptr;
    for (int i = removed.count - 1; i >= 0; --i) {
        removed[i]->deactivate();
        WidgetEvent event;
        event.type = WINDOW_REMOVED;
        removed[i]->handleEvent(event);
    }
}

void WindowManager::checkFocusConsistency() {
    for (Window* window : windows) {
        if (window->active) {
            if (Widget* other = findOtherFocusedWidget(window, window->focusWidget))
                logLine("Found a widget %08X with name '%s' with hasFocus=true, but focusWidget is %08X",
                        addressBits(other), other->name.c_str(), addressBits(window->focusWidget));
        } else if (Widget* other = findOtherFocusedWidget(window, nullptr)) {
            logLine("Found a widget with name (%s) that wrongly believes it is in focus",
                    other->name.c_str());
        }
    }
}

bool WindowManager::isTopWindowModal() {
    return windows.count > 0 && windows.back()->isModal();
}

void WindowManager::escapeHandler(InputEvent* event) {
    WindowManager* manager = instance();
    if (!manager->isTopWindowModal())
        manager->removeAllWindows();
}

void WindowManager::keyListener(InputEvent* event) {
    instance()->onKey(event);
}

void WindowManager::mouseButtonHandler(InputEvent* event) {
    instance()->onMouseButton(event);
}

} // namespace VQ
