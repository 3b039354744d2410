// The front end's core on the demo module: construction and its scale, the
// action modes, the object on the cursor, messages, the dispatch of buttons
// and digits by screen mode, and the update of the mode that holds after the
// input poll.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "AppTestSupport.h"
#include "FrameReadback.h"
#include "LpfFixtures.h"
#include "core/FileDatabase.h"
#include "frontend/CutscenePlayer.h"
#include "frontend/PanelSet.h"
#include "frontend/TextBox.h"
#include "graphics/Dx9Driver.h"
#include "objects/ZOLTObject.h"
#include "overlay/Sprite.h"
#include "shell/KeyBindingTable.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/World.h"
#include "zolt_platform/dinput_testing.h"

namespace {

using apptest::GameTest;

// Brings the application up and past its splash, so a test begins on the game screen with a loaded
// level. The base SetUp has to run first, because initApplication needs what it prepares.
class FrontEndCore : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        skipSplash();
        fe = FrontEnd::instance();
    }
    // Borrowed from the singleton and fetched again for each test; the fixture does not own it.
    FrontEnd* fe = nullptr;
};

// Derives from GameTest and not from FrontEndCore, so that no front end exists yet when the test
// asks for it.
class FrontEndScale : public GameTest, public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    // The size has to be set before the base SetUp, which creates the driver with it. The test's
    // first assertion checks that it took effect.
    void SetUp() override {
        screenWidth = GetParam().first;
        screenHeight = GetParam().second;
        GameTest::SetUp();
    }
};

// Sizes are laid out for 640 x 400 and scaled separately on each axis. At 800 x 600 the scales are
// 1.25 and 1.5, so the message scroll becomes 582 * 1.25 = 727.5 wide and 58 * 1.5 = 87 high.
TEST_P(FrontEndScale, BuiltOnFirstUseWithTheBackBuffersScale) {
    ASSERT_EQ(globalGfxDriver->width, screenWidth);
    FrontEnd* fe = FrontEnd::instance();
    EXPECT_EQ(FrontEnd::instance(), fe);
    const float sx = screenWidth / 640.0f, sy = screenHeight / 400.0f;
    EXPECT_FLOAT_EQ(fe->scaleX, sx);
    EXPECT_FLOAT_EQ(fe->scaleY, sy);
    ASSERT_NE(fe->messageScroll, nullptr);
    ASSERT_NE(fe->conversation.conversationScroll, nullptr);
    EXPECT_FLOAT_EQ(fe->messageScroll->width, 582.0f * sx);
    EXPECT_FLOAT_EQ(fe->messageScroll->height, 58.0f * sy);
    EXPECT_FLOAT_EQ(fe->conversation.conversationScroll->width, 328.0f * sx);
    EXPECT_FLOAT_EQ(fe->conversation.conversationScroll->height, 165.0f * sy);
    EXPECT_EQ(fe->messageScroll->font, "font5x6p");
    EXPECT_NE(fe->videoTexture, nullptr);
    EXPECT_NE(fe->systemTexture, nullptr);
    ASSERT_NE(fe->automap.pixelBuffer, nullptr);
    // The map's pixels must start out cleared. Counting the others gives one failure message
    // instead of one for each pixel.
    int nonZero = 0;
    for (int i = 0; i < FrontEnd::PIXEL_BUFFER_SIZE; ++i)
        nonZero += fe->automap.pixelBuffer[i] != 0;
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->actionMode, ACTION_NONE);
    EXPECT_EQ(fe->game.combatState, COMBAT_READY);
    EXPECT_EQ(fe->heldObject, nullptr);
    EXPECT_EQ(apptest::expectOnlyMissingDataErrors(lines()), 0) << "the five screens";
}

// The first size gives a scale of 1 and the second 2 on both axes. The third has different scales
// for x and y, so mixing up the axes would show.
INSTANTIATE_TEST_SUITE_P(Sizes, FrontEndScale,
                         ::testing::Values(std::make_pair(640, 400), std::make_pair(1280, 800),
                                           std::make_pair(800, 600)));

