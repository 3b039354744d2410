/*
 * Routes mouse and keyboard input to a stack of windows whose last entry is the top one. Each
 * update installs the manager's key bindings, reports the pointer's movement and polls the input
 * driver; the static handlers pass bound input on to the single instance. Mouse events go to the
 * deepest widget under the pointer, or to the one that captured a left press, and keys go to the
 * top window's focused widget. Handlers may remove windows in the middle of an event, so the code
 * updates its own records before sending and checks the stack again afterwards.
 */
#include "overlay/WindowManager.h"

#include <dinput.h>

#include <cstdint>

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

// dinput.h and GfxDriver.h bring windows.h, whose DOUBLE_CLICK (a console
// mouse flag, 2) would silently stand for the window kit's event of that
// name (8) below.
#undef DOUBLE_CLICK

namespace VQ {

// Both stay null until the manager's constructor fills them, which happens on the first call of
// instance().
Font* windowFont = nullptr;
Font* titleFont = nullptr;

namespace {

// The steps of a double click, as clickCount counts them: press, release,
// press, release, each left event in time and in place after the one before.
enum ClickStep { NO_CLICK = 0, FIRST_PRESS = 1, FIRST_CLICK = 2, SECOND_PRESS = 3, SECOND_CLICK = 4 };

// The ButtonCode of a combined code.
u16 buttonOf(u16 code) {
    return static_cast<u16>(code & ~MODIFIER_ALL);
}

bool isManagedButton(u16 button) {
    return button == MOUSE_BUTTON_LEFT || button == MOUSE_BUTTON_RIGHT || button == MOUSE_BUTTON_MIDDLE ||
           button == MOUSE_WHEEL_UP || button == MOUSE_WHEEL_DOWN;
}

// A null widget drops the event, so callers can pass whatever lies under the pointer without
// testing it.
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

// Goes through the children from last to first because later ones lie on top, and follows the
// first hit downwards. A child that sticks out of its parent is not found there, since the parent
// has to be hit first.
Widget* deepestUnder(Widget* widget, const float pos[2]) {
    if (CompoundWidget* compound = dynamic_cast<CompoundWidget*>(widget))
        for (int i = compound->children.count - 1; i >= 0; --i)
            if (compound->children[i]->hitTest(pos))
                return deepestUnder(compound->children[i], pos);
    return widget;
}

// Climbs the parent links from the widget, so a root counts as within itself and a null widget is
// within nothing.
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

// Expects a code without modifier bits. The wheel has a single event per direction, so down makes
// no difference to it, and a code not listed counts as wheel down.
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

// Fills the manager's own binding table without installing it; activateInput does that. The static
// handlers call instance(), so they must not run before this constructor has finished.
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
    bindings->bind(DIK_ESCAPE, escapeHandler);
    bindings->translateAscii = true;
    bindings->keyRepeat = true;
    resetPointerState();
    windowFont = *FontManager::instance()->getFontHandle("arial-11");
    titleFont = *FontManager::instance()->getFontHandle("bookmanoldstyle-16");
}

// Made on the first call and kept for the life of the program.
WindowManager* WindowManager::instance() {
    static WindowManager* manager = new WindowManager();
    return manager;
}

// A clickCount of NO_CLICK is what breaks the click chain; the position and time are then ignored
// until the next left event overwrites them.
void WindowManager::resetPointerState() {
    leftPressed = nullptr;
    middlePressed = nullptr;
    rightPressed = nullptr;
    hovered = nullptr;
    capturing = false;
    clickCount = 0;
    lastClickX = -1.0f;
    lastClickY = -1.0f;
    lastClickTime = 0;
}

bool WindowManager::isOverWindow(const float pos[2]) {
    for (Window* window : windows)
        if (window->hitTest(pos))
            return true;
    return false;
}

// The bindings are installed before the poll so that its input finds the manager's handlers. The
// consistency check runs on both sides: the first reports focus errors made since the last pass,
// the second those made by handlers during this one.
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
    // update calls this on every pass. Without the second test a repeated call would save the
    // manager's own table as the one to restore, and would push the mouse mode again with no
    // matching pop.
    if (!globalInputDriver || globalInputDriver->getBindings() == bindings)
        return;
    savedBindings = globalInputDriver->getBindings();
    globalInputDriver->setBindings(bindings, 0);
    MouseControl::pushMode(MOUSE_MODE_CURSOR);
}

