// The game's binding table and its handlers: which code reaches which
// handler, the movement flags, E and Q by mode, the level keys, digits,
// action modes, F5 and Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AppTestSupport.h"
#include "shell/KeyBindingTable.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/World.h"
#include "zolt_platform/dinput_testing.h"

namespace {

// Builds the binding table without the application and only looks codes up; no handler runs here.
// A code is the key's number plus modifier bits, so 0x1011 is key 17 (0x11) with 0x1000 added and
// must not be found as plain 17.
TEST(GameKeyBindings, EveryCodeReachesItsHandlerAndNothingElseIsBound) {
    createGameKeyBindings();
    KeyBindingTable* table = gameKeyBindings;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->modifierMask, MODIFIER_LSHIFT | MODIFIER_LCTRL | MODIFIER_LALT);
    ASSERT_EQ(table->listeners.count, 1);
    EXPECT_EQ(table->listeners[0], &onAnyKey);
    EXPECT_TRUE(table->translateAscii);
    EXPECT_FALSE(table->keyRepeat);

    struct Case {
        u16 code;
        // A null handler also decides the expected return value of findHandler in the loop below.
        KeyHandler handler; // null: unbound
    };
    const Case cases[] = {
        {1, onQuitKey},
        {63, onGameModeKey},
        {57, onJumpKey},
        {36, onJumpKey},
        {0x1024, onForwardJumpKey},
        {0x103C, onActionModeKey},
        {0x1040, onActionModeKey},
        {0x103F, onActionModeKey},
        {11, onDigitKey},
        {2, onDigitKey},
        {10, onDigitKey},
        {50, onMapKey},
        {0x102E, onIntroKey},
        {78, onNextLevelKey},
        {74, onPreviousLevelKey},
        {241, onFirstMouseButton},
        {242, onSecondMouseButton},
        {200, onForwardKey},
        {208, onBackwardKey},
        {203, onLeftKey},
        {205, onRightKey},
        {17, onForwardKey},
        {31, onBackwardKey},
        {30, onLeftKey},
        {32, onRightKey},
        {16, onKeyQ},
        {18, onKeyE},
        // Left Shift changes the code: these are not bound.
        {0x1011, nullptr},
        {0x1002, nullptr},
        {0x103B, nullptr},
        {0x1041, nullptr},
        {46, nullptr},
        {60, nullptr},
        {243, nullptr},
        {0x0411, nullptr},
    };
    for (const Case& c : cases) {
        KeyHandler found = nullptr;
        const bool bound = table->findHandler(c.code, found);
        EXPECT_EQ(bound, c.handler != nullptr) << "code 0x" << std::hex << c.code;
        if (c.handler) {
            EXPECT_EQ(found, c.handler) << "code 0x" << std::hex << c.code;
        }
    }
}

// Fixture for calling the handlers in a started application. The base SetUp runs first, then
// initApplication, and only then is the front end fetched. The movement flags are global, so they
// are cleared here to keep one test's held keys out of the next.
class GameKeys : public apptest::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        initApplication();
        skipSplash();
        frontEnd = FrontEnd::instance();
        movementKeys.clearAll();
    }
    // Calls the handler directly, past both the table and the driver's poll, so the code need not
    // be one bound to that handler; some movement tests pass 0. Event fields other than code and
    // down stay zero.
    static void send(KeyHandler handler, u16 code, bool down) {
        InputEvent e = {};
        e.code = code;
        e.down = down;
        handler(&e);
    }
    FrontEnd* frontEnd = nullptr;
};

// Writes the flags in array order, index 0 leftmost: "00010000" means only flags[3] is set, the
// one for moving right.
std::string flagString() {
    std::string s;
    for (bool f : movementKeys.flags)
        s += f ? '1' : '0';
    return s;
}