TEST_F(FrontEndCore, ActionModesToggleOnlyOnTheGameScreen) {
    // The steps build on each other, because the action mode carries over from row to row. Asking
    // for the current mode again switches it off, asking for another replaces it, and requests on
    // the map, conversation and cutscene screens leave ACTION_USE in place until the last row
    // switches it off.
    const struct {
        FrontEndMode screen;
        int request;
        ActionMode after;
    } steps[] = {
        {MODE_GAME, 1, ACTION_TALK},    {MODE_GAME, 1, ACTION_NONE}, {MODE_GAME, 4, ACTION_COMBAT},
        {MODE_GAME, 5, ACTION_USE},     {MODE_MAP, 2, ACTION_USE},   {MODE_CONVERSATION, 5, ACTION_USE},
        {MODE_CUTSCENE, 3, ACTION_USE}, {MODE_GAME, 5, ACTION_NONE},
    };
    for (const auto& s : steps) {
        fe->mode = s.screen;
        fe->toggleActionMode(s.request);
        EXPECT_EQ(fe->actionMode, s.after) << "screen " << s.screen << " request " << s.request;
    }
}

// Both objects have the same type, so the pointer comparisons are what tells them apart. A full
// cursor refuses a second object and keeps the first; passing null is the way to empty it, and it
// also succeeds when the cursor is already empty.
TEST_F(FrontEndCore, CursorHoldsOneObjectAndNullAlwaysEmptiesIt) {
    ZOLTObject* a = ZOLTObject::createByType(8);
    ZOLTObject* b = ZOLTObject::createByType(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(fe->setHeldObject(nullptr));
    EXPECT_EQ(fe->heldObject, nullptr);
    EXPECT_TRUE(fe->setHeldObject(a));
    EXPECT_FALSE(fe->setHeldObject(b));
    EXPECT_EQ(fe->heldObject, a);
    EXPECT_TRUE(fe->setHeldObject(nullptr));
    EXPECT_EQ(fe->heldObject, nullptr);
    EXPECT_TRUE(fe->setHeldObject(b));
    EXPECT_EQ(fe->heldObject, b);
}

TEST_F(FrontEndCore, MessagesGoIntoTheMessageScrollInTheirColour) {
    TextBox* scroll = fe->messageScroll;
    // The scroll already holds the welcome lines from the start, so the new line is found relative
    // to this count.
    const int before = scroll->lines.count;
    fe->addMessage("You see the ceiling.", UI_PALETTE[1]);
    ASSERT_EQ(scroll->lines.count, before + 1);
    EXPECT_EQ(scroll->lines[before], " You see the ceiling.");
    EXPECT_EQ(scroll->colors[before].r, 60.0f);
    EXPECT_EQ(scroll->colors[before].g, 40.0f);
    EXPECT_EQ(scroll->colors[before].b, 32.0f);
    EXPECT_FALSE(scroll->hasMore()) << "the window follows the newest line";
}

TEST_F(FrontEndCore, PaletteHoldsTheTenInterfaceColours) {
    // Channels run from 0 to 255 as floats. Alpha is left out of the table because it is 255 for
    // every entry.
    const float expected[UI_PALETTE_SIZE][3] = {
        {136, 192, 252}, {60, 40, 32},  {132, 68, 32}, {252, 252, 252}, {20, 40, 112},
        {196, 48, 40},   {252, 212, 0}, {88, 184, 64}, {100, 88, 168},  {108, 128, 132}};
    for (int i = 0; i < UI_PALETTE_SIZE; ++i) {
        EXPECT_EQ(UI_PALETTE[i].r, expected[i][0]) << i;
        EXPECT_EQ(UI_PALETTE[i].g, expected[i][1]) << i;
        EXPECT_EQ(UI_PALETTE[i].b, expected[i][2]) << i;
        EXPECT_EQ(UI_PALETTE[i].a, 255.0f) << i;
    }
}

TEST_F(FrontEndCore, FirstButtonReleaseStopsWalkingOnlyOnTheGameScreen) {
    for (FrontEndMode m : {MODE_MAP, MODE_CONVERSATION, MODE_GAME}) {
        // All eight flags are set again for each screen, so a screen that clears them cannot
        // influence the next round.
        for (bool& f : movementKeys.flags)
            f = true;
        fe->mode = m;
        fe->onFirstButton(true);
        int set = 0;
        for (bool f : movementKeys.flags)
            set += f;
        EXPECT_EQ(set, 8) << "a press leaves them: mode " << m;
        fe->onFirstButton(false);
        set = 0;
        for (bool f : movementKeys.flags)
            set += f;
        EXPECT_EQ(set, m == MODE_GAME ? 0 : 8) << "mode " << m;
    }
}

TEST_F(FrontEndCore, SecondButtonOnTheGameScreenRemembersThePress) {
    double mouse[3] = {123.0, 45.0, 0.0};
    globalInputDriver->setMousePosition(mouse);
    // Set by hand to show that a new press ends a drag left over from before.
    fe->game.dragging = true;
    fe->onSecondButton(true);
    EXPECT_EQ(fe->game.pressX, 123.0f);
    EXPECT_EQ(fe->game.pressY, 45.0f);
    EXPECT_TRUE(fe->game.secondButtonHeld);
    EXPECT_FALSE(fe->game.dragging);
    fe->onSecondButton(false);
    EXPECT_FALSE(fe->game.secondButtonHeld);

    // The release above has cleared the held flag, so a press that got through to the game screen
    // would show here.
    fe->mode = MODE_MAP;
    fe->onSecondButton(true);
    EXPECT_FALSE(fe->game.secondButtonHeld) << "the map ignores the second button";
}

TEST_F(FrontEndCore, NumberKeysChangeThePitchOnlyOnTheGameScreen) {
    Player* player = Player::instance();
    player->pitchStep = 0;
    for (FrontEndMode m : {MODE_MAP, MODE_CONVERSATION, MODE_CUTSCENE}) {
        fe->mode = m;
        fe->onNumberKey(3);
        EXPECT_EQ(player->pitchStep, 0) << "mode " << m;
    }
    fe->mode = MODE_GAME;
    // The first five presses take the pitch from 0 to its limit of 5 and the other three change
    // nothing. Key 2 then goes straight back to level, and key 1 takes one step down.
    for (int i = 0; i < 8; ++i)
        fe->onNumberKey(3);
    EXPECT_EQ(player->pitchStep, 5) << "within -5..5";
    fe->onNumberKey(2);
    EXPECT_EQ(player->pitchStep, 0);
    fe->onNumberKey(1);
    EXPECT_EQ(player->pitchStep, -1);
}

TEST_F(FrontEndCore, ModeNoScreenOwnsHandlesNothing) {
    // A corrupted mode value finds no screen: nothing walks, pitches, presses
    // or draws, and the mode is left as it is.
    Player* player = Player::instance();
    // One value just below the valid modes, one just past them and one far off, so a lookup that
    // checks only one end would be caught.
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        player->pitchStep = 0;
        for (bool& f : movementKeys.flags)
            f = true;
        fe->mode = static_cast<FrontEndMode>(bad);
        fe->update();
        fe->render();
        fe->onFirstButton(true);
        fe->onFirstButton(false);
        fe->onSecondButton(true);
        fe->onSecondButton(false);
        // On the game screen this key would raise the pitch by one, so a step of 0 afterwards
        // shows that it was not passed on.
        fe->onNumberKey(3);
        EXPECT_EQ(fe->mode, static_cast<FrontEndMode>(bad));
        EXPECT_EQ(player->pitchStep, 0);
        EXPECT_FALSE(fe->game.secondButtonHeld);
        int set = 0;
        for (bool f : movementKeys.flags)
            set += f;
        EXPECT_EQ(set, 8) << "no release reached the game screen";
    }
}