void WindowManager::deactivateInput() {
    if (!globalInputDriver || globalInputDriver->getBindings() != bindings)
        return;
    // The pointer has left every window: no pass of the manager follows to
    // tell the widget under it last, so it hears now that the pointer went.
    if (Widget* left = hovered) {
        // Cleared before the event is sent, so the manager no longer holds the widget whatever its
        // handler does.
        hovered = nullptr;
        double mouse[3];
        globalInputDriver->getMousePosition(mouse);
        WidgetEvent event;
        event.type = LEAVE;
        event.x = static_cast<float>(mouse[0]);
        event.y = static_cast<float>(mouse[1]);
        left->handleEvent(event);
    }
    globalInputDriver->setBindings(savedBindings, 0);
    MouseControl::popMode();
}

void WindowManager::render() {
    if (windows.count == 0)
        return;
    FontManager* fonts = FontManager::instance();
    fonts->flushAll();
    // Set just for the windows' own drawing and cleared again at the end; the early return above
    // comes before the change, so an empty stack leaves the flag alone.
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
    for (int i = windows.count - 1; i >= 0; --i)
        if (windows[i]->hitTest(pos))
            return windows[i];
    return nullptr;
}

// The result is the window itself when no child is hit. The window pointer is optional and is set
// to null when the point is over no window.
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
        // Recorded before the handlers run. If the LEAVE handler removes the window under the
        // pointer, forgetPointerIn clears hovered, and the test below then holds back ENTER from a
        // widget that is gone.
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
    // During a left drag the captured widget gets DRAG_MOVE wherever the pointer is, and nobody
    // gets MOVE. ENTER and LEAVE above still follow the real position.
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

// Advances the chain by one left event and returns true when that event completes a double click.
// The time limit applies to each gap between neighbouring events, not to the whole sequence, and
// the pointer must not move by even a pixel.
bool WindowManager::stepClickChain(const float pos[2], u32 time, bool down, bool click) {
    // Unsigned, so the millisecond clock wrapping between two events still
    // gives their true distance.
    const bool inStep = clickCount != NO_CLICK && time - lastClickTime < DOUBLE_CLICK_TIME &&
                        pos[0] == lastClickX && pos[1] == lastClickY;
    lastClickTime = time;
    lastClickX = pos[0];
    lastClickY = pos[1];
    ClickStep next = NO_CLICK;
    // Four events in step take clickCount through 1, 2 and 3, and the last returns true. A press
    // that is late or has moved starts over as FIRST_PRESS, while a release that does not fit
    // drops the chain to NO_CLICK.
    if (down)
        next = inStep && clickCount == FIRST_CLICK ? SECOND_PRESS : FIRST_PRESS;
    else if (click && inStep && clickCount == FIRST_PRESS)
        next = FIRST_CLICK;
    else if (click && inStep && clickCount == SECOND_PRESS)
        next = SECOND_CLICK;
    // A double click ends the chain: the next press begins another.
    clickCount = next == SECOND_CLICK ? NO_CLICK : next;
    return next == SECOND_CLICK;
}

void WindowManager::onMouseButton(InputEvent* event) {
    const u16 button = buttonOf(event->code);
    if (!isManagedButton(button))
        return;
    const float pos[2] = {static_cast<float>(event->mouseX), static_cast<float>(event->mouseY)};
    PointerTarget at;
    at.widget = widgetUnder(pos, &at.window);
    // The wheel's notch is a press like a button's.
    if (event->down && at.window && !isTopWindowModal()) {
        // Raising the window runs activation and focus handlers, which may take it off the stack.
        // The widget found earlier is then dropped, and the rest of the method sends it nothing.
        bringToFront(at.window);
        if (!isOnStack(at.window))
            at.widget = nullptr;
    }
    if (button == MOUSE_BUTTON_LEFT) {
        if (event->down)
            onLeftPress(event, pos, at);
        else
            onLeftRelease(event, pos, at);
        return;
    }
    const u32 type = eventTypeForButton(button, event->down);
    if (button == MOUSE_WHEEL_UP || button == MOUSE_WHEEL_DOWN) {
        send(at.widget, type, pos, event);
        return;
    }
    // A reference, so that the right and middle buttons share the code below while each keeps its
    // own record of the pressed widget.
    Widget*& pressed = button == MOUSE_BUTTON_RIGHT ? rightPressed : middlePressed;
    if (event->down) {
        pressed = at.widget;
        send(at.widget, type, pos, event);
        return;
    }
    // Decided before the record is cleared. Pressing on one widget and releasing on another gives
    // the second its button-up event but no click.
    const bool click = at.widget && at.widget == pressed;
    pressed = nullptr;
    send(at.widget, type, pos, event);
    if (click && isOnStack(at.window))
        send(at.widget, button == MOUSE_BUTTON_RIGHT ? RIGHT_CLICK : MIDDLE_CLICK, pos, event);
}

