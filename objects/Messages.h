// The few calls by which game objects, traps and triggers reach the front
// end: lines into the message scroll and still pictures of cutscenes. The
// front end is built on first use and its construction needs the graphics
// driver, so without a driver (objects exercised on their own) there is no
// front end to show anything and the request is dropped.
#pragma once

#include <string>

#include "frontend/UiPalette.h"

namespace ObjectMessages {

// Into the message scroll in UI_PALETTE[paletteIndex].
void addMessage(const std::string& text, int paletteIndex);

void startCutscene(const std::string& name, int startFrame, int endFrame, bool returnAtEnd, bool fullScreen);

// UI_PALETTE entries objects print in.
constexpr int INK = UI_INK;
constexpr int WHITE = UI_WHITE;
constexpr int YELLOW = UI_YELLOW;

} // namespace ObjectMessages