// Bound as a plain function, so it reaches the front end through the singleton and not through the
// fixture. It acts on the press alone; a release leaves the mode as it is.
void leaveForTheMap(InputEvent* event) {
    if (event->down)
        FrontEnd::instance()->mode = MODE_MAP;
}

TEST_F(FrontEndCore, UpdateRunsTheScreenOfTheModeThatHoldsAfterThePoll) {
    // A key whose handler leaves the game screen during the poll: the same
    // update no longer moves the player.
    gameKeyBindings->bind(25, leaveForTheMap); // P
    Player* player = Player::instance();
    movementKeys.flags[MovementKeys::FORWARD] = true;
    // The frame time is real time, so the sleeps are what gives the player a distance to walk.
    // Five updates have him moving before his place is noted.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Application::instance()->update();
    }
    const Vector3 walking = player->feet;
    // Injecting the key only queues it; the poll inside the next update delivers it to the
    // handler. The 50 ms pause before that update would give a visible step if the game screen
    // still ran.
    ASSERT_TRUE(zoltDinputInjectKey(25, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Application::instance()->update();
    EXPECT_EQ(fe->mode, MODE_MAP);
    EXPECT_EQ(player->feet, walking) << "no game update after the poll changed the screen";
    // The forward flag is still set, so the player moves again as soon as the screen is back. This
    // shows that the standstill came from the change of mode and not from lost input.
    fe->mode = MODE_GAME;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Application::instance()->update();
    EXPECT_NE(player->feet, walking);
}

} // namespace

