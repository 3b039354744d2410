// The window manager: made on first use with its fonts and its own binding
// table, never taking the input or the frame while no window exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"
// Brings windows.h; the window kit's event of this name, not the console
// mouse flag, is meant below.
#undef DOUBLE_CLICK

#include "overlay/Font.h"
#include "overlay/FontManager.h"
#include "overlay/WindowManager.h"
#include "overlay/WindowSkin.h"
#include "program/RunEngine.h"
#include "shell/ButtonCode.h"
#include "shell/ButtonModifier.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseControl.h"

namespace {

// Both font files get this same text, so a size of 11 only shows that a font was parsed. The tests
// tell the two fonts apart by pointer or by log line.
const char* const FONT_XML =
    "<font name=\"f\" size=\"11\"><texture src=\"t.tga\" cellWidth=\"8\" cellHeight=\"8\" "
    "cellsPerRow=\"4\"/><characters><c id=\"A\" textureIndex=\"0\" width=\"5\"/>"
    "</characters></font>";

// The font files are written before each test because the first WindowManager::instance() call
// loads them. That manager then outlives the test: outside inFreshProcess, the tests of one run
// share it, so a test that changes it has to put it back.
class WindowManagerTest : public overlaytest::OverlayTest {
  protected:
    // The log lies in a folder apart from root, so that folder's path is derived from the log
    // file's own. Both are handed to inFreshProcess for removal.
    std::vector<std::string> scratchFolders() const {
        return {root.path(), std::filesystem::path(log.path()).parent_path().string()};
    }
    void SetUp() override {
        OverlayTest::SetUp();
        addFile("arial-11.xml", FONT_XML);
        addFile("bookmanoldstyle-16.xml", FONT_XML);
    }
};

// Does nothing. It only gives the game's table a binding of its own.
void gameHandler(InputEvent*) {}

// The manager is made once per process, so a check of its first construction
// runs in a process of its own: the binary run again for this test only,
// which reports its failures through its exit status. That process ends
// without destructors, so it removes its own scratch folders first.
template <typename Check> void inFreshProcess(const std::vector<std::string>& scratch, Check check) {
    // The threadsafe style starts the binary anew instead of only forking, so singletons that
    // earlier tests made in this process do not exist in the child. The fixture's SetUp runs again
    // there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the child runs this block. An ASSERT that fails in check returns from the lambda alone,
    // so the folders are still removed and HasFailure() still turns into exit status 1. The flush
    // is needed because _Exit need not write out buffered stdout, which would lose the failure
    // messages.
    EXPECT_EXIT(
        {
            check();
            std::fflush(stdout);
            for (const std::string& folder : scratch) {
                // With an error code, a folder that cannot be removed is passed over instead of
                // throwing, and the exit status still speaks for the check alone.
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowManagerTest, FirstUseLoadsBothFontsOnceAndKeepsTheCurrentFont) {
    inFreshProcess(scratchFolders(), [&] {
        // Loads and caches the title font before the manager exists. The constructor should then
        // find it in the cache, which leaves arial-11 as the only font it has to load.
        FontManager::instance()->selectFont("bookmanoldstyle-16");
        Font* current = FontManager::instance()->currentFont;
        ASSERT_NE(current, nullptr);
        VQ::WindowManager* wm = VQ::WindowManager::instance();
        EXPECT_EQ(logLines(), (std::vector<std::string>{"Loaded font 'bookmanoldstyle-16' successfully",
                                                        "Loaded font 'arial-11' successfully"}))
            << "the status line's font is already cached";
        // Loading arial-11 must not leave it selected, or text drawn after the manager's first use
        // would change font.
        EXPECT_EQ(FontManager::instance()->currentFont, current);
        EXPECT_EQ(VQ::titleFont, current);
        ASSERT_NE(VQ::windowFont, nullptr);
        EXPECT_EQ(VQ::windowFont->size, 11);
        // The same pointer and a log still at two lines show that the second call constructs
        // nothing.
        EXPECT_EQ(VQ::WindowManager::instance(), wm);
        EXPECT_EQ(logLines().size(), 2u) << "no later call loads a font";
    });
}

TEST_F(WindowManagerTest, MissingFontsAreLoggedAndLeaveNullFonts) {
    inFreshProcess(scratchFolders(), [&] {
        // The files must go before the first instance() call, the only one that loads fonts. The
        // order of the log lines then shows the order of loading: arial-11 first, then
        // bookmanoldstyle-16.
        std::remove((base + "arial-11.xml").c_str());
        std::remove((base + "bookmanoldstyle-16.xml").c_str());
        VQ::WindowManager::instance();
        EXPECT_EQ(logLines(), (std::vector<std::string>{"Failed to load font 'arial-11'",
                                                        "Failed to load font 'bookmanoldstyle-16'"}));
        // A failed load does not stop the construction, so code that uses these two fonts has to
        // expect null.
        EXPECT_EQ(VQ::windowFont, nullptr);
        EXPECT_EQ(VQ::titleFont, nullptr);
        EXPECT_EQ(FontManager::instance()->currentFont, nullptr);
    });
}

// Checks the binding table that update() later installs in place of the game's. It is filled when
// the manager is made, before any window exists.
TEST_F(WindowManagerTest, OwnTableTakesMouseButtonsKeysAndEscape) {
    VQ::WindowManager* wm = VQ::WindowManager::instance();
    KeyBindingTable* t = wm->bindings;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->modifierMask, MODIFIER_ALL);
    KeyHandler h = nullptr;
    // Buttons and wheel steps share one handler. The event bits for these codes are checked in
    // ButtonsMapToTheirEventBits.
    for (u16 code : {241, 242, 243, 245, 246}) {
        ASSERT_TRUE(t->findHandler(code, h)) << code;
        EXPECT_EQ(h, &VQ::WindowManager::mouseButtonHandler) << code;
    }
    // Only the return value counts here, since h still holds the handler found by the loop before
    // this call.
    EXPECT_FALSE(t->findHandler(MOUSE_BUTTON_4, h));
    ASSERT_TRUE(t->findHandler(1, h));
    EXPECT_EQ(h, &VQ::WindowManager::escapeHandler);
    // The listener is kept apart from the bound codes: findHandler looks up one code, while this
    // list holds a single function for the table as a whole.
    ASSERT_EQ(t->listeners.count, 1);
    EXPECT_EQ(t->listeners[0], &VQ::WindowManager::keyListener);
    EXPECT_TRUE(t->translateAscii);
    EXPECT_TRUE(t->keyRepeat);
    EXPECT_EQ(t->repeatRate, 10);
    EXPECT_EQ(t->repeatDelay, 500u);
    // The resting state of the pointer, the same values that resetPointerState() goes back to. The
    // click position rests at -1 and not 0, since 0 is a real coordinate.
    EXPECT_FALSE(wm->capturing);
    EXPECT_EQ(wm->clickCount, 0);
    EXPECT_EQ(wm->lastClickX, -1.0f);
    EXPECT_EQ(wm->lastClickY, -1.0f);
    EXPECT_EQ(wm->lastClickTime, 0.0f);
    EXPECT_EQ(wm->windows.count, 0);
}

// Adds an input driver and a game binding table, so a test can see what the manager takes over and
// what it gives back.
class WithInput : public WindowManagerTest {
  protected:
    void SetUp() override {
        WindowManagerTest::SetUp();
        globalInputDriver = &input;
        // The stack is a static of the process: an earlier test may have
        // left modes on it.
        MouseControl::modeStack.count = 0;
        // Leaves exactly one mode on the stack, the view mode. The tests count from there: 1 means
        // the game has the mouse, 2 means the manager has pushed its cursor mode.
        startMouseModes(false);
        gameTable.bind(57, gameHandler);
        // Makes the game's table the current one, which update() has to save and deactivateInput()
        // has to restore.
        input.setBindings(&gameTable, 0);
    }
    void TearDown() override {
        // The global points into this fixture, so it is cleared while input still exists.
        globalInputDriver = nullptr;
        WindowManagerTest::TearDown();
    }
    overlaytest::StillInputDriver input;
    KeyBindingTable gameTable;
};

TEST_F(WithInput, NoWindowNeverTakesThePassOrTheGameBindings) {
    VQ::WindowManager* wm = VQ::WindowManager::instance();
    // The points include one far off the screen: with no window, no position may count as a hit.
    const float points[][2] = {{0, 0}, {512, 384}, {-5, 9000}};
    for (const auto& p : points)
        EXPECT_FALSE(wm->isOverWindow(p));
    // Giving the input back without having taken it must change nothing, however often it is
    // called. An unguarded pop would take the game's only mouse mode off the stack.
    for (int pass = 0; pass < 3; ++pass)
        wm->deactivateInput();
    EXPECT_EQ(input.getBindings(), &gameTable);
    EXPECT_EQ(MouseControl::modeStack.count, 1);
    // With no window, render() neither draws nor leaves the flush switch on.
    wm->render();
    EXPECT_TRUE(driver->draws.empty());
    EXPECT_FALSE(FontManager::instance()->flushEachDraw);
}

TEST_F(WithInput, TakingTheInputAndGivingItBack) {
    VQ::WindowManager* wm = VQ::WindowManager::instance();
    // No window is open here and update() still installs the table, so it does not look at the
    // window count itself. Whoever calls it decides when the manager may have the input.
    wm->update();
    EXPECT_EQ(input.getBindings(), wm->bindings);
    EXPECT_EQ(wm->savedBindings, &gameTable);
    EXPECT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);
    EXPECT_EQ(input.polls, 1);
    // The second update must not save again. The current table is now the manager's own, and
    // storing that in savedBindings would make deactivateInput() hand back the wrong one.
    wm->update();
    EXPECT_EQ(MouseControl::modeStack.count, 2) << "already installed: no second push";
    EXPECT_EQ(wm->savedBindings, &gameTable);
    wm->deactivateInput();
    EXPECT_EQ(input.getBindings(), &gameTable);
    EXPECT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_VIEW);
    // The stack went from 1 to 2 and back to 1, and a repeated call must not pop it to 0.
    wm->deactivateInput();
    EXPECT_EQ(MouseControl::modeStack.count, 1);
}

// A window that covers a range of x and notes the drawing state it finds when rendered. The state
// has to be noted during render(), because the manager switches the flush off again afterwards.
class TestWindow : public VQ::Window {
  public:
    TestWindow(float x1, float x2, bool modal, std::vector<std::string>* journal, const char* name)
        : x1(x1), x2(x2), modal(modal), journal(journal), name(name) {}
    // Both ends belong to the window and y is ignored: a window from 50 to 150 is hit at 150 but
    // not at 151.
    bool hitTest(const float pos[2]) override { return pos[0] >= x1 && pos[0] <= x2; }
    void render() override {
        journal->push_back(std::string(name) + (FontManager::instance()->flushEachDraw ? " flushing" : "") +
                           (driver()->zBufferType == ZBUFFER_OFF ? " flat" : ""));
        colour = FontManager::instance()->color;
    }
    bool isModal() override { return modal; }
    static GfxDriver* driver() { return globalGfxDriver; }
    float x1, x2;
    bool modal;
    // Borrowed from the test and shared by its windows, so the order of entries is the order of
    // drawing.
    std::vector<std::string>* journal;
    const char* name;
    u32 colour = 0;
};

TEST_F(WindowManagerTest, WindowsAreHitDrawnBottomToTopAndClosedByEscape) {
    VQ::WindowManager* wm = VQ::WindowManager::instance();
    std::vector<std::string> journal;
    // They overlap from 50 to 100, leaving 0 to 50 to the bottom window alone. The manager stores
    // plain pointers to these locals, so its stack must be empty again before the test ends.
    TestWindow bottom(0, 100, false, &journal, "bottom"), top(50, 150, false, &journal, "top");
    wm->windows.add(&bottom);
    wm->windows.add(&top);
    // 120 lies in the top window only, and 151 is just past its right edge.
    const float inside[2] = {120, 0}, outside[2] = {151, 0};
    EXPECT_TRUE(wm->isOverWindow(inside));
    EXPECT_FALSE(wm->isOverWindow(outside));
    // Any window counts, not only the top one, modal or not.
    const float belowOnly[2] = {20, 0};
    EXPECT_TRUE(wm->isOverWindow(belowOnly));
    top.modal = true;
    EXPECT_TRUE(wm->isOverWindow(belowOnly));
    top.modal = false;

    ASSERT_TRUE(FontManager::instance()->selectFont("arial-11"));
    // Leaves a glyph waiting in the font manager. render() has to send it out before the windows,
    // or this earlier text would be drawn along with theirs.
    FontManager::instance()->drawText(0, 0, "A");
    wm->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"bottom flushing flat", "top flushing flat"}));
    EXPECT_EQ(top.colour, 0xFF000000u) << "black text";
    EXPECT_FALSE(FontManager::instance()->flushEachDraw);
    ASSERT_EQ(driver->draws.size(), 2u) << "the waiting text went out first (one draw per cached font)";

    // Escape looks at the top window: while that is modal, the one below stays open too.
    top.modal = true;
    VQ::WindowManager::escapeHandler(nullptr);
    EXPECT_EQ(wm->windows.count, 2) << "a modal top window keeps the stack";
    top.modal = false;
    // One call takes the count from 2 to 0, so escape closes the whole stack and not just the top
    // window.
    VQ::WindowManager::escapeHandler(nullptr);
    EXPECT_EQ(wm->windows.count, 0);
}