// A press clears the opposite flag, so W then S leaves only backward, and letting S go does not
// bring W back. Letting A go while D is held leaves D alone. Presses are ignored on the map, but
// releases count there and in a conversation too; otherwise a key let go there would keep the
// player walking after the return to the game.
TEST_F(GameKeys, MovementFlagSequences) {
    struct Step {
        KeyHandler handler;
        bool down;
        FrontEndMode mode; // the screen while the event arrives
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* flags; // 0 forward .. 7 Q
    };
    const Case cases[] = {
        {"W", {{onForwardKey, true, MODE_GAME}}, "10000000"},
        {"W then S", {{onForwardKey, true, MODE_GAME}, {onBackwardKey, true, MODE_GAME}}, "01000000"},
        {"W, S, S up",
         {{onForwardKey, true, MODE_GAME},
          {onBackwardKey, true, MODE_GAME},
          {onBackwardKey, false, MODE_GAME}},
         "00000000"},
        {"A then D", {{onLeftKey, true, MODE_GAME}, {onRightKey, true, MODE_GAME}}, "00010000"},
        {"D then A up", {{onRightKey, true, MODE_GAME}, {onLeftKey, false, MODE_GAME}}, "00010000"},
        {"press on the map", {{onForwardKey, true, MODE_MAP}}, "00000000"},
        {"held into the map and let go there",
         {{onForwardKey, true, MODE_GAME}, {onForwardKey, false, MODE_MAP}},
         "00000000"},
        {"let go during a conversation",
         {{onLeftKey, true, MODE_GAME},
          {onRightKey, true, MODE_GAME},
          {onRightKey, false, MODE_CONVERSATION}},
         "00000000"},
    };
    for (const Case& c : cases) {
        movementKeys.clearAll();
        for (const Step& s : c.steps) {
            frontEnd->mode = s.mode;
            send(s.handler, 0, s.down);
        }
        frontEnd->mode = MODE_GAME;
        EXPECT_EQ(flagString(), c.flags) << c.name;
    }
}

// On the map a press leaves the reduced factors alone; on the game screen even a release puts both
// back to 1.
TEST_F(GameKeys, MovementKeysRestoreFullSpeedOnTheGameScreen) {
    Player* player = Player::instance();
    player->speedFactor = 0.4f;
    player->turnFactor = 0.6f;
    frontEnd->mode = MODE_MAP;
    send(onForwardKey, 17, true);
    EXPECT_EQ(player->speedFactor, 0.4f);
    frontEnd->mode = MODE_GAME;
    send(onForwardKey, 17, false);
    EXPECT_EQ(player->speedFactor, 1.0f);
    EXPECT_EQ(player->turnFactor, 1.0f);
}

// Flags 6 and 7 belong to E and Q. With collision off, or with the cursor showing, a press sets
// its own flag and clears the other's. With collision on and mouse look active it leaves the other
// alone: E pressed while Q is held gives "00000001".
TEST_F(GameKeys, EAndQMoveOnlyInFlyModeOrWithTheCursor) {
    struct Case {
        bool collision;
        bool cursor;
        KeyHandler handler;
        const char* flags; // the opposite key was held before the press
    };
    const Case cases[] = {
        {false, false, onKeyE, "00000010"},
        {false, false, onKeyQ, "00000001"},
        {true, true, onKeyE, "00000010"},
        {true, true, onKeyQ, "00000001"},
        // Walking with mouse look: the press only clears its own flag.
        {true, false, onKeyE, "00000001"},
        {true, false, onKeyQ, "00000010"},
    };
    // After init the game mode put the cursor on top of the view.
    ASSERT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);
    for (const Case& c : cases) {
        movementKeys.clearAll();
        movementKeys.flags[c.handler == onKeyE ? MovementKeys::KEY_Q : MovementKeys::KEY_E] = true;
        globalConfig->collision = c.collision;
        // The view mode lies on top of the cursor mode just for this one call. The matching pop
        // must follow, or later cases that expect the cursor would run under mouse look.
        if (!c.cursor)
            MouseControl::pushMode(MOUSE_MODE_VIEW);
        send(c.handler, 0, true);
        if (!c.cursor)
            MouseControl::popMode();
        EXPECT_EQ(flagString(), c.flags) << "collision " << c.collision << " cursor " << c.cursor;
    }
}

