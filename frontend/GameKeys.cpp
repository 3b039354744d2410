#include "frontend/GameKeys.h"

#include <dinput.h>

#include "core/Config.h"
#include "frontend/Application.h"
#include "frontend/FrontEnd.h"
#include "shell/ButtonCode.h"
#include "shell/ButtonModifier.h"
#include "shell/InputEvent.h"
#include "shell/KeyBindingTable.h"
#include "shell/MouseControl.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/World.h"

namespace {

bool inGameScreen() {
    return FrontEnd::instance()->mode == MODE_GAME;
}

// Keyboard movement always runs at full speed (mouse walking slows it). A
// release clears its flag in every screen, so a key let go while the map or
// a conversation was up does not leave the player walking on his own
// afterwards; true when a press may set its flag (the game screen only).
bool movementKeyEvent(InputEvent* event, int flag) {
    const bool game = inGameScreen();
    if (game) {
        Player* player = Player::instance();
        player->speedFactor = 1.0f;
        player->turnFactor = 1.0f;
    }
    if (!event->down) {
        movementKeys.flags[flag] = false;
        return false;
    }
    return game;
}

// A press sets the flag and clears its opposite.
void movementKey(InputEvent* event, int flag, int opposite) {
    if (!movementKeyEvent(event, flag))
        return;
    movementKeys.flags[flag] = true;
    movementKeys.flags[opposite] = false;
}

// E and Q move up and down only where that means something: in fly mode, or
// with the pointer on screen.
void verticalKey(InputEvent* event, int flag, int opposite) {
    if (!movementKeyEvent(event, flag))
        return;
    if (!globalConfig->collision || MouseControl::getCurrentModeType() == MOUSE_MODE_CURSOR) {
        movementKeys.flags[flag] = true;
        movementKeys.flags[opposite] = false;
    } else {
        movementKeys.flags[flag] = false;
    }
}

} // namespace

void onQuitKey(InputEvent* event) {
    if (!event->down)
        return;
    globalConfig->quit = true;
    globalConfig->running = false;
}

void onGameModeKey(InputEvent* event) {
    if (!event->down)
        return;
    Application* application = Application::instance();
    application->setGameMode(!application->gameMode);
}

void onJumpKey(InputEvent* event) {
    if (event->down && inGameScreen())
        Player::instance()->jump();
}

void onForwardJumpKey(InputEvent* event) {
    if (event->down && inGameScreen())
        Player::instance()->jumpForward();
}

void onActionModeKey(InputEvent* event) {
    if (!event->down)
        return;
    // Left Shift + F2 to F6 choose the modes 1 to 5.
    const int key = event->code & 0xFF;
    if (key < DIK_F2 || key > DIK_F6)
        return;
    FrontEnd::instance()->toggleActionMode(key - DIK_F2 + 1);
}

void onDigitKey(InputEvent* event) {
    if (!event->down)
        return;
    // The scan codes run 1 to 9, then 0.
    const int key = event->code & 0xFF;
    if (key < DIK_1 || key > DIK_0)
        return;
    FrontEnd::instance()->onNumberKey(key == DIK_0 ? 0 : key - DIK_1 + 1);
}

void onMapKey(InputEvent* event) {
    if (!event->down)
        return;
    FrontEnd::instance()->toggleMap();
}

void onIntroKey(InputEvent* event) {
    if (!event->down || !inGameScreen())
        return;
    FrontEnd::instance()->startCutscene("intro", -1, -1, true, true);
}

// The level keys act only on the game screen: a level switched during a
// conversation would send the critter's items and door changes to the new
// level.
namespace {

// The player keeps his x and z on the new level, which there may lie inside
// rock or high above the floor: walking, he is put on the floor below as on
// entering game mode, or flies where there is none. Flying, he stays put.
void changeLevel(int level) {
    World::instance()->setLevel(level);
    Application* application = Application::instance();
    if (application->gameMode)
        application->setGameMode(true);
}

} // namespace

void onNextLevelKey(InputEvent* event) {
    if (!event->down || !inGameScreen())
        return;
    World* world = World::instance();
    const int count = world->maps.count;
    if (count <= 0)
        return;
    changeLevel((world->currentLevel + 1) % count);
}

