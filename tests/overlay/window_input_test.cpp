// The window manager with windows on its stack: the pointer, the buttons and
// the keys reach it through its own binding table installed in an input
// driver, as they would in a pass the manager takes, and are routed to the
// widgets of the windows; focus moves along each window's ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"
// Brings windows.h; the window kit's event of this name, not the console
// mouse flag, is meant below.
#undef DOUBLE_CLICK

#include "overlay/FontManager.h"
#include "overlay/WindowManager.h"
#include "program/RunEngine.h"
#include "shell/ButtonModifier.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseControl.h"

namespace {

using Journal = std::vector<std::string>;

std::string eventName(u32 type) {
    static const char* const names[] = {
        "LEFT_DOWN",    "LEFT_UP",     "LEFT_CLICK", "DOUBLE_CLICK", "RIGHT_DOWN",   "RIGHT_UP",
        "MIDDLE_CLICK", "MIDDLE_DOWN", "MIDDLE_UP",  "RIGHT_CLICK",  "WHEEL_UP",     "WHEEL_DOWN",
        "ENTER",        "LEAVE",       "MOVE",       "DRAG_MOVE",    "FOCUS_GAINED", "FOCUS_LOST",
        "KEY_DOWN",     "KEY_UP",      "?",          "ACTIVATED",    "DEACTIVATED",  "REMOVED"};
    for (int bit = 0; bit < 24; ++bit)
        if (type == (1u << bit))
            return names[bit];
    return "?";
}

// Writes "name EVENT" for every event; KEY_* carry their code, button events
// their position.
template <typename Base> class Probe : public Base {
  public:
    Probe(const char* n, Journal* j, float x, float y, float w, float h, bool focusable = false)
        : journal(j) {
        this->name = n;
        this->x = x;
        this->y = y;
        this->width = w;
        this->height = h;
        this->canFocus = focusable;
    }
    bool handleEvent(const VQ::WidgetEvent& e) override {
        std::string line = this->name + " " + eventName(e.type);
        if (e.type == VQ::KEY_DOWN || e.type == VQ::KEY_UP)
            line += " " + std::to_string(e.keyCode);
        journal->push_back(line);
        if (onEvent)
            onEvent(e);
        return (e.type == VQ::KEY_DOWN || e.type == VQ::KEY_UP) && (e.keyCode & 0x3FF) == usesKey;
    }
    void render() override {
        journal->push_back(this->name + " drawn");
        Base::render();
    }
    Journal* journal;
    u16 usesKey = 0xFFFF; // a key the widget keeps for itself
    std::function<void(const VQ::WidgetEvent&)> onEvent;
};
using Widget = Probe<VQ::Widget>;
using Group = Probe<VQ::CompoundWidget>;

class Win : public Probe<VQ::Window> {
  public:
    using Probe::Probe;
    bool isModal() override { return modal; }
    bool modal = false;
};

// Every test starts with an empty stack, no pointer state and the manager's
// table installed in a device-less driver; whatever the singleton held from
// an earlier test in this process is put back.
class WindowInput : public overlaytest::OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        globalInputDriver = &input;
        MouseControl::modeStack.count = 0;
        startMouseModes(false);
        wm = VQ::WindowManager::instance();
        clean();
        wm->activateInput();
        ASSERT_EQ(input.getBindings(), wm->bindings);
        logStart = logLines().size();
    }
    void TearDown() override {
        clean();
        globalInputDriver = nullptr;
        OverlayTest::TearDown();
    }
    void clean() {
        wm->windows.count = 0;
        wm->resetPointerState();
        wm->captured = nullptr;
        wm->savedBindings = nullptr;
    }

    // Puts the windows on the stack, bottom to top, as a user of the kit
    // would: each new top window is activated and the one below deactivated.
    void stack(std::initializer_list<Win*> windows) {
        for (Win* w : windows) {
            if (wm->windows.count > 0)
                wm->windows.back()->deactivate();
            wm->windows.add(w);
        }
        wm->windows.back()->activate();
    }
    void pointAt(double x, double y) {
        const double p[3] = {x, y, 0};
        input.setMousePosition(p);
    }
    void button(u16 code, bool down) { input.dispatchButton(0, code, down, ++stamp, false); }
    // A button event stamped at the given millisecond.
    void buttonAt(u16 code, bool down, u32 ms) {
        stamp = ms;
        input.dispatchButton(0, code, down, ms, false);
    }
    void click(u16 code = MOUSE_BUTTON_LEFT) {
        button(code, true);
        button(code, false);
    }
    void tab() {
        button(15, true);
        button(15, false);
    }
    std::vector<std::string> newLogLines() {
        std::vector<std::string> all = logLines();
        return std::vector<std::string>(all.begin() + static_cast<long>(logStart), all.end());
    }
    Journal take() {
        Journal j;
        j.swap(journal);
        return j;
    }

    overlaytest::StillInputDriver input;
    VQ::WindowManager* wm = nullptr;
    Journal journal;
    size_t logStart = 0;
    u32 stamp = 0;
};