TEST_F(GameKeys, LevelKeysWrapAroundAndActOnlyOnTheGameScreen) {
    World* world = World::instance();
    ASSERT_EQ(world->maps.count, 2) << "the demo module has two levels";
    ASSERT_EQ(world->currentLevel, 0);
    send(onPreviousLevelKey, 74, true);
    EXPECT_EQ(world->currentLevel, 1) << "minus on the first level goes to the last";
    send(onNextLevelKey, 78, true);
    EXPECT_EQ(world->currentLevel, 0) << "plus on the last level goes to the first";
    send(onNextLevelKey, 78, false);
    EXPECT_EQ(world->currentLevel, 0) << "releases do nothing";
    for (FrontEndMode m : {MODE_CONVERSATION, MODE_MAP, MODE_CUTSCENE}) {
        frontEnd->mode = m;
        // One step forward and two back make an odd number of steps, because with two levels an
        // even number would end where it began. If the keys acted here, the level would go 0, 1,
        // 0, 1 and the check would fail.
        send(onNextLevelKey, 78, true);
        send(onPreviousLevelKey, 74, true);
        send(onPreviousLevelKey, 74, true);
        EXPECT_EQ(world->currentLevel, 0) << "mode " << m;
    }
}

// The player keeps his x and z on the other level: walking, he is put on
// its floor there, or flies where that is rock; flying, he stays where he is.
TEST_F(GameKeys, LevelKeysInGameModePutThePlayerOnTheNewLevelsFloor) {
    World* world = World::instance();
    Application* app = Application::instance();
    Player* player = Player::instance();
    ASSERT_TRUE(app->gameMode);
    // The cellar of the first level (floor two steps up) lies below the deep
    // cave of the second (three steps up).
    const float x = 11.5f * 375.0f, z = 19.5f * 375.0f;
    // The height 175 is two steps of 62.5 plus 50. On the next level three steps plus 50 give
    // 237.5, so the change of level raises the player by one step while x and z stay the same.
    player->setPosition(Vector3(x, 175.0f, z));
    send(onNextLevelKey, 78, true);
    ASSERT_EQ(world->currentLevel, 1);
    EXPECT_TRUE(app->gameMode);
    EXPECT_EQ(player->feet, Vector3(x, 3 * 62.5f + 50.0f, z));
    EXPECT_EQ(MouseControl::modeStack.count, 2) << "one cursor mode on the view, as before";
    EXPECT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_CURSOR);
    send(onPreviousLevelKey, 74, true);
    ASSERT_EQ(world->currentLevel, 0);
    EXPECT_TRUE(app->gameMode);
    EXPECT_EQ(player->feet, Vector3(x, 2 * 62.5f + 50.0f, z));
    EXPECT_EQ(MouseControl::modeStack.count, 2);

    // The start hall lies over the second level's rock.
    const Vector3 hall(11992.0f, 175.0f, 845.0f);
    player->setPosition(hall);
    send(onNextLevelKey, 78, true);
    ASSERT_EQ(world->currentLevel, 1);
    EXPECT_FALSE(app->gameMode) << "no floor below: fly mode";
    EXPECT_FALSE(globalConfig->collision);
    EXPECT_EQ(player->feet, hall);
    EXPECT_EQ(MouseControl::modeStack.count, 1);
    EXPECT_EQ(MouseControl::getCurrentModeType(), MOUSE_MODE_VIEW);

    // Flying changes level without touching the player.
    send(onPreviousLevelKey, 74, true);
    // Fly mode persists: going back to the level that has the hall does not return to walking. It
    // takes the F5 press below to do that.
    ASSERT_EQ(world->currentLevel, 0);
    EXPECT_FALSE(app->gameMode);
    EXPECT_EQ(player->feet, hall);
    EXPECT_EQ(MouseControl::modeStack.count, 1);
    send(onGameModeKey, 63, true);
    EXPECT_TRUE(app->gameMode);
    EXPECT_EQ(MouseControl::modeStack.count, 2);
}

