// A top-level window of the kit: the root of a widget tree, with a focus ring
// over the widgets of the tree that can take the focus. Only an active window
// (the top of the window manager's stack) lets a widget hold the focus; an
// inactive one remembers which widget gets it back on activation.
#pragma once

#include "overlay/Widget.h"

namespace VQ {

class Window : public CompoundWidget {
  public:
    // A modal top window keeps the windows below it from the front, and
    // Escape from closing the stack.
    virtual bool isModal();

    // Moves the focus cyclically through the ring (the focusable widgets of
    // the tree, root first, then depth first in child order) by step places.
    // With no widget focused, +1 gives the first of the ring and -1 the last.
    void moveFocus(int step);
    void focusNext();
    void focusPrevious();
    // FOCUS_LOST to the old widget and FOCUS_GAINED to the new one, each
    // with its hasFocus flag, when the window is active; an inactive window
    // only remembers the widget. Null clears the focus.
    void setFocus(Widget* widget);
    Widget* getFocus();
    // WINDOW_ACTIVATED, then the focus to the remembered widget or else the
    // first of the ring. Nothing when already active.
    void activate();
    // WINDOW_DEACTIVATED, then FOCUS_LOST to the focused widget, which stays
    // remembered. Nothing when not active.
    void deactivate();

    Widget* focusWidget = nullptr;
    bool active = false;
};

} // namespace VQ