namespace {

class MouseWalk : public FrontEndCore {
  protected:
    void mouseAt(float x, float y) {
        const double p[3] = {x, y, 0.0};
        globalInputDriver->setMousePosition(p);
    }
};

TEST_F(MouseWalk, WalkZonesAreScaledAndTheLowerIndexWinsOnASharedEdge) {
    ASSERT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);
    // The points at x = 218 and x = 332 lie where zone 1 meets zones 7 and 8, and the lower number
    // wins. The upper edge of zone 1 belongs to it: y = 35 is inside and 34.9 is not. Points in no
    // zone give 0.
    const struct {
        float x, y;
        int zone;
    } cases[] = {
        {275, 200, 0},   {275, 181, 0}, {275, 100, 1}, {275, 35, 1},  {275, 34.9f, 0}, {275, 260, 2},
        {150, 250, 3},   {400, 250, 4}, {150, 200, 5}, {400, 200, 6}, {150, 100, 7},   {400, 100, 8},
        {150, 35.5f, 0}, {500, 100, 0}, {20, 380, 0},  {218, 100, 1}, {332, 100, 1},
    };
    for (const auto& c : cases) {
        mouseAt(c.x, c.y);
        fe->updateHoverZone();
        EXPECT_EQ(fe->game.hoverZone, c.zone) << c.x << "," << c.y;
    }
    // The mouse is still at the last point of the table, (332, 100), which gave zone 1. These
    // three action modes put 11 in its place, while talking, tested next, keeps the walk zones.
    for (ActionMode m : {ACTION_PICKUP, ACTION_LOOK, ACTION_USE}) {
        fe->actionMode = m;
        fe->updateHoverZone();
        EXPECT_EQ(fe->game.hoverZone, 11) << m;
    }
    fe->actionMode = ACTION_TALK;
    mouseAt(275, 100);
    fe->updateHoverZone();
    EXPECT_EQ(fe->game.hoverZone, 1);
    // The mouse has not moved from a point in zone 1, so the 0 comes from the screen alone.
    fe->mode = MODE_MAP;
    fe->updateHoverZone();
    EXPECT_EQ(fe->game.hoverZone, 0) << "off the game screen";
}

