// The main loop with the window manager on the demo module: its fonts load on
// the first running pass and never again, and it leaves the game's bindings
// and the mouse modes alone; with a window on its stack it takes the input
// while the pointer is over the window and gives it back when it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <windows.h>
// The window kit's event of this name, not the console mouse flag.
#undef DOUBLE_CLICK

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrameReadback.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/Log.h"
#include "graphics/Dx9Driver.h"
#include "graphics/GfxDriver.h"
#include "overlay/Font.h"
#include "overlay/FontManager.h"
#include "overlay/WindowManager.h"
#include "program/RunEngine.h"
#include "program/WinMain.h"
#include "shell/InputInterface.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseControl.h"
#include "tests/shell/LogLines.h"
#include "zolt_platform/dinput_testing.h"
#include "zolt_platform/sdl_bridge.h"

namespace {

void gameHandler(InputEvent*) {}

std::vector<u16> gameHeard;
void gameListener(InputEvent* event) {
    if (event->down)
        gameHeard.push_back(event->code);
}

class MainLoopOverlay : public ::testing::Test {
  protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        createMainWindow(nullptr);
        // The game's table replaced by the test's, the cursor on top of the
        // view; the application is never built.
        gameTable.bind(57, gameHandler);
        EngineStart start;
        start.settings = [](Config& config) {
            config.basePath = testsupport::binaryDir() + "/bin/";
            config.dataPath = testsupport::binaryDir() + "/bin/uw1module";
            config.fullscreen = false;
            config.screenWidth = 320;
            config.screenHeight = 240;
            config.cursorMode = true;
        };
        start.bindings = &gameTable;
        start.application = false;
        ASSERT_TRUE(startEngine(start));
        ASSERT_TRUE(globalConfig->running);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }

    std::vector<std::string> lines() {
        return logLinesAfterFirst(testsupport::readFile(dir.file("zolt_log.txt")));
    }
    size_t count(const std::string& line) {
        size_t n = 0;
        for (const std::string& l : lines())
            n += l == line;
        return n;
    }
    void runPasses(int messages) {
        for (int i = 0; i < messages; ++i)
            PostMessageA(globalWindowHandle, WM_USER, 0, 0);
        PostQuitMessage(0);
        runMainLoop();
    }

    testsupport::TempDir dir;
    std::string previous;
    KeyBindingTable gameTable;
};

TEST_F(MainLoopOverlay, FirstRunningPassLoadsTheWindowManagersFontsOnce) {
    EXPECT_EQ(count("Loaded font 'arial-11' successfully"), 0u) << "not during start-up";
    runPasses(4);
    EXPECT_EQ(globalConfig->frameCount, 5);
    EXPECT_EQ(count("Loaded font 'arial-11' successfully"), 1u);
    EXPECT_EQ(count("Loaded font 'bookmanoldstyle-16' successfully"), 1u);
    for (const std::string& l : lines())
        EXPECT_TRUE(l.rfind("Failed to load font", 0) != 0 &&
                    l.rfind("WARNING: Failed to parse font", 0) != 0)
            << l;
    EXPECT_EQ(globalInputDriver->getBindings(), &gameTable) << "the game's bindings stay installed";
    EXPECT_EQ(MouseControl::modeStack.count, 2);
    EXPECT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);
    // The manager draws without leaving a font of its own selected: what is
    // current is the font the game's message scroll drew with last.
    const Font* current = FontManager::instance()->currentFont;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->textureSrc, "font5x6p_glyphs.tga");
}

// What the widgets of a window hear, but the MOVEs every pass of the manager
// sends to the hovered one.
class JournalWidget : public VQ::Widget {
  public:
    JournalWidget(std::vector<std::string>* journal) : journal(journal) {}
    bool handleEvent(const VQ::WidgetEvent& e) override {
        static const std::map<u32, const char*> names = {
            {VQ::LEFT_DOWN, "LEFT_DOWN"},       {VQ::LEFT_UP, "LEFT_UP"}, {VQ::LEFT_CLICK, "LEFT_CLICK"},
            {VQ::DOUBLE_CLICK, "DOUBLE_CLICK"}, {VQ::ENTER, "ENTER"},     {VQ::LEAVE, "LEAVE"},
            {VQ::KEY_DOWN, "KEY_DOWN"},         {VQ::KEY_UP, "KEY_UP"}};
        if (e.type == VQ::MOVE)
            return false;
        auto it = names.find(e.type);
        std::string line = name + " " + (it == names.end() ? std::to_string(e.type) : it->second);
        if (e.type == VQ::KEY_DOWN || e.type == VQ::KEY_UP)
            line += " " + std::to_string(e.keyCode);
        journal->push_back(line);
        return false;
    }
    std::vector<std::string>* journal;
};

