#include "frontend/GameKeys.h"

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
    // Left Shift + F2 to F6 (DIK 60 to 64) choose the modes 1 to 5.
    const int key = event->code & 0xFF;
    if (key < 60 || key > 64)
        return;
    FrontEnd::instance()->toggleActionMode(key - 59);
}

void onDigitKey(InputEvent* event) {
    if (!event->down)
        return;
    // DIK 2 to 10 are the keys 1 to 9, DIK 11 the key 0.
    const int key = event->code & 0xFF;
    if (key < 2 || key > 11)
        return;
    FrontEnd::instance()->onNumberKey(key == 11 ? 0 : key - 1);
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
        {1, onQuitKey},
        {63, onGameModeKey},
        {57, onJumpKey},
        {36, onJumpKey},
        {MODIFIER_LSHIFT + 36, onForwardJumpKey},
        {MODIFIER_LSHIFT + 60, onActionModeKey},
        {MODIFIER_LSHIFT + 61, onActionModeKey},
        {MODIFIER_LSHIFT + 62, onActionModeKey},
        {MODIFIER_LSHIFT + 63, onActionModeKey},
        {MODIFIER_LSHIFT + 64, onActionModeKey},
        {11, onDigitKey},
        {2, onDigitKey},
        {3, onDigitKey},
        {4, onDigitKey},
        {5, onDigitKey},
        {6, onDigitKey},
        {7, onDigitKey},
        {8, onDigitKey},
        {9, onDigitKey},
        {10, onDigitKey},
        {50, onMapKey},
        {MODIFIER_LSHIFT + 46, onIntroKey},
        {78, onNextLevelKey},
        {74, onPreviousLevelKey},
        {MOUSE_BUTTON_LEFT, onFirstMouseButton},
        {MOUSE_BUTTON_RIGHT, onSecondMouseButton},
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
