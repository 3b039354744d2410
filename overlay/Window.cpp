/*
 * Tracks which widget of a window has the keyboard focus and tells widgets when it changes.
 * focusWidget is the remembered choice, while hasFocus follows the events sent during activation.
 * State is updated before handlers are called, because a handler may call back into the window.
 */
#include "overlay/Window.h"

namespace VQ {

namespace {

void collectFocusRing(Widget* widget, Array<Widget*>& ring) {
    if (widget->canFocus)
        ring.add(widget);
    if (CompoundWidget* compound = dynamic_cast<CompoundWidget*>(widget))
        for (Widget* child : compound->children)
            collectFocusRing(child, ring);
}

// The flag changes before the event goes out, so the handler already sees the new state in
// hasFocus.
void sendFocusEvent(Widget* widget, u32 type) {
    widget->hasFocus = type == FOCUS_GAINED;
    WidgetEvent event;
    event.type = type;
    widget->handleEvent(event);
}

} // namespace

bool Window::isModal() {
    return false;
}

void Window::moveFocus(int step) {
    Array<Widget*> ring;
    collectFocusRing(this, ring);
    const int n = ring.count;
    if (n == 0)
        return;
    int index = -1;
    for (int i = 0; i < n; ++i)
        if (ring[i] == focusWidget)
            index = i;
    int next;
    // The second modulo keeps a backward step in range: with n = 3, index 0 and step -1, -1 % 3 is
    // -1, and (-1 + 3) % 3 gives 2.
    if (index < 0)
        next = step > 0 ? 0 : n - 1;
    else
        next = ((index + step) % n + n) % n;
    setFocus(ring[next]);
}

void Window::focusNext() {
    moveFocus(1);
}

void Window::focusPrevious() {
    moveFocus(-1);
}

void Window::setFocus(Widget* widget) {
    if (widget == focusWidget)
        return;
    Widget* old = focusWidget;
    focusWidget = widget;
    if (!active)
        return;
    if (old)
        sendFocusEvent(old, FOCUS_LOST);
    // The old widget's handler may have moved the focus on already.
    if (widget && focusWidget == widget)
        sendFocusEvent(widget, FOCUS_GAINED);
}

Widget* Window::getFocus() {
    return focusWidget;
}

void Window::activate() {
    if (active)
        return;
    active = true;
    WidgetEvent event;
    event.type = WINDOW_ACTIVATED;
    handleEvent(event);
    // The activation handler may have deactivated the window again, in which case no widget may be
    // given the focus.
    if (!active)
        return;
    if (focusWidget)
        sendFocusEvent(focusWidget, FOCUS_GAINED);
    else
        moveFocus(1);
}

void Window::deactivate() {
    if (!active)
        return;
    active = false;
    WidgetEvent event;
    event.type = WINDOW_DEACTIVATED;
    handleEvent(event);
    if (focusWidget)
        sendFocusEvent(focusWidget, FOCUS_LOST);
}

} // namespace VQ