TEST_F(MouseWalk, SpeedGrowsTowardTheTopAndTurnsTowardTheSides) {
    // In zones 1 and 8 the walk values fit (181 - y) / 90 held between 0.4 and 1: y = 136 gives 45
    // / 90 = 0.5, and y = 181 gives 0, raised to 0.4. Close to the top edge, at 35.5, it is 0. The
    // turn values fit the distance past x = 218 or x = 332 divided by 120, and at least 0.6: x =
    // 440 gives 108 / 120 = 0.9.
    const struct {
        float x, y;
        int zone;
        float walk, turn;
    } cases[] = {
        {275, 181, 1, 0.4f, 0.6f},      {275, 91, 1, 1.0f, 0.6f},    {275, 50, 1, 1.0f, 0.6f},
        {275, 136, 1, 0.5f, 0.6f},      {275, 35.5f, 1, 0.0f, 0.6f}, {275, 260, 2, 0.5f, 0.6f},
        {100, 200, 5, 0.0f, 0.983333f}, {200, 200, 5, 0.0f, 0.6f},   {440, 100, 8, 0.9f, 0.9f},
        {450, 100, 8, 0.9f, 0.983333f},
    };
    for (const auto& c : cases) {
        mouseAt(c.x, c.y);
        // Set directly and not worked out from the mouse, so the speeds are tested apart from the
        // zone lookup. The point (275, 181), for one, lies in no zone by the test above but is
        // computed here as zone 1.
        fe->game.hoverZone = c.zone;
        EXPECT_NEAR(fe->walkSpeedFromMouse(), c.walk, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(fe->turnSpeedFromMouse(), c.turn, 1e-5f) << c.x << "," << c.y;
    }
}

TEST_F(MouseWalk, HeldFirstButtonSetsTheZonesFlags) {
    // Character i of the string stands for flags[i]. The corner zones combine two others: 7 sets
    // the flags of zones 1 and 5, and 8 those of zones 1 and 6. Zones 3 and 4 set none.
    const struct {
        int zone;
        const char* flags;
    } cases[] = {
        {1, "10000000"}, {2, "01000000"}, {3, "00000000"}, {4, "00000000"},
        {5, "00100000"}, {6, "00010000"}, {7, "10100000"}, {8, "10010000"},
    };
    // The button is held once the poll has seen it.
    zoltDinputInjectMouseButton(0, true);
    globalInputDriver->poll(0);
    ASSERT_TRUE(globalInputDriver->isDown(MOUSE_BUTTON_LEFT));
    for (const auto& c : cases) {
        // All flags start set, so a zone has to clear those it does not use and not merely add its
        // own.
        for (bool& f : movementKeys.flags)
            f = true;
        fe->game.hoverZone = c.zone;
        fe->mouseWalk();
        std::string got;
        for (bool f : movementKeys.flags)
            got += f ? '1' : '0';
        EXPECT_EQ(got, c.flags) << "zone " << c.zone;
    }
    // Zone 0 leaves the flags of the last zone.
    fe->game.hoverZone = 0;
    // The loop ended with zone 8, whose flags are 10010000, and those must still be there after
    // this call.
    fe->mouseWalk();
    EXPECT_TRUE(movementKeys.flags[MovementKeys::FORWARD]);
}

// The zone alone would mean walking forward, but no button was injected, so the flags must stay
// clear.
TEST_F(MouseWalk, NoWalkingWithoutTheButton) {
    movementKeys.clearAll();
    fe->game.hoverZone = 1;
    fe->mouseWalk();
    EXPECT_FALSE(movementKeys.flags[MovementKeys::FORWARD]);
}

TEST_F(MouseWalk, CursorsAreTheModulesImagesDrawnAtTheMouse) {
    // Each cursor is its own 32 x 32 image of the module, one texel a pixel.
    for (int i = 0; i < FrontEnd::CURSOR_COUNT; ++i) {
        ASSERT_NE(fe->cursors[i], nullptr);
        EXPECT_EQ(fe->cursors[i]->texture, "uw1cursor" + std::to_string(i) + ".tga");
        EXPECT_EQ(fe->cursors[i]->width, 32.0f) << i;
        EXPECT_EQ(fe->cursors[i]->height, 32.0f) << i;
    }
    // In the game, in cursor mode, the hovered zone's cursor is drawn with its
    // top-left corner at the mouse: its pixels lie in the 32 x 32 square there.
    globalConfig->gameMode = true;
    ASSERT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);
    mouseAt(300, 150);
    Dx9Driver* driver = static_cast<Dx9Driver*>(globalGfxDriver);
    ASSERT_TRUE(driver->beginScene());
    // Black everywhere, so any pixel that is not black afterwards was drawn by the cursor.
    driver->clear(Color(0.0f, 0.0f, 0.0f, 255.0f), CLEAR_ALL);
    fe->renderCursor();
    driver->endScene();
    // Read before present, because Direct3D does not promise the contents of the back buffer once
    // it has been presented.
    const std::vector<u32> frame = testsupport::readBackBuffer(driver);
    driver->present();
    ASSERT_EQ(frame.size(), static_cast<size_t>(driver->width * driver->height));
    int inside = 0, outside = 0;
    for (int y = 0; y < driver->height; ++y) {
        for (int x = 0; x < driver->width; ++x) {
            // The mask drops the top byte, so only the colour decides whether a pixel counts as
            // drawn.
            if ((frame[static_cast<size_t>(y * driver->width + x)] & 0xFFFFFF) == 0)
                continue;
            // Half open on both axes: x from 300 to 331 and y from 150 to 181, which is 32 pixels
            // each way.
            const bool in = x >= 300 && x < 332 && y >= 150 && y < 182;
            (in ? inside : outside) += 1;
        }
    }
    // The square has 1,024 pixels, but the transparent parts of the image leave the black
    // background, so the test asks only for more than 40.
    EXPECT_GT(inside, 40) << "the cursor's image shows at the mouse";
    EXPECT_EQ(outside, 0);
}

} // namespace

