// The widgets of the window kit: rectangles in back-buffer pixels that hear
// the window manager's events and may take the keyboard focus. A compound
// widget holds others, and a window (Window.h) is the compound widget at the
// root of a tree. The kit makes no concrete widget of its own: users derive
// from these.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"

namespace VQ {

// One bit per event; WidgetEvent::type carries one.
enum WidgetEventType : u32 {
    LEFT_DOWN = 1,
    LEFT_UP = 2,
    LEFT_CLICK = 4,
    DOUBLE_CLICK = 8,
    RIGHT_DOWN = 16,
    RIGHT_UP = 32,
    MIDDLE_CLICK = 64,
    MIDDLE_DOWN = 128,
    MIDDLE_UP = 256,
    RIGHT_CLICK = 512,
    WHEEL_UP = 1024,
    WHEEL_DOWN = 2048,
    ENTER = 0x1000,
    LEAVE = 0x2000,
    MOVE = 0x4000,
    DRAG_MOVE = 0x8000,
    FOCUS_GAINED = 0x10000,
    FOCUS_LOST = 0x20000,
    KEY_DOWN = 0x40000,
    KEY_UP = 0x80000,
    WINDOW_ACTIVATED = 1u << 21,
    WINDOW_DEACTIVATED = 1u << 22,
    WINDOW_REMOVED = 1u << 23
};

// x and y are back-buffer pixels (the pointer at the event; 0 for focus and
// window events); keyCode and character are the input event's combined code
// and translated character for key and button events. param is 0 in every
// event the manager makes.
struct WidgetEvent {
    u32 type = 0;
    u32 param = 0;
    float x = 0.0f, y = 0.0f;
    u16 keyCode = 0;
    char character = 0;
};

class CompoundWidget;

class Widget {
  public:
    virtual ~Widget();
    // Whether the widget used the event: a key release the focused widget
    // leaves unused may still move the focus (Tab).
    virtual bool handleEvent(const WidgetEvent& event);
    // Whether the point lies on the widget: its rectangle, right and bottom
    // edges excluded.
    virtual bool hitTest(const float pos[2]);
    virtual void render();

    std::string name;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    CompoundWidget* parent = nullptr;
    // Whether the widget can hold the keyboard focus (Tab and clicks give it).
    bool canFocus = false;
    // Set while the widget holds the focus of an active window; the window
    // sets and clears it with the focus events.
    bool hasFocus = false;
};

class CompoundWidget : public Widget {
  public:
    // Children are not owned. A later child lies on top of earlier ones.
    void add(Widget* child);
    // Draws the children in order.
    void render() override;

    Array<Widget*> children;
};

// The first widget of root's tree (root first, then depth first in child
// order) that believes it holds the focus and is not `focused`; null if none.
Widget* findOtherFocusedWidget(Widget* root, Widget* focused);
// The widget itself, or its nearest ancestor, that can take the focus; null
// when none can.
Widget* focusableAncestor(Widget* widget);

} // namespace VQ