// Each pass of the loop ends in one look at the message queue: the script's
// step for that pass runs there, and the last step ends the loop.
struct PassScript {
    std::map<int, std::function<void()>> steps;
    int pass = 0;
    static void hook(uint64_t, void* user) {
        PassScript* script = static_cast<PassScript*>(user);
        ++script->pass;
        auto it = script->steps.find(script->pass);
        if (it != script->steps.end())
            it->second();
        if (script->pass >= script->steps.rbegin()->first)
            globalConfig->quit = true;
    }
};

DWORD inputClock = 0;
DWORD readInputClock() {
    return inputClock;
}

// The pointer is moved by the mouse device (no system cursor) and the input
// is stamped by a clock of the test's: the game's clock, which only the
// application's update advances, stands still while the manager has the
// input, and the clicks are timed by their own stamps all the same.
TEST_F(MainLoopOverlay, AWindowOnTheStackTimesClicksByTheInputAndLosesTheHoverWhenThePointerLeaves) {
    globalConfig->hardwareCursor = false;
    gameTable.addListener(gameListener);
    zoltDinputSetClock(readInputClock);
    std::vector<std::string> journal;
    VQ::WindowManager* wm = VQ::WindowManager::instance();
    VQ::Window window;
    window.width = 100;
    window.height = 100;
    JournalWidget button(&journal);
    button.name = "button";
    button.x = button.y = 10;
    button.width = button.height = 20;
    button.canFocus = true;
    window.add(&button);
    wm->windows.add(&window);
    window.activate();
    ASSERT_TRUE(button.hasFocus);
    journal.clear();
    const double start[3] = {200, 200, 0};
    globalInputDriver->setMousePosition(start);

    auto clickAt = [](DWORD press, DWORD release) {
        inputClock = press;
        zoltDinputInjectMouseButton(0, true);
        inputClock = release;
        zoltDinputInjectMouseButton(0, false);
    };
    auto key = [](unsigned dik) {
        ASSERT_TRUE(zoltDinputInjectKey(dik, true));
        ASSERT_TRUE(zoltDinputInjectKey(dik, false));
    };
    std::vector<std::string> beforeLeaving;
    PassScript script;
    // A step injects at the end of its pass; the next pass polls it. The
    // position a pass reads before its poll is the one the poll before left.
    script.steps[1] = [] { zoltDinputInjectMouseMotion(-185, -185); };
    script.steps[3] = [&] { clickAt(1000, 1050); };
    script.steps[4] = [&] { clickAt(1650, 1700); }; // 0.6 s after the first
    script.steps[5] = [&] { clickAt(3000, 3050); }; // a new chain
    script.steps[6] = [&] { clickAt(3100, 3150); }; // 0.1 s after it
    script.steps[7] = [&] { key(30); };
    script.steps[8] = [] { zoltDinputInjectMouseMotion(185, 185); };
    script.steps[9] = [&] { beforeLeaving = journal; };
    script.steps[10] = [&] { key(31); };
    script.steps[12] = [] {};
    zoltSetPassHook(PassScript::hook, &script);
    runMainLoop();
    zoltSetPassHook(nullptr, nullptr);
    zoltDinputSetClock(nullptr);

    const std::vector<std::string> click = {"button LEFT_DOWN", "button LEFT_UP", "button LEFT_CLICK"};
    std::vector<std::string> want = {"button ENTER"};
    for (int i = 0; i < 4; ++i)
        want.insert(want.end(), click.begin(), click.end());
    want.push_back("button DOUBLE_CLICK");
    want.push_back("button KEY_DOWN 30");
    want.push_back("button KEY_UP 30");
    EXPECT_EQ(beforeLeaving, want) << "clicks 0.6 s apart are two clicks; 0.1 s apart a double click";
    want.push_back("button LEAVE");
    EXPECT_EQ(journal, want) << "the pointer left the window: LEAVE, and keys go to the game again";
    EXPECT_EQ(wm->hovered, nullptr);
    EXPECT_EQ(globalInputDriver->getBindings(), &gameTable) << "the manager gave the input back";
    EXPECT_EQ(MouseControl::modeStack.count, 2);
    EXPECT_NE(std::find(gameHeard.begin(), gameHeard.end(), 31), gameHeard.end());
    EXPECT_EQ(std::find(gameHeard.begin(), gameHeard.end(), 30), gameHeard.end())
        << "a key over the window is the window's";
    wm->windows.count = 0;
}