std::string focusOf(VQ::Window& w) {
    return w.getFocus() ? w.getFocus()->name : "none";
}

TEST_F(WindowInput, TabAndShiftTabWalkTheRingAcrossNestedWidgetsSkippingUnfocusableOnes) {
    // Ring: a, b, d (c, e and the groups cannot take the focus).
    Win w("w", &journal, 0, 0, 300, 300);
    Widget a("a", &journal, 0, 0, 10, 10, true);
    Group g("g", &journal, 0, 20, 100, 100);
    Widget b("b", &journal, 0, 20, 10, 10, true), c("c", &journal, 0, 40, 10, 10);
    Group h("h", &journal, 0, 60, 50, 50);
    Widget d("d", &journal, 0, 60, 10, 10, true), e("e", &journal, 0, 200, 10, 10);
    w.add(&a);
    w.add(&g);
    g.add(&b);
    g.add(&c);
    g.add(&h);
    h.add(&d);
    w.add(&e);
    stack({&w});
    EXPECT_EQ(take(), (Journal{"w ACTIVATED", "a FOCUS_GAINED"}))
        << "activation focuses the first of the ring";
    EXPECT_TRUE(a.hasFocus);

    tab();
    EXPECT_EQ(take(), (Journal{"a KEY_DOWN 15", "a KEY_UP 15", "a FOCUS_LOST", "b FOCUS_GAINED"}))
        << "the press goes to the focused widget, the release moves the focus";
    EXPECT_FALSE(a.hasFocus);
    EXPECT_TRUE(b.hasFocus);
    std::vector<std::string> forward;
    for (int i = 0; i < 3; ++i) {
        tab();
        forward.push_back(focusOf(w));
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"d", "a", "b"})) << "cyclic";

    // Shift + Tab, with either shift key, walks backward.
    std::vector<std::string> backward;
    for (u16 shift : {42, 54, 42, 54}) {
        button(shift, true);
        tab();
        button(shift, false);
        backward.push_back(focusOf(w));
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"a", "d", "b", "a"}));
    take();
    button(42, true);
    tab();
    EXPECT_EQ(take(), (Journal{"a KEY_DOWN 42", "a KEY_DOWN 4111", "a KEY_UP 4111", "a FOCUS_LOST",
                               "d FOCUS_GAINED"}))
        << "the focused widget hears the key with its shift bit";
    button(42, false);

    // Ctrl + Tab and a Tab press alone move nothing.
    button(29, true);
    tab();
    button(29, false);
    button(15, true);
    EXPECT_EQ(focusOf(w), "d");
    button(15, false);
    EXPECT_EQ(focusOf(w), "a");

    // A widget that keeps Tab for itself keeps the focus.
    a.usesKey = 15;
    tab();
    EXPECT_EQ(focusOf(w), "a");

    // With no focused widget Tab gives the first of the ring, Shift + Tab the
    // last.
    w.setFocus(nullptr);
    EXPECT_FALSE(a.hasFocus);
    tab();
    EXPECT_EQ(focusOf(w), "a");
    w.setFocus(nullptr);
    button(54, true);
    tab();
    button(54, false);
    EXPECT_EQ(focusOf(w), "d");
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(WindowInput, KeysGoToTheTopWindowsFocusedWidgetOnly) {
    Win low("low", &journal, 0, 0, 100, 100), top("top", &journal, 0, 0, 100, 100);
    Widget l("l", &journal, 0, 0, 10, 10, true), t("t", &journal, 0, 0, 10, 10, true);
    low.add(&l);
    top.add(&t);
    stack({&low});
    stack({&top});
    take();
    button(30, true);
    button(30, false);
    EXPECT_EQ(take(), (Journal{"t KEY_DOWN 30", "t KEY_UP 30"}));
    EXPECT_FALSE(l.hasFocus) << "the window below was deactivated";
    EXPECT_EQ(focusOf(low), "l") << "and remembers its widget";

    // The focused widget is drawn once more over everything.
    wm->render();
    EXPECT_EQ(take(), (Journal{"low drawn", "l drawn", "top drawn", "t drawn", "t drawn"}));
}