TEST_F(WindowManagerTest, ResetPointerStateForgetsAllButTheCapturedWidget) {
    VQ::WindowManager* wm = VQ::WindowManager::instance();
    VQ::Widget left, middle, right, hovered, captured;
    // Every field gets a value unlike its resting one, so a field that the reset leaves out shows
    // up below.
    wm->leftPressed = &left;
    wm->middlePressed = &middle;
    wm->rightPressed = &right;
    wm->hovered = &hovered;
    wm->captured = &captured;
    wm->capturing = true;
    wm->clickCount = 3;
    wm->lastClickX = 4.0f;
    wm->lastClickY = 5.0f;
    wm->lastClickTime = 600;
    wm->resetPointerState();
    EXPECT_EQ(wm->leftPressed, nullptr);
    EXPECT_EQ(wm->middlePressed, nullptr);
    EXPECT_EQ(wm->rightPressed, nullptr);
    EXPECT_EQ(wm->hovered, nullptr);
    EXPECT_FALSE(wm->capturing);
    EXPECT_EQ(wm->clickCount, 0);
    EXPECT_EQ(wm->lastClickX, -1.0f);
    EXPECT_EQ(wm->lastClickY, -1.0f);
    EXPECT_EQ(wm->lastClickTime, 0u);
    EXPECT_EQ(wm->captured, &captured) << "the captured widget is not the pointer's state";
    // The reset keeps this pointer, so it is cleared by hand before the widget goes out of scope
    // with the test.
    wm->captured = nullptr;
}

