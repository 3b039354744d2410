// The scale of every level and the conversions the world, the player and the
// game objects share. World space has y up; tile (x, y) covers world x from
// 375 x to 375 (x + 1) and world z from 375 y to 375 (y + 1).
#pragma once

#include "core/Types.h"
#include "core/Vector3.h"

// Derived from TILE_SIZE when the program starts, so every distance in the
// world scales with one number.
extern const float TILE_SIZE;         // 375
extern const float CEILING_HEIGHT;    // 1125: every ceiling, and walls toward closed tiles
extern const float FINE_XZ_STEP;      // 46.875: an object's fine position, 8 per tile
extern const float FLOOR_HEIGHT_STEP; // 62.5: one step of a tile's floor height
extern const float FINE_Y_STEP;       // 7.75: an object's height step

// Eight directions 45 degrees apart, clockwise seen from above.
enum Heading {
    HEADING_PLUS_Z = 0,
    HEADING_PLUS_X_PLUS_Z = 1,
    HEADING_PLUS_X = 2,
    HEADING_PLUS_X_MINUS_Z = 3,
    HEADING_MINUS_Z = 4,
    HEADING_MINUS_X_MINUS_Z = 5,
    HEADING_MINUS_X = 6,
    HEADING_MINUS_X_PLUS_Z = 7
};

namespace WorldUnits {

// Texture v of a wall vertex at height y: 1 at the floor of level 0, one
// repeat every 375 units.
inline float wallV(float y) {
    return 1.0f - (y / CEILING_HEIGHT) * 3.0f;
}
float wallVOf(const Vector3& p);

// The nearest of the eight headings to the ground-plane part of d; a remainder
// of exactly 22.5 degrees keeps the lower step.
int headingFromDirection(const Vector3& d);
// Unit ground-plane vector of a heading (any integer; it wraps).
void directionFromHeading(Vector3* out, int heading);

// Fine position of p inside tile (tileX, tileY): x and z in FINE_XZ_STEP
// units, y in FINE_Y_STEP units, each truncated toward zero to 16 bits.
void worldToTileLocal(Vector3* out, const Vector3& p, int tileX, int tileY);

// Appends the two triangles of a quad whose corners base .. base + 3 run
// top left, top right, bottom left, bottom right.
void addQuadIndices(u16* indices, int* count, int base);

} // namespace WorldUnits