TEST_F(MainLoopOverlay, TheManagersFontsLoadWithoutBeingSelected) {
    FontManager* fonts = FontManager::instance();
    ASSERT_TRUE(fonts->selectFont("font5x6p"));
    const Font* game = fonts->currentFont;
    VQ::WindowManager::instance();
    EXPECT_EQ(count("Loaded font 'arial-11' successfully"), 1u);
    EXPECT_EQ(count("Loaded font 'bookmanoldstyle-16' successfully"), 1u);
    EXPECT_EQ(fonts->currentFont, game);
}

TEST_F(MainLoopOverlay, StatusLineBeforeTheLoopLeavesOnlyTheSmallFontToLoad) {
    showStatusMessage("Compressing texture 1 of 2 (a.tga)");
    const std::vector<std::string> before = lines();
    ASSERT_EQ(before.back(), "Loaded font 'bookmanoldstyle-16' successfully");
    runPasses(1);
    std::vector<std::string> after = lines();
    after.erase(after.begin(), after.begin() + static_cast<long>(before.size()));
    // Of the window manager's two fonts only the small one is new; the game's
    // message scroll may load its own font in the same pass.
    size_t arial = 0, bookman = 0;
    for (const std::string& l : after) {
        arial += l == "Loaded font 'arial-11' successfully";
        bookman += l == "Loaded font 'bookmanoldstyle-16' successfully";
    }
    EXPECT_EQ(arial, 1u);
    EXPECT_EQ(bookman, 0u) << "the status line's font is not loaded again";
}

// The status frame as it reaches the screen: black, with one line of white
// "bookmanoldstyle-16" text whose top-left corner is at (25, 25).
TEST_F(MainLoopOverlay, StatusLineIsWhiteBookmanTextAtTwentyFiveOnBlack) {
    showStatusMessage("Compressing texture 1 of 2 (a.tga)");
    const Font* font = FontManager::instance()->currentFont;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->textureSrc, "bookmanoldstyle-16_glyphs.tga");
    Dx9Driver* driver = static_cast<Dx9Driver*>(globalGfxDriver);
    const std::vector<u32> frame = testsupport::readBackBuffer(driver);
    ASSERT_EQ(frame.size(), static_cast<size_t>(driver->width * driver->height));
    int left = driver->width, top = driver->height, right = -1, bottom = -1, brightest = 0;
    u32 brightestPixel = 0;
    for (int y = 0; y < driver->height; ++y) {
        for (int x = 0; x < driver->width; ++x) {
            const u32 p = frame[static_cast<size_t>(y * driver->width + x)] & 0xFFFFFF;
            if (p == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            const int sum = static_cast<int>((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF));
            if (sum > brightest) {
                brightest = sum;
                brightestPixel = p;
            }
        }
    }
    ASSERT_GE(right, 0) << "the text shows";
    EXPECT_GE(left, 25);
    EXPECT_LE(left, 28) << "the line starts at x 25";
    EXPECT_GE(top, 25);
    EXPECT_LE(top, 25 + font->size / 2) << "the line hangs from y 25";
    EXPECT_LE(bottom, 25 + font->size + 4) << "one line of the 16-pixel font";
    EXPECT_GE(bottom - top, font->size / 2) << "taller than a small font's glyphs";
    EXPECT_GT(right - left, 150) << "the whole line";
    EXPECT_EQ(brightestPixel, 0xFFFFFFu) << "white";
}

} // namespace