namespace {

TEST_F(FrontEndCore, SecondButtonReleaseMakesThePanelsForgetThePressedItem) {
    ZOLTObject* item = ZOLTObject::createByType(8);
    PanelSet* panels = PanelSet::instance();
    // The game screen has to hand the release on to the panels for this to work. The item and slot
    // are set by hand, without a press before, and -1 is the slot number for none.
    ASSERT_EQ(panels->shownPanel, PANEL_INVENTORY);
    panels->pressedItem = item;
    panels->pressedSlot = 7;
    fe->onSecondButton(false);
    EXPECT_EQ(panels->pressedItem, nullptr);
    EXPECT_EQ(panels->pressedSlot, -1);
}

} // namespace

namespace {

class FrontEndCutscene : public FrontEndCore {
  protected:
    // A play list of one LPF file of three frames at ten frames a second.
    void addShow() {
        // The frame rate and the counts are left at their defaults, so the file says ten frames a
        // second and three frames. The whole show therefore lasts 0.3 seconds.
        lpftest::Lpf lpf;
        lpf.pages.resize(1);
        for (int m = 1; m <= 3; ++m)
            lpf.pages[0].records.push_back(lpftest::markFrame(m));
        add("three.lpf", lpftest::lpfBytes(lpf));
        add("show.cut", lpftest::cutBytes({"three.lpf"}));
    }
    // Writing the file is not enough: it also has to be registered with the file database for the
    // game to find it by name. A failed assertion here leaves only this helper, not the calling
    // test.
    void add(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testsupport::writeFile(dir.file(name), bytes));
        FileDatabase::instance()->addFile(dir.file(name));
    }
    // Frames of the game with the clock moved on by hand.
    void frames(int n, float step) {
        // Calls the front end's update directly, so no real time has to pass and the result does
        // not depend on the speed of the machine.
        for (int i = 0; i < n; ++i) {
            globalConfig->time += step;
            fe->update();
        }
    }
};

TEST_F(FrontEndCutscene, MissingListLeavesTheGameScreen) {
    fe->startCutscene("nosuchshow", -1, -1, true, true);
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->cutscene.cutscenePlayer, nullptr);
}

TEST_F(FrontEndCutscene, WholeShowReturnsToTheGameAtItsEnd) {
    addShow();
    // The last two arguments end up in returnAtEnd and fullScreenCutscene, in that order, as the
    // checks below show. The next test passes them the other way round.
    fe->startCutscene("show", -1, -1, true, false);
    ASSERT_EQ(fe->mode, MODE_CUTSCENE);
    ASSERT_NE(fe->cutscene.cutscenePlayer, nullptr);
    EXPECT_FALSE(fe->cutscene.fullScreenCutscene);
    EXPECT_TRUE(fe->cutscene.returnAtEnd);
    ASSERT_TRUE(globalGfxDriver->beginScene());
    fe->render();
    globalGfxDriver->endScene();
    // Twenty steps of 0.15 make 3 seconds, ten times the length of the show, so its end is
    // certainly passed.
    frames(20, 0.15f);
    EXPECT_EQ(fe->mode, MODE_GAME);
    EXPECT_EQ(fe->cutscene.cutscenePlayer, nullptr);
}