TEST_F(WindowInput, ClicksReachTheWidgetUnderThePointerAndBringItsWindowToTheFront) {
    // Two windows that overlap on x 50..100; `top` is on top.
    Win bottom("bottom", &journal, 0, 0, 100, 100), top("top", &journal, 50, 0, 100, 100);
    Group panel("panel", &journal, 0, 0, 40, 40, true);
    Widget label("label", &journal, 0, 0, 20, 20), field("field", &journal, 0, 50, 20, 20, true);
    Widget button1("button1", &journal, 60, 0, 20, 20, true),
        button2("button2", &journal, 110, 0, 20, 20, true);
    bottom.add(&panel);
    panel.add(&label);
    bottom.add(&field);
    top.add(&button1);
    top.add(&button2);
    bottom.setFocus(&panel);
    EXPECT_FALSE(panel.hasFocus) << "an inactive window only remembers the widget";
    stack({&bottom, &top});
    take();
    ASSERT_EQ(focusOf(bottom), "panel");

    // A left click on the label below: the window comes up, the focus goes to
    // the label's focusable group, the label hears the button.
    pointAt(5, 5);
    click();
    EXPECT_EQ(wm->windows.back(), &bottom);
    EXPECT_EQ(take(),
              (Journal{"top DEACTIVATED", "button1 FOCUS_LOST", "bottom ACTIVATED", "panel FOCUS_GAINED",
                       "label LEFT_DOWN", "label LEFT_UP", "label LEFT_CLICK"}));
    // The field takes the focus from the panel; the overlap is now bottom's.
    pointAt(5, 55);
    click();
    EXPECT_EQ(take(), (Journal{"panel FOCUS_LOST", "field FOCUS_GAINED", "field LEFT_DOWN", "field LEFT_UP",
                               "field LEFT_CLICK"}));
    pointAt(70, 5);
    click();
    EXPECT_EQ(take(), (Journal{"bottom LEFT_DOWN", "bottom LEFT_UP", "bottom LEFT_CLICK"}))
        << "a window's own area takes the click; nothing in it can take the focus";
    EXPECT_EQ(focusOf(bottom), "field");

    // Right and middle buttons bring the window up without moving its focus.
    pointAt(115, 5);
    click(MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(wm->windows.back(), &top);
    EXPECT_EQ(take(),
              (Journal{"bottom DEACTIVATED", "field FOCUS_LOST", "top ACTIVATED", "button1 FOCUS_GAINED",
                       "button2 RIGHT_DOWN", "button2 RIGHT_UP", "button2 RIGHT_CLICK"}));
    click(MOUSE_BUTTON_MIDDLE);
    EXPECT_EQ(take(), (Journal{"button2 MIDDLE_DOWN", "button2 MIDDLE_UP", "button2 MIDDLE_CLICK"}));

    // A release over another widget than the one pressed is no click.
    for (u16 code : {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_RIGHT, MOUSE_BUTTON_MIDDLE}) {
        pointAt(115, 5);
        button(code, true);
        pointAt(65, 5);
        button(code, false);
    }
    EXPECT_EQ(take(),
              (Journal{"button1 FOCUS_LOST", "button2 FOCUS_GAINED", "button2 LEFT_DOWN", "button2 LEFT_UP",
                       "button2 RIGHT_DOWN", "button1 RIGHT_UP", "button2 MIDDLE_DOWN", "button1 MIDDLE_UP"}))
        << "the left release goes to the captured widget";

    // The wheel goes to the widget under the pointer and raises its window,
    // as a button press does.
    pointAt(5, 5);
    button(MOUSE_WHEEL_UP, true);
    EXPECT_EQ(wm->windows.back(), &bottom);
    button(MOUSE_WHEEL_DOWN, true);
    pointAt(115, 5);
    button(MOUSE_WHEEL_DOWN, true);
    EXPECT_EQ(wm->windows.back(), &top);
    EXPECT_EQ(take(),
              (Journal{"top DEACTIVATED", "button2 FOCUS_LOST", "bottom ACTIVATED", "field FOCUS_GAINED",
                       "label WHEEL_UP", "label WHEEL_DOWN", "bottom DEACTIVATED", "field FOCUS_LOST",
                       "top ACTIVATED", "button2 FOCUS_GAINED", "button2 WHEEL_DOWN"}));

    // With Shift held the buttons are bound to nothing in the manager's table.
    button(42, true);
    click();
    button(42, false);
    EXPECT_EQ(take(), (Journal{"button2 KEY_DOWN 42", "button2 KEY_UP 42"}))
        << "only the listener hears them, and it leaves buttons alone";

    // A modal top window keeps the windows below from the front, not from
    // the pointer: their widgets hear the buttons and the wheel, and a left
    // press only marks the widget that gets the focus once that window is
    // active again.
    top.modal = true;
    pointAt(5, 5);
    click();
    click(MOUSE_BUTTON_RIGHT);
    button(MOUSE_WHEEL_UP, true);
    EXPECT_EQ(wm->windows.back(), &top);
    EXPECT_EQ(take(), (Journal{"label LEFT_DOWN", "label LEFT_UP", "label LEFT_CLICK", "label RIGHT_DOWN",
                               "label RIGHT_UP", "label RIGHT_CLICK", "label WHEEL_UP"}));
    EXPECT_EQ(focusOf(bottom), "panel");
    EXPECT_FALSE(panel.hasFocus);
    EXPECT_TRUE(button2.hasFocus) << "the modal window keeps the keyboard";
    pointAt(65, 5);
    click();
    EXPECT_EQ(take(), (Journal{"button2 FOCUS_LOST", "button1 FOCUS_GAINED", "button1 LEFT_DOWN",
                               "button1 LEFT_UP", "button1 LEFT_CLICK"}));
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(WindowInput, DoubleClickNeedsTwoClicksAtOnePositionEachLeftEventWithinTheTime) {
    // Times are the input events' own stamps in milliseconds.
    struct Event {
        u32 ms;
        double x;
        double y = 5;
    };
    const u32 wrap = 0xFFFFFFFFu - 120; // the millisecond clock wraps inside the pair
    struct Case {
        const char* what;
        std::vector<Event> events; // left press, release, press, release ...
        int doubleClicks;
        int clicks;
    } cases[] = {
        {"quick pair", {{0, 5}, {50, 5}, {100, 5}, {150, 5}}, 1, 2},
        {"each gap just under", {{0, 5}, {199, 5}, {398, 5}, {597, 5}}, 1, 2},
        {"a gap of 0.2 s is too long", {{0, 5}, {0, 5}, {200, 5}, {250, 5}}, 0, 2},
        {"slow first release", {{0, 5}, {200, 5}, {300, 5}, {350, 5}}, 0, 2},
        {"slow last release", {{0, 5}, {100, 5}, {200, 5}, {400, 5}}, 0, 2},
        {"one pixel apart", {{0, 5}, {50, 5}, {100, 6}, {150, 6}}, 0, 2},
        {"one pixel lower", {{0, 5}, {50, 5}, {100, 5, 6}, {150, 5, 6}}, 0, 2},
        {"triple", {{0, 5}, {50, 5}, {100, 5}, {150, 5}, {200, 5}, {250, 5}}, 1, 3},
        {"quadruple", {{0, 5}, {50, 5}, {100, 5}, {150, 5}, {200, 5}, {250, 5}, {300, 5}, {350, 5}}, 2, 4},
        {"slow click, then a quick pair", {{0, 5}, {500, 5}, {600, 5}, {650, 5}, {700, 5}, {750, 5}}, 1, 3},
        {"clicks 0.6 s apart", {{1000, 5}, {1050, 5}, {1650, 5}, {1700, 5}}, 0, 2},
        {"across the clock's wrap", {{wrap, 5}, {wrap + 50, 5}, {wrap + 100, 5}, {wrap + 150, 5}}, 1, 2},
        {"a stamp from before the last", {{1000, 5}, {1050, 5}, {990, 5}, {1000, 5}}, 0, 2},
    };
    Win w("w", &journal, 0, 0, 100, 100);
    Widget target("t", &journal, 0, 0, 50, 50, true);
    w.add(&target);
    stack({&w});
    for (const Case& c : cases) {
        wm->resetPointerState();
        take();
        for (size_t i = 0; i + 1 < c.events.size(); i += 2) {
            pointAt(c.events[i].x, c.events[i].y);
            buttonAt(MOUSE_BUTTON_LEFT, true, c.events[i].ms);
            pointAt(c.events[i + 1].x, c.events[i + 1].y);
            buttonAt(MOUSE_BUTTON_LEFT, false, c.events[i + 1].ms);
        }
        Journal j = take();
        int doubles = 0, clicks = 0;
        for (const std::string& line : j) {
            doubles += line == "t DOUBLE_CLICK";
            clicks += line == "t LEFT_CLICK";
        }
        EXPECT_EQ(doubles, c.doubleClicks) << c.what;
        EXPECT_EQ(clicks, c.clicks) << c.what;
        for (size_t i = 0; i < j.size(); ++i)
            if (j[i] == "t DOUBLE_CLICK") {
                ASSERT_GE(i, 2u) << c.what;
                EXPECT_EQ(j[i - 1], "t LEFT_CLICK") << c.what << ": right after the second click";
                EXPECT_EQ(j[i - 2], "t LEFT_UP") << c.what;
            }
    }
}

TEST_F(WindowInput, UpdateRoutesThePointerAndDragsTheCapturedWidgetOffTheWindow) {
    Win w("w", &journal, 0, 0, 100, 100);
    Widget p("p", &journal, 0, 0, 20, 20), q("q", &journal, 30, 0, 20, 20);
    w.add(&p);
    w.add(&q);
    stack({&w});
    take();
    const int polls = input.polls;
    pointAt(5, 5);
    wm->update();
    EXPECT_EQ(input.polls, polls + 1) << "one poll per update";
    wm->update();
    pointAt(35, 5);
    wm->update();
    pointAt(60, 5);
    wm->update();
    EXPECT_EQ(take(), (Journal{"p ENTER", "p MOVE", "p MOVE", "p LEAVE", "q ENTER", "q MOVE", "q LEAVE",
                               "w ENTER", "w MOVE"}));

    // Pressed on q, the pointer leaves the window: q is dragged, and the
    // manager keeps taking the pass although the pointer is not over a window.
    pointAt(35, 5);
    wm->update();
    button(MOUSE_BUTTON_LEFT, true);
    EXPECT_TRUE(wm->capturing);
    EXPECT_EQ(wm->captured, &q);
    pointAt(500, 400);
    wm->update();
    const float off[2] = {500, 400};
    EXPECT_FALSE(wm->isOverWindow(off));
    pointAt(5, 5);
    wm->update();
    pointAt(500, 400);
    wm->update();
    button(MOUSE_BUTTON_LEFT, false);
    EXPECT_FALSE(wm->capturing);
    wm->update();
    EXPECT_EQ(take(), (Journal{"w LEAVE", "q ENTER", "q MOVE", "q LEFT_DOWN", "q LEAVE", "q DRAG_MOVE",
                               "p ENTER", "q DRAG_MOVE", "p LEAVE", "q DRAG_MOVE", "q LEFT_UP"}))
        << "no click: released off the widget; no event once the pointer is off and nothing captured";
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(WindowInput, RemovingTheWindowThatHoldsTheFocusHandsItToTheWindowBelow) {
    Win low("low", &journal, 0, 0, 100, 100), top("top", &journal, 0, 0, 100, 100);
    Widget l1("l1", &journal, 0, 0, 10, 10, true), l2("l2", &journal, 0, 20, 10, 10, true);
    Widget t1("t1", &journal, 0, 0, 10, 10, true);
    low.add(&l1);
    low.add(&l2);
    top.add(&t1);
    stack({&low});
    low.focusNext();
    stack({&top});
    pointAt(5, 5);
    wm->update();
    button(MOUSE_BUTTON_LEFT, true);
    ASSERT_EQ(wm->captured, &t1);
    take();

    wm->removeWindow(&top);
    EXPECT_EQ(take(), (Journal{"top DEACTIVATED", "t1 FOCUS_LOST", "top REMOVED", "low ACTIVATED",
                               "l2 FOCUS_GAINED"}));
    EXPECT_FALSE(t1.hasFocus);
    EXPECT_FALSE(top.active);
    EXPECT_TRUE(low.active);
    EXPECT_TRUE(l2.hasFocus);
    EXPECT_EQ(wm->windows.count, 1);
    EXPECT_FALSE(wm->capturing) << "the dragged widget went with its window";
    EXPECT_EQ(wm->captured, nullptr);
    EXPECT_EQ(wm->hovered, nullptr);
    EXPECT_EQ(wm->leftPressed, nullptr);
    button(MOUSE_BUTTON_LEFT, false);
    button(30, true);
    EXPECT_EQ(take(), (Journal{"l1 LEFT_UP", "l2 KEY_DOWN 30"}))
        << "the release is no click of the removed widget; keys reach the new top's focus";
    button(30, false);
    wm->checkFocusConsistency();
    EXPECT_TRUE(newLogLines().empty());

    // A window that closes itself on a click hears nothing more of that click.
    Win dialog("dialog", &journal, 0, 0, 50, 50);
    Widget close("close", &journal, 0, 0, 10, 10, true);
    dialog.add(&close);
    stack({&dialog});
    close.onEvent = [&](const VQ::WidgetEvent& e) {
        if (e.type == VQ::LEFT_CLICK)
            wm->removeWindow(&dialog);
    };
    for (int i = 0; i < 2; ++i) {
        pointAt(5, 5);
        click();
    }
    EXPECT_EQ(wm->windows.count, 1);
    EXPECT_EQ(wm->windows.back(), &low);
    Journal j = take();
    EXPECT_EQ(std::count(j.begin(), j.end(), "close LEFT_CLICK"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "l1 DOUBLE_CLICK"), 0);

    // Escape closes the rest, the top one deactivated first.
    button(1, true);
    EXPECT_EQ(take(), (Journal{"low DEACTIVATED", "l1 FOCUS_LOST", "low REMOVED"}));
    EXPECT_EQ(wm->windows.count, 0);
    button(1, false);
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(WindowInput, APressWhoseFocusHandlerRemovesItsWindowGoesNoFurther) {
    Win low("low", &journal, 0, 0, 100, 100), dialog("dialog", &journal, 0, 0, 50, 50);
    Widget under("under", &journal, 0, 0, 10, 10);
    Widget field("field", &journal, 0, 0, 10, 10, true), other("other", &journal, 0, 30, 10, 10, true);
    low.add(&under);
    dialog.add(&other);
    dialog.add(&field);
    stack({&low});
    stack({&dialog});
    ASSERT_EQ(focusOf(dialog), "other");
    field.onEvent = [&](const VQ::WidgetEvent& e) {
        if (e.type == VQ::FOCUS_GAINED)
            wm->removeWindow(&dialog);
    };
    take();
    pointAt(5, 5);
    button(MOUSE_BUTTON_LEFT, true);
    EXPECT_EQ(take(), (Journal{"other FOCUS_LOST", "field FOCUS_GAINED", "dialog DEACTIVATED",
                               "field FOCUS_LOST", "dialog REMOVED", "low ACTIVATED"}))
        << "no LEFT_DOWN to a widget whose window is gone";
    EXPECT_FALSE(wm->capturing);
    EXPECT_EQ(wm->captured, nullptr);
    EXPECT_EQ(wm->leftPressed, nullptr);
    button(MOUSE_BUTTON_LEFT, false);
    EXPECT_EQ(take(), (Journal{"under LEFT_UP"})) << "and its release is no click of what lies below";
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(WindowInput, GivingTheInputBackEndsTheHover) {
    Win w("w", &journal, 0, 0, 100, 100);
    Widget p("p", &journal, 0, 0, 20, 20);
    w.add(&p);
    stack({&w});
    take();
    pointAt(5, 5);
    wm->update();
    ASSERT_EQ(wm->hovered, &p);
    // Off every window: the main loop gives the input back instead of
    // updating the manager.
    pointAt(500, 400);
    wm->deactivateInput();
    EXPECT_EQ(take(), (Journal{"p ENTER", "p MOVE", "p LEAVE"}));
    EXPECT_EQ(wm->hovered, nullptr);
    EXPECT_NE(input.getBindings(), wm->bindings);
    wm->deactivateInput();
    EXPECT_TRUE(take().empty()) << "one LEAVE";
    // Back over the widget, it is entered again (the manager's cursor mode,
    // pushed when it takes the input, brings a position of its own).
    wm->activateInput();
    pointAt(5, 5);
    wm->update();
    EXPECT_EQ(take(), (Journal{"p ENTER", "p MOVE"}));
}

TEST_F(WindowInput, WindowsNotOnTheStackAreRefusedWithTheirLines) {
    Win on("on", &journal, 0, 0, 10, 10), off("off", &journal, 0, 0, 10, 10);
    stack({&on});
    take();
    wm->bringToFront(&off);
    wm->removeWindow(&off);
    wm->removeWindow(&on);
    wm->removeWindow(&on);
    EXPECT_EQ(newLogLines(),
              (std::vector<std::string>{"ERROR: Attempting to bring to front a window that is not here",
                                        "ERROR: Attempting to remove a window that is not here",
                                        "ERROR: Attempting to remove a window that is not here"}));
    EXPECT_EQ(take(), (Journal{"on DEACTIVATED", "on REMOVED"})) << "the refused calls touched nothing";
    EXPECT_FALSE(off.active);
}

std::string hex8(const void* p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return buf;
}

TEST_F(WindowInput, FocusCheckFindsWidgetsThatWronglyBelieveTheyAreFocused) {
    Win low("low", &journal, 0, 0, 100, 100), top("top", &journal, 0, 0, 100, 100);
    Widget l1("l1", &journal, 0, 0, 10, 10, true);
    Group g("g", &journal, 0, 0, 50, 50);
    Widget t1("t1", &journal, 0, 0, 10, 10, true), t2("t2", &journal, 0, 20, 10, 10, true);
    low.add(&l1);
    top.add(&t1);
    top.add(&g);
    g.add(&t2);
    stack({&low});
    stack({&top});
    wm->update();
    EXPECT_TRUE(newLogLines().empty()) << "consistent: " << focusOf(top);

    // A second focused widget in the active window, nested: each update
    // checks before and after its poll.
    t2.hasFocus = true;
    wm->update();
    const std::string second =
        "Found a widget " + hex8(&t2) + " with name 't2' with hasFocus=true, but focusWidget is " + hex8(&t1);
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{second, second}));
    t2.hasFocus = false;

    // With no focusWidget at all the line names a null one.
    top.focusWidget = nullptr;
    wm->checkFocusConsistency();
    EXPECT_EQ(newLogLines().back(), "Found a widget " + hex8(&t1) +
                                        " with name 't1' with hasFocus=true, but focusWidget is 00000000");
    top.focusWidget = &t1;
    const size_t before = newLogLines().size();

    // A widget of a deactivated window believes it is in focus.
    l1.hasFocus = true;
    wm->checkFocusConsistency();
    std::vector<std::string> lines = newLogLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "Found a widget with name (l1) that wrongly believes it is in focus");
    EXPECT_TRUE(top.active);
    EXPECT_FALSE(low.active);
}

TEST(WidgetKit, FocusHelpersWalkTheTree) {
    VQ::CompoundWidget root, group;
    VQ::Widget leaf, other;
    root.add(&group);
    group.add(&leaf);
    root.add(&other);
    EXPECT_EQ(VQ::focusableAncestor(&leaf), nullptr);
    group.canFocus = true;
    EXPECT_EQ(VQ::focusableAncestor(&leaf), &group);
    leaf.canFocus = true;
    EXPECT_EQ(VQ::focusableAncestor(&leaf), &leaf);
    EXPECT_EQ(VQ::focusableAncestor(nullptr), nullptr);

    EXPECT_EQ(VQ::findOtherFocusedWidget(&root, nullptr), nullptr);
    leaf.hasFocus = true;
    EXPECT_EQ(VQ::findOtherFocusedWidget(&root, &leaf), nullptr);
    EXPECT_EQ(VQ::findOtherFocusedWidget(&root, nullptr), &leaf);
    other.hasFocus = true;
    EXPECT_EQ(VQ::findOtherFocusedWidget(&root, &leaf), &other);
    root.hasFocus = true;
    EXPECT_EQ(VQ::findOtherFocusedWidget(&root, &leaf), &root) << "the root first";

    // Rectangles: left and top edges in, right and bottom edges out.
    leaf.x = 10;
    leaf.y = 20;
    leaf.width = 5;
    leaf.height = 5;
    const float in[][2] = {{10, 20}, {14.9f, 24.9f}}, out[][2] = {{15, 20}, {10, 25}, {9.9f, 22}};
    for (const auto& p : in)
        EXPECT_TRUE(leaf.hitTest(p)) << p[0] << "," << p[1];
    for (const auto& p : out)
        EXPECT_FALSE(leaf.hitTest(p)) << p[0] << "," << p[1];
}

} // namespace
