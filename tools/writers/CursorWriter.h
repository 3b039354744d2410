// The mouse cursors of the game screen, the hardware cursor and the frames
// of the power gem that fills while a blow is charged.
#pragma once

#include "writers/Image.h"
#include "writers/ModuleFolder.h"

#include <string>

namespace datagen {

constexpr int CURSOR_COUNT = 15;
constexpr int CURSOR_SIZE = 32;
constexpr int POWER_GEM_FRAMES = 14;
constexpr int POWER_GEM_WIDTH = 32, POWER_GEM_HEIGHT = 24;
// The device places the hot spot of its cursor three texels in from the top left.
constexpr int HARDWARE_CURSOR_HOT_SPOT = 3;

std::string cursorFileName(int index);   // "uw1cursor" + index + ".tga"
std::string powerGemFileName(int frame); // "powerGem" + frame + ".tga"
inline const char* HARDWARE_CURSOR_FILE = "hardwarecursor01.tga";

// Cursors 0 to 8 point the way the mouse walks in the 3-D view (0 and the
// two lower corners do not walk: a crosshair and turning arrows); 11 is the
// pointer of the object actions; the others are hands and spare pointers.
// The outermost texel ring stays clear because the engine crops it.
Image paintCursor(int index);
// Frame 0 is an empty dark gem; each further frame glows brighter.
Image paintPowerGem(int frame);
// An arrow whose tip sits on the hot spot.
Image paintHardwareCursor();

// All of them as 32-bit TGA files.
void writeCursorImages(ModuleFolder& folder);

} // namespace datagen