TEST_F(FrontEndCutscene, ShowWithoutReturnWaitsForAPressOfEitherButton) {
    addShow();
    // The second round starts a new show after the first was closed, so it also shows that a
    // finished cutscene can be followed by another.
    for (bool second : {false, true}) {
        fe->startCutscene("show", -1, -1, false, true);
        ASSERT_EQ(fe->mode, MODE_CUTSCENE);
        frames(20, 0.15f);
        EXPECT_EQ(fe->mode, MODE_CUTSCENE) << "the last picture stays";
        ASSERT_NE(fe->cutscene.cutscenePlayer, nullptr);
        if (second) {
            // Tried before the press, while the show is still up, since a press would close it and
            // hide whether a release does anything.
            fe->onSecondButton(false);
            EXPECT_EQ(fe->mode, MODE_CUTSCENE) << "releases do nothing";
            fe->onSecondButton(true);
        } else {
            fe->onFirstButton(true);
        }
        EXPECT_EQ(fe->mode, MODE_GAME);
        EXPECT_EQ(fe->cutscene.cutscenePlayer, nullptr);
    }
}

TEST_F(FrontEndCutscene, IntroKeyStartsTheIntroOnlyOnTheGameScreen) {
    addShow();
    add("intro.cut", lpftest::cutBytes({"three.lpf"}));
    // The event is built by hand and given straight to the handler, so neither the key binding nor
    // the poll takes part in this test.
    InputEvent e = {};
    e.code = 0x102E;
    e.down = true;
    fe->mode = MODE_MAP;
    onIntroKey(&e);
    EXPECT_EQ(fe->cutscene.cutscenePlayer, nullptr);
    fe->mode = MODE_GAME;
    onIntroKey(&e);
    EXPECT_EQ(fe->mode, MODE_CUTSCENE);
    EXPECT_TRUE(fe->cutscene.returnAtEnd);
    EXPECT_TRUE(fe->cutscene.fullScreenCutscene);
}

} // namespace

