// The colours of player-visible text (0..255), and the entries the game
// prints in by name.
#pragma once

#include "core/Color.h"

constexpr int UI_PALETTE_SIZE = 10;

inline constexpr Color UI_PALETTE[UI_PALETTE_SIZE] = {
    Color(136.0f, 192.0f, 252.0f, 255.0f), Color(60.0f, 40.0f, 32.0f, 255.0f),
    Color(132.0f, 68.0f, 32.0f, 255.0f),   Color(252.0f, 252.0f, 252.0f, 255.0f),
    Color(20.0f, 40.0f, 112.0f, 255.0f),   Color(196.0f, 48.0f, 40.0f, 255.0f),
    Color(252.0f, 212.0f, 0.0f, 255.0f),   Color(88.0f, 184.0f, 64.0f, 255.0f),
    Color(100.0f, 88.0f, 168.0f, 255.0f),  Color(108.0f, 128.0f, 132.0f, 255.0f),
};

// Ink: descriptions, refusals, menus, prompts and what critters say.
constexpr int UI_INK = 1;
// The player's own answers in a conversation.
constexpr int UI_REPLY = 2;
// Reports of traps and triggers, the welcome lines, trace lines.
constexpr int UI_WHITE = 3;
// Lines that begin "DEBUG - ".
constexpr int UI_YELLOW = 6;
