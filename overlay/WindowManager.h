// The window stack of the small widget kit drawn over the game. Windows take
// the keyboard and mouse through a binding table of their own while the
// pointer is over one of them. Nothing in the program adds a window, so the
// stack stays empty: the main loop asks it every pass and it never takes the
// input, the frame or the game's bindings.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"

class Font;
class KeyBindingTable;
struct InputEvent;

namespace VQ {

// The kit's widget classes; no widget is ever made.
class Widget;
class CompoundWidget;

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

struct WidgetEvent {
    u32 type;
    u32 param;
    float x, y;
    u16 keyCode;
    char character;
};

// The widget event of a mouse button press or release (241 left, 242 right,
// 243 middle); 245 is the wheel up, any other code the wheel down.
u32 eventTypeForButton(u16 code, bool down);

// A top-level window as the stack sees it.
class Window {
  public:
    virtual ~Window();
    // Whether the point (back-buffer pixels) lies on the window.
    virtual bool hitTest(const float pos[2]) = 0;
    virtual void render() = 0;
    // A modal top window keeps Escape from closing the stack.
    virtual bool isModal();
};

class WindowManager {
  public:
    // Made on the first call (the main loop's first running pass), which
    // loads the kit's two fonts; never destroyed.
    static WindowManager* instance();

    // Forgets pressed, hovered and click state; the captured widget stays.
    void resetPointerState();
    bool isOverWindow(const float pos[2]);
    // Takes the input while the pointer is over a window: installs the
    // manager's table and polls the input driver once.
    void update();
    // Installs the manager's own table (saving the installed one) and pushes
    // the cursor mode, unless its table is already installed.
    void activateInput();
    // Gives the input back: only when the manager's own table is installed.
    void deactivateInput();
    // Draws the windows bottom to top; nothing without a window.
    void render();
    // Windows are not owned: they are only taken off the stack.
    void removeAllWindows();
    bool isTopWindowModal();

    // The functions of the manager's binding table.
    static void escapeHandler(InputEvent* event);
    static void keyListener(InputEvent* event);
    static void mouseButtonHandler(InputEvent* event);

    // Front: the bottom window; back: the top one. Not owned.
    Array<Window*> windows;
    KeyBindingTable* savedBindings = nullptr;
    KeyBindingTable* bindings = nullptr;
    Widget* leftPressed = nullptr;
    Widget* middlePressed = nullptr;
    Widget* rightPressed = nullptr;
    Widget* hovered = nullptr;
    Widget* captured = nullptr;
    bool capturing = false;
    int clickCount = 0;
    float lastClickX = -1.0f;
    float lastClickY = -1.0f;
    float lastClickTime = 0.0f;
    std::string emptyName;

  private:
    WindowManager();
    ~WindowManager() = default;
};

// The kit's fonts, loaded by the manager's construction (null when a font
// failed).
extern Font* windowFont;
extern Font* titleFont;

} // namespace VQ