TEST(WidgetEvents, ButtonsMapToTheirEventBits) {
    struct {
        u16 code;
        bool down;
        u32 want;
    } cases[] = {
        {241, true, VQ::LEFT_DOWN}, {241, false, VQ::LEFT_UP},    {242, true, VQ::RIGHT_DOWN},
        {242, false, VQ::RIGHT_UP}, {243, true, VQ::MIDDLE_DOWN}, {243, false, VQ::MIDDLE_UP},
        {245, true, VQ::WHEEL_UP},  {246, true, VQ::WHEEL_DOWN},  {244, true, VQ::WHEEL_DOWN},
    };
    // Code 244 gives the same bit as 246, although the manager's own table binds no handler to it
    // in the loop of OwnTableTakesMouseButtonsKeysAndEscape. The wheel codes are checked only as
    // pressed.
    for (const auto& c : cases)
        EXPECT_EQ(VQ::eventTypeForButton(c.code, c.down), c.want) << c.code << " " << c.down;
    // Pins single bits by value: 0x80000 is bit 19, 0x200000 bit 21 and 0x800000 bit 23.
    EXPECT_EQ(VQ::WINDOW_ACTIVATED, 0x200000u);
    EXPECT_EQ(VQ::WINDOW_REMOVED, 0x800000u);
    EXPECT_EQ(VQ::KEY_UP, 0x80000u);
}