namespace {

// Fills in the pick by hand, so that actions can be tested without aiming the mouse at something
// in the world. The object passed to objectHit stays with its caller; the pick only points at it.
class GameScreenActions : public FrontEndCore {
  protected:
    // A pick as the world would have left it.
    void tileHit(int surface, int material) {
        fe->game.pick.hasHit = true;
        fe->game.pick.hitKind = PICK_HIT_TILE;
        fe->game.pick.hitObject = nullptr;
        fe->game.pick.surface = surface;
        fe->game.pick.material = material;
    }
    void objectHit(ZOLTObject* object) {
        fe->game.pick.hasHit = true;
        fe->game.pick.hitKind = PICK_HIT_OBJECT;
        fe->game.pick.hitObject = object;
    }
    // Gives an empty string when the scroll has no lines, because back() needs at least one.
    std::string lastLine() {
        TextBox* s = fe->messageScroll;
        return s->lines.count ? s->lines.back() : "";
    }
};

TEST_F(GameScreenActions, LookAtTilesAndRefusals) {
    // Taken from the loaded module, so the expected text follows its material list and is not
    // fixed here.
    const std::string first = " You see " + World::instance()->getMaterial(0)->description + ".";
    // Surface 2 is reported as the ceiling whatever its material; the other two use the material's
    // description. Material numbers outside the list, such as -1 and 500, give an empty message,
    // which the scroll stores as a single space.
    const struct {
        int surface, material;
        std::string line;
    } looks[] = {
        {2, 0, " You see the ceiling."},
        {1, 0, first},
        {0, 0, first},
        {1, -1, " "},
        {1, 500, " "},
        {1, -7, " "},
    };
    for (const auto& l : looks) {
        tileHit(l.surface, l.material);
        const int before = fe->messageScroll->lines.count;
        fe->performAction(ACT_LOOK);
        EXPECT_EQ(fe->messageScroll->lines.count, before + 1);
        EXPECT_EQ(lastLine(), l.line) << l.surface << " " << l.material;
    }
    // The pick still holds the last tile from the loop, so this is an attempt to talk to a wall or
    // floor.
    fe->performAction(ACT_TALK);
    EXPECT_EQ(lastLine(), " You cannot talk to that!");

    ZOLTObject* scenery = ZOLTObject::createByType(8);
    ZOLTObject* key = ZOLTObject::createByType(10);
    objectHit(scenery);
    fe->game.readiedObject = key;
    fe->performAction(ACT_USE);
    EXPECT_EQ(lastLine(), " You cannot use that here.");
    EXPECT_EQ(fe->game.readiedObject, key) << "kept for another try";

    const int before = fe->messageScroll->lines.count;
    fe->game.pick.hasHit = false;
    // The readied key is still set, so this also covers using it on nothing: without a hit, no
    // action may add a line.
    for (int kind = 0; kind <= 5; ++kind)
        fe->performAction(static_cast<ActionKind>(kind));
    EXPECT_EQ(fe->messageScroll->lines.count, before) << "no hit, no action";
}

TEST_F(GameScreenActions, PickupTakesOnlyPickableObjectsOntoAnEmptyCursor) {
    ZOLTObject* a = ZOLTObject::createByType(8);
    ZOLTObject* b = ZOLTObject::createByType(8);
    a->pickable = true;
    b->pickable = true;
    objectHit(a);
    // Tried first with the flag off, so the refusal comes from the object and not from the cursor,
    // which is still empty. With the flag on, the same pick succeeds.
    a->pickable = false;
    fe->performAction(ACT_PICKUP);
    EXPECT_EQ(fe->heldObject, nullptr);
    a->pickable = true;
    fe->performAction(ACT_PICKUP);
    EXPECT_EQ(fe->heldObject, a);
    // This object is pickable too, so only the full cursor can be the reason for the refusal.
    objectHit(b);
    fe->performAction(ACT_PICKUP);
    EXPECT_EQ(fe->heldObject, a) << "one object on the cursor";
}

TEST_F(GameScreenActions, DragFromThePanelsNeverActsOnAnEarlierPick) {
    ZOLTObject* item = ZOLTObject::createByType(8);
    item->pickable = true;
    objectHit(item); // an earlier click's pick
    double away[3] = {400.0, 300.0, 0.0};
    globalInputDriver->setMousePosition(away);
    fe->onSecondButton(true); // over no element of the view: no pick made
    // Set after the press because a press clears the flag. It stands for a drag that began on a
    // panel.
    fe->game.dragging = true;
    // Ending a drag can pick up what the pick points at, so the press must already have dropped
    // the earlier hit. Otherwise the item would land on the cursor.
    fe->onSecondButton(false);
    EXPECT_EQ(fe->heldObject, nullptr);
    EXPECT_FALSE(fe->game.pick.hasHit);
}

TEST_F(GameScreenActions, NoDragWithoutTheSecondButtonDown) {
    // A press whose release went to another screen.
    fe->game.secondButtonHeld = true;
    fe->game.pressX = 0.0f;
    fe->game.pressY = 0.0f;
    double away[3] = {300.0, 200.0, 0.0};
    globalInputDriver->setMousePosition(away);
    // The mouse is far from the remembered press point, which would count as a drag if the button
    // were down. The driver does not report it as down, and that has to outweigh the stale flag.
    fe->updateGame();
    EXPECT_FALSE(fe->game.dragging);
}

TEST_F(GameScreenActions, ChargeFillsTheGemThenCyclesAndTheStrikeEnds) {
    fe->actionMode = ACTION_COMBAT;
    fe->game.combatState = COMBAT_CHARGING;
    // The gem follows the step number n up to 13 and then runs round the last four pictures as 10
    // + (n - 1) % 4. Step 14 gives 10 + 1 = 11, step 16 gives 13 and step 17 starts again at 10.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 11, 12, 13, 10, 11, 12};
    for (int n = 0; n < 20; ++n) {
        // Half a step into step n of 9 a second.
        fe->game.chargeStartTime = globalConfig->time - (n + 0.5f) / 9.0f;
        fe->updateGame();
        EXPECT_EQ(fe->game.powerGem, expected[n]) << n;
        // The charge itself does not cycle with the gem: it grows by one a step and stays at 13.
        EXPECT_EQ(fe->game.charge, n < 13 ? n : 13) << n;
    }
    // A strike left pending outside combat mode for a minute ends at once.
    fe->game.combatState = COMBAT_STRIKING;
    fe->game.struck = false;
    fe->game.strikeStartTime = globalConfig->time - 60.0f;
    fe->updateGame();
    // One update both marks the blow as struck and returns to the ready state, with the gem back
    // at 0.
    EXPECT_TRUE(fe->game.struck);
    EXPECT_EQ(fe->game.combatState, COMBAT_READY);
    EXPECT_EQ(fe->game.powerGem, 0);
}

} // namespace
