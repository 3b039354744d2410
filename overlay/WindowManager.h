// The window stack of the small widget kit drawn over the game. Windows take
// the keyboard and mouse through a binding table of their own while the
// pointer is over one of them (or one of their widgets is being dragged): the
// manager routes the pointer to the widget under it, clicks and double clicks
// to the widget pressed, keys to the top window's focused widget, and Tab
// through the top window's focus ring. Nothing in the program adds a window,
// so the stack stays empty: the main loop asks it every pass and it never
// takes the input, the frame or the game's bindings.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Types.h"
#include "overlay/Window.h"

class Font;
class KeyBindingTable;
struct InputEvent;

namespace VQ {

// The widget event of a mouse button press or release (241 left, 242 right,
// 243 middle); 245 is the wheel up, any other code the wheel down.
u32 eventTypeForButton(u16 code, bool down);

class WindowManager {
  public:
    // Made on the first call (the main loop's first running pass), which
    // loads the kit's two fonts; never destroyed.
    static WindowManager* instance();

    // Forgets pressed, hovered and click state; the captured widget stays.
    void resetPointerState();
    bool isOverWindow(const float pos[2]);
    // Takes the input while the pointer is over a window: checks the focus,
    // installs the manager's table, routes the pointer at the input driver's
    // position, polls the input driver once, checks the focus again.
    void update();
    // Installs the manager's own table (saving the installed one) and pushes
    // the cursor mode, unless its table is already installed.
    void activateInput();
    // Gives the input back: only when the manager's own table is installed.
    void deactivateInput();
    // Draws the windows bottom to top, then the top window's focused widget
    // once more; nothing without a window.
    void render();
    // ENTER and LEAVE when the widget under the pointer changes; DRAG_MOVE to
    // the captured widget while capturing, else MOVE to the hovered one.
    void onMouseMove(const float pos[2]);
    // Presses bring the window under the pointer to the front (unless the top
    // window is modal); a left press captures the widget under the pointer
    // and gives the focus to its focusable ancestor; the button event goes to
    // the widget under the pointer (a left release while capturing to the
    // captured one); a release over the widget pressed by the same button is
    // a click, and two left clicks at one position, each left event less than
    // DOUBLE_CLICK_TIME after the one before, end with a DOUBLE_CLICK.
    void onMouseButton(InputEvent* event);
    // Keys as KEY_DOWN / KEY_UP to the top window's focused widget; a Tab
    // release that no focused widget used moves the top window's focus
    // forward, with a Shift bit backward.
    void onKey(InputEvent* event);
    // Makes the window the top one: the old top is deactivated, the window
    // activated.
    void bringToFront(Window* window);
    // Windows are not owned: they are only taken off the stack, deactivated
    // and told WINDOW_REMOVED; the pointer forgets their widgets and the new
    // top window is activated.
    void removeWindow(Window* window);
    void removeAllWindows();
    bool isTopWindowModal();
    // Logs each window whose widget believes it holds the focus wrongly: a
    // widget other than an active window's focusWidget, or any widget of an
    // inactive window.
    void checkFocusConsistency();

    // The functions of the manager's binding table: Escape closes the stack
    // unless the top window is modal; the listener and the button handler
    // hand the event to onKey and onMouseButton of the instance.
    static void escapeHandler(InputEvent* event);
    static void keyListener(InputEvent* event);
    static void mouseButtonHandler(InputEvent* event);

    // Front: the bottom window; back: the top one. Not owned. A window is put
    // on top by adding it here, deactivating the old top and activating it.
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

    // Seconds by Config::time.
    static constexpr float DOUBLE_CLICK_TIME = 0.2f;

  private:
    WindowManager();
    ~WindowManager() = default;

    // The window the pointer reaches: the topmost one under it, or, with a
    // modal top window, that window only.
    Window* windowUnder(const float pos[2]);
    // The deepest widget of that window under the pointer; null when none.
    Widget* widgetUnder(const float pos[2], Window** window);
    // Drops every pointer into the window's tree.
    void forgetPointerIn(Window* window);
};

// The kit's fonts, loaded by the manager's construction (null when a font
// failed).
extern Font* windowFont;
extern Font* titleFont;

} // namespace VQ