void WindowManager::onLeftPress(InputEvent* event, const float pos[2], const PointerTarget& at) {
    stepClickChain(pos, event->timeStamp, true, false);
    leftPressed = at.widget;
    if (at.widget) {
        // The capture is recorded before the focus moves. If a focus handler removes the window,
        // forgetPointerIn can then clear these fields; set afterwards, they would keep pointing
        // into the removed window.
        capturing = true;
        captured = at.widget;
        if (Widget* focus = focusableAncestor(at.widget))
            at.window->setFocus(focus);
        // A focus handler may take its window off the stack; its widgets then
        // hear nothing more of this press.
        if (!isOnStack(at.window))
            return;
    }
    send(at.widget, LEFT_DOWN, pos, event);
}

void WindowManager::onLeftRelease(InputEvent* event, const float pos[2], const PointerTarget& at) {
    // The release goes to the widget that took the press, even if the pointer has left it, whereas
    // a click also needs the pointer to be back on that widget. Both are worked out before the
    // press state is cleared, and that is cleared before handlers run.
    Widget* receiver = capturing ? captured : at.widget;
    const bool click = at.widget && at.widget == leftPressed;
    bool doubleClick = stepClickChain(pos, event->timeStamp, false, click);
    capturing = false;
    captured = nullptr;
    leftPressed = nullptr;
    send(receiver, LEFT_UP, pos, event);
    if (click && isOnStack(at.window))
        send(at.widget, LEFT_CLICK, pos, event);
    // A click that closed its window begins no double click on whatever
    // lies below, nor ends one.
    if (!isOnStack(at.window)) {
        clickCount = NO_CLICK;
        doubleClick = false;
    }
    // The second click of a pair is thus reported three times in order: LEFT_UP, LEFT_CLICK, then
    // the double click.
    if (doubleClick)
        send(at.widget, VQ::DOUBLE_CLICK, pos, event);
}

// Offers a key to the focused widget of the top window, then treats an unused Tab release as a
// focus move. Windows lower in the stack hear no keys.
void WindowManager::onKey(InputEvent* event) {
    const u16 key = buttonOf(event->code);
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
    // An active window with a focus ring always has a focused widget, so Tab
    // moves the focus unless that widget keeps Tab for itself.
    if (used || event->down || key != DIK_TAB || !isOnStack(top))
        return;
    const u16 modifiers = static_cast<u16>(event->code & MODIFIER_ALL);
    // Tab alone goes forward and Tab with either or both Shift keys goes back. With Ctrl or Alt
    // held a bit survives the mask, so the focus stays where it is.
    if (modifiers == 0)
        top->focusNext();
    else if ((modifiers & ~(MODIFIER_LSHIFT | MODIFIER_RSHIFT)) == 0)
        top->focusPrevious();
}

void WindowManager::bringToFront(Window* window) {
    const int index = indexOf(windows, window);
    if (index < 0) {
        logLine("ERROR: Attempting to bring to front a window that is not here");
        return;
    }
    // The stack is reordered before the handlers run, so they already see the new top. The old top
    // is deactivated before the new one is activated, which keeps two windows from holding the
    // focus together.
    if (index != windows.count - 1) {
        Window* oldTop = windows.back();
        windows.removeAt(index);
        windows.add(window);
        oldTop->deactivate();
    }
    window->activate();
}

// Compares addresses without reading the window, so it can be asked about a window that a handler
// has just removed. Null gives false.
bool WindowManager::isOnStack(const Window* window) const {
    return window && indexOf(windows, window) >= 0;
}

// Drops each pointer record that leads into the window's tree, so later mouse events are not sent
// there. It reads parent links, so the recorded widgets must still exist when it is called.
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
    // Off the stack and forgotten first, so that handlers called from here on find isOnStack false
    // and no pointer record leads back to the window.
    windows.removeAt(index);
    forgetPointerIn(window);
    window->deactivate();
    WidgetEvent removed;
    removed.type = WINDOW_REMOVED;
    // The last use of the window in this method; what follows depends on wasTop, worked out
    // earlier, and on the remaining stack.
    window->handleEvent(removed);
    // Removing a lower window leaves the top one as it was, so no activation is needed then.
    if (wasTop && windows.count > 0)
        windows.back()->activate();
}

void WindowManager::removeAllWindows() {
    Array<Window*> removed = windows;
    // Emptied before any handler runs, so the windows below are not activated in turn while the
    // ones above them go, as repeated calls of removeWindow would do. The loop then tells them
    // from the top down.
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

// Logs mismatches and corrects nothing. In an active window the remembered focus widget is allowed
// its flag; in an inactive one null is passed, so a flag set on any widget is reported. At most
// one widget per window is named in each pass.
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

// An empty stack counts as not modal.
bool WindowManager::isTopWindowModal() {
    return windows.count > 0 && windows.back()->isModal();
}

// Closes the whole stack at once, not just the top window, unless the top one is modal.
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
