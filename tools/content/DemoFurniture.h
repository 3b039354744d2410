// The furniture of the demo's upper halls.
#pragma once

#include "content/LevelKit.h"

namespace datagen {

// Where the demo's table stands (tile, fine cell), for the tests that walk
// into it and look at it.
constexpr int DEMO_TABLE_TILE_X = 33, DEMO_TABLE_TILE_Y = 6;

// A table with a chair in the start hall, a bench and a cupboard in the
// great room. All stand clear of the ways the demo's walks take.
void addUpperHallFurniture(LevelKit& k);

} // namespace datagen