// The digit is the code minus one, except that code 11 stands for 0. The pitch step runs 0, -1, -2
// on key 1, back to -1 on key 3 and to 0 on key 2.
TEST_F(GameKeys, DigitsReachTheFrontEndAsTheirNumbers) {
    Player* player = Player::instance();
    player->pitchStep = 0;
    send(onDigitKey, 2, true); // key 1
    EXPECT_EQ(player->pitchStep, -1);
    send(onDigitKey, 2, true);
    EXPECT_EQ(player->pitchStep, -2);
    send(onDigitKey, 4, true); // key 3
    EXPECT_EQ(player->pitchStep, -1);
    send(onDigitKey, 3, true); // key 2
    EXPECT_EQ(player->pitchStep, 0);
    // Key 3 raises the step, so a release that was acted on would show as 1 instead of 0. The
    // press on the map further down uses the same key.
    send(onDigitKey, 4, false);
    EXPECT_EQ(player->pitchStep, 0) << "releases do nothing";
    for (u16 code : {5, 6, 7, 8, 9, 10, 11}) {
        send(onDigitKey, code, true);
        EXPECT_EQ(player->pitchStep, 0) << "keys 4 to 9 and 0 leave the pitch: code " << code;
    }
    frontEnd->mode = MODE_MAP;
    send(onDigitKey, 4, true);
    EXPECT_EQ(player->pitchStep, 0) << "number keys do nothing on the map";
}

TEST_F(GameKeys, ShiftFunctionKeysToggleTheActionModesOnTheGameScreen) {
    const struct {
        u16 code;
        ActionMode after;
    } steps[] = {
        {0x103C, ACTION_TALK},   {0x103C, ACTION_NONE}, {0x103D, ACTION_PICKUP}, {0x103E, ACTION_LOOK},
        {0x103F, ACTION_COMBAT}, {0x1040, ACTION_USE},  {0x1040, ACTION_NONE},
    };
    // The steps share one running state, so their order matters. Pressing the code of the active
    // mode turns it off, while another code replaces the mode at once: pickup goes straight to
    // look without passing through none.
    for (const auto& s : steps) {
        send(onActionModeKey, s.code, true);
        EXPECT_EQ(frontEnd->actionMode, s.after) << std::hex << s.code;
    }
    frontEnd->mode = MODE_MAP;
    send(onActionModeKey, 0x103C, true);
    EXPECT_EQ(frontEnd->actionMode, ACTION_NONE) << "not outside the game screen";
}

TEST_F(GameKeys, EscapeQuitsAndStopsTheEngine) {
    send(onQuitKey, 1, false);
    EXPECT_FALSE(globalConfig->quit);
    send(onQuitKey, 1, true);
    EXPECT_TRUE(globalConfig->quit);
    EXPECT_FALSE(globalConfig->running);
}

TEST_F(GameKeys, F5TogglesTheApplicationsModeAndItsMouseMode) {
    Application* app = Application::instance();
    ASSERT_TRUE(app->gameMode) << "the demo's start tile has a floor";
    ASSERT_EQ(MouseControl::modeStack.count, 2);
    // The test starts in game mode, so the first press leaves it, turns collision off and takes
    // the cursor mode off the stack. The release in between must be ignored, or the second press
    // would toggle from the wrong state.
    send(onGameModeKey, 63, true);
    EXPECT_FALSE(app->gameMode);
    EXPECT_FALSE(globalConfig->collision);
    EXPECT_EQ(MouseControl::modeStack.count, 1);
    send(onGameModeKey, 63, false);
    EXPECT_FALSE(app->gameMode);
    send(onGameModeKey, 63, true);
    EXPECT_TRUE(app->gameMode);
    EXPECT_EQ(MouseControl::modeStack.count, 2);
}

TEST_F(GameKeys, HeldKeyWalksThePlayerThroughTheRealPoll) {
    // W through the input driver: the poll at the start of the front end's
    // update runs the handler, and the same update moves the player.
    Player* player = Player::instance();
    const Vector3 start = player->feet;
    ASSERT_TRUE(zoltDinputInjectKey(17, true));
    // The pauses add up to at least 150 ms of real time, and each update polls the driver again
    // while the key is still held.
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Application::instance()->update();
    }
    EXPECT_TRUE(movementKeys.flags[MovementKeys::FORWARD]);
    ASSERT_TRUE(zoltDinputInjectKey(17, false));
    Application::instance()->update();
    EXPECT_FALSE(movementKeys.flags[MovementKeys::FORWARD]);
    // The demo's start looks along +z.
    EXPECT_GT(player->feet.z, start.z + 10.0f);
    EXPECT_NEAR(player->feet.x, start.x, 1.0f);
}

} // namespace