void onPreviousLevelKey(InputEvent* event) {
    if (!event->down || !inGameScreen())
        return;
    World* world = World::instance();
    int level = world->currentLevel - 1;
    if (level < 0)
        level = world->maps.count - 1;
    changeLevel(level);
}

void onFirstMouseButton(InputEvent* event) {
    FrontEnd::instance()->onFirstButton(event->down);
}

void onSecondMouseButton(InputEvent* event) {
    FrontEnd::instance()->onSecondButton(event->down);
}

void onForwardKey(InputEvent* event) {
    movementKey(event, MovementKeys::FORWARD, MovementKeys::BACK);
}

void onBackwardKey(InputEvent* event) {
    movementKey(event, MovementKeys::BACK, MovementKeys::FORWARD);
}

void onLeftKey(InputEvent* event) {
    movementKey(event, MovementKeys::LEFT, MovementKeys::RIGHT);
}

void onRightKey(InputEvent* event) {
    movementKey(event, MovementKeys::RIGHT, MovementKeys::LEFT);
}

void onKeyE(InputEvent* event) {
    verticalKey(event, MovementKeys::KEY_E, MovementKeys::KEY_Q);
}

void onKeyQ(InputEvent* event) {
    verticalKey(event, MovementKeys::KEY_Q, MovementKeys::KEY_E);
}

void onAnyKey(InputEvent* event) {
    if (!event->down)
        return;
    // Before the front end exists there is no typed answer to feed.
    if (FrontEnd* frontEnd = FrontEnd::built())
        frontEnd->onTextInput(event);
}

void bindGameKeys(KeyBindingTable& table) {
    table.addModifier(MODIFIER_LSHIFT);
    table.addModifier(MODIFIER_LCTRL);
    table.addModifier(MODIFIER_LALT);

    struct Binding {
        u16 code;
        KeyHandler handler;
    };
    static const Binding BINDINGS[] = {
        {DIK_ESCAPE, onQuitKey},
        {DIK_F5, onGameModeKey},
        {DIK_SPACE, onJumpKey},
        {DIK_J, onJumpKey},
        {MODIFIER_LSHIFT + DIK_J, onForwardJumpKey},
        {MODIFIER_LSHIFT + DIK_F2, onActionModeKey},
        {MODIFIER_LSHIFT + DIK_F3, onActionModeKey},
        {MODIFIER_LSHIFT + DIK_F4, onActionModeKey},
        {MODIFIER_LSHIFT + DIK_F5, onActionModeKey},
        {MODIFIER_LSHIFT + DIK_F6, onActionModeKey},
        {DIK_0, onDigitKey},
        {DIK_1, onDigitKey},
        {DIK_2, onDigitKey},
        {DIK_3, onDigitKey},
        {DIK_4, onDigitKey},
        {DIK_5, onDigitKey},
        {DIK_6, onDigitKey},
        {DIK_7, onDigitKey},
        {DIK_8, onDigitKey},
        {DIK_9, onDigitKey},
        {DIK_M, onMapKey},
        {MODIFIER_LSHIFT + DIK_C, onIntroKey},
        {DIK_ADD, onNextLevelKey},
        {DIK_SUBTRACT, onPreviousLevelKey},
        {MOUSE_BUTTON_LEFT, onFirstMouseButton},
        {MOUSE_BUTTON_RIGHT, onSecondMouseButton},
        {DIK_UP, onForwardKey},
        {DIK_DOWN, onBackwardKey},
        {DIK_LEFT, onLeftKey},
        {DIK_RIGHT, onRightKey},
        {DIK_W, onForwardKey},
        {DIK_S, onBackwardKey},
        {DIK_A, onLeftKey},
        {DIK_D, onRightKey},
        {DIK_Q, onKeyQ},
        {DIK_E, onKeyE},
    };
    for (const Binding& b : BINDINGS)
        table.bind(b.code, b.handler);

    table.addListener(onAnyKey);
    table.translateAscii = true;
    table.keyRepeat = false;
}

KeyBindingTable* gameKeyBindings = nullptr;

void createGameKeyBindings() {
    gameKeyBindings = new KeyBindingTable();
    bindGameKeys(*gameKeyBindings);
}