TEST(WindowSkin, ThirtyNineTextureNamesInTheKitsOrder) {
    ASSERT_EQ(VQ::WINDOW_SKIN_TEXTURE_COUNT, 39);
    // The position in this list is what counts: code that picks a texture by index gets another
    // picture if two names trade places.
    const char* const parts[] = {"window_fill",
                                 "window_left",
                                 "window_right",
                                 "window_top",
                                 "window_top2",
                                 "window_bottom",
                                 "window_top_left",
                                 "window_top_left2",
                                 "window_top_right",
                                 "window_top_right2",
                                 "window_bottom_left",
                                 "window_bottom_right",
                                 "window_button01",
                                 "window_button01_mo",
                                 "checkbox01_on",
                                 "checkbox01_off",
                                 "checkbox01_on_mo",
                                 "checkbox01_off_mo",
                                 "window_tab_active",
                                 "window_tab_inactive",
                                 "window_tab_active_mo",
                                 "window_tab_inactive_mo",
                                 "window_group_left",
                                 "window_group_right",
                                 "window_group_top",
                                 "window_group_bottom",
                                 "window_group_top_left",
                                 "window_group_top_right",
                                 "window_group_bottom_left",
                                 "window_group_bottom_right",
                                 "window_verticalscrollbar_top",
                                 "window_verticalscrollbar_top_mo",
                                 "window_verticalscrollbar_middle",
                                 "window_verticalscrollbar_slider",
                                 "window_verticalscrollbar_slider_mo",
                                 "window_verticalscrollbar_bottom",
                                 "window_verticalscrollbar_bottom_mo",
                                 "window_dropdown",
                                 "window_dropdown_mo"};
    // Ties the list's length to the count asserted above, so the loop cannot read past the end of
    // parts.
    static_assert(sizeof parts / sizeof parts[0] == 39);
    for (int i = 0; i < VQ::WINDOW_SKIN_TEXTURE_COUNT; ++i)
        EXPECT_EQ(VQ::WINDOW_SKIN_TEXTURES[i], std::string("textures/interface/window/") + parts[i] + ".tga")
            << "at " << i;
    // Whole paths written out at a few indices, counted from 0, check the table without relying on
    // the joining done in the loop.
    EXPECT_EQ(VQ::WINDOW_SKIN_TEXTURES[0], "textures/interface/window/window_fill.tga");
    EXPECT_EQ(VQ::WINDOW_SKIN_TEXTURES[14], "textures/interface/window/checkbox01_on.tga");
    EXPECT_EQ(VQ::WINDOW_SKIN_TEXTURES[30], "textures/interface/window/window_verticalscrollbar_top.tga");
    EXPECT_EQ(VQ::WINDOW_SKIN_TEXTURES[38], "textures/interface/window/window_dropdown_mo.tga");
    for (int i = 0; i < VQ::WINDOW_SKIN_TEXTURE_COUNT; ++i) {
        const std::string& n = VQ::WINDOW_SKIN_TEXTURES[i];
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(n.rfind("textures/interface/window/", 0), 0u) << i;
        EXPECT_EQ(n.substr(n.size() - 4), ".tga") << i;
        // Comparing each name with those before it covers every pair once, 39 * 38 / 2 = 741 in
        // all.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(n, VQ::WINDOW_SKIN_TEXTURES[j]);
    }
}

} // namespace
