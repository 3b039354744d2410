// The game's keyboard and mouse: the one binding table start-up installs in
// the input driver, and the handlers it calls. Handlers run inside the input
// poll at the start of every front-end update.
#pragma once

class KeyBindingTable;
struct InputEvent;

// The game's binding table, built by start-up before the input driver exists.
extern KeyBindingTable* gameKeyBindings;

// A new table into gameKeyBindings, filled by bindGameKeys. Once, at start-up.
void createGameKeyBindings();
// Left Shift, Ctrl and Alt honoured (the right-hand ones leave codes as they
// are), every game binding, the listener, character translation on and key
// repeat off.
void bindGameKeys(KeyBindingTable& table);

// The handlers, reachable for tests; only the table calls them in the game.
void onQuitKey(InputEvent* event);
void onGameModeKey(InputEvent* event);
void onJumpKey(InputEvent* event);
void onForwardJumpKey(InputEvent* event);
void onActionModeKey(InputEvent* event);
void onDigitKey(InputEvent* event);
void onMapKey(InputEvent* event);
void onIntroKey(InputEvent* event);
void onNextLevelKey(InputEvent* event);
void onPreviousLevelKey(InputEvent* event);
void onFirstMouseButton(InputEvent* event);
void onSecondMouseButton(InputEvent* event);
void onForwardKey(InputEvent* event);
void onBackwardKey(InputEvent* event);
void onLeftKey(InputEvent* event);
void onRightKey(InputEvent* event);
void onKeyE(InputEvent* event);
void onKeyQ(InputEvent* event);
// Hears every event after its handler.
void onAnyKey(InputEvent* event);
