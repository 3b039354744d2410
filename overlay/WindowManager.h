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
    // Gives the input back, only when the manager's own table is installed:
    // the hovered widget hears LEAVE, then the saved table and the mouse mode
    // below the manager's come back.
    void deactivateInput();
    // Draws the windows bottom to top, then the top window's focused widget
    // once more; nothing without a window.
    void render();
    // ENTER and LEAVE when the widget under the pointer changes; DRAG_MOVE to
    // the captured widget while capturing, else MOVE to the hovered one.
    void onMouseMove(const float pos[2]);
    // Presses of the buttons and notches of the wheel bring the window under
    // the pointer to the front (unless the top window is modal); a left press
    // captures the widget under the pointer and gives the focus to its
    // focusable ancestor; the button event goes to the widget under the
    // pointer (a left release while capturing to the captured one); a release
    // over the widget pressed by the same button is a click, and two left
    // clicks at one position, each left event less than DOUBLE_CLICK_TIME
    // after the one before by the events' own time stamps, end with a
    // DOUBLE_CLICK.
    void onMouseButton(InputEvent* event);
    // Keys as KEY_DOWN / KEY_UP to the top window's focused widget; a Tab
    // release that the focused widget left unused (or with no focused widget)
    // moves the top window's focus forward, with a Shift bit backward.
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
    // The input event's time stamp (milliseconds) of the last left event:
    // the clock of the input itself, which runs in the passes the manager
    // takes, when the game's clock does not.
    u32 lastClickTime = 0;
    std::string emptyName;

    // Milliseconds.
    static constexpr u32 DOUBLE_CLICK_TIME = 200;

  private:
    WindowManager();
    ~WindowManager() = default;

    // Where a button event lands: the window under the pointer and its
    // deepest widget there (either null).
    struct PointerTarget {
        Window* window = nullptr;
        Widget* widget = nullptr;
    };

    // One left event of the double-click chain (clickCount: no click, first
    // press, first click, second press); click tells whether a release ended
    // a click. True when the release completes a double click.
    bool stepClickChain(const float pos[2], u32 time, bool down, bool click);
    void onLeftPress(InputEvent* event, const float pos[2], const PointerTarget& at);
    void onLeftRelease(InputEvent* event, const float pos[2], const PointerTarget& at);
    // Whether the window is (still) on the stack: a widget's handler may
    // have taken it off.
    bool isOnStack(const Window* window) const;
    // The window the pointer reaches: the topmost one under it.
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
