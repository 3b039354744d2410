// Level files: width and height, the tile records row by row, then the
// top-level objects. encodeLevel also refuses content that the format
// carries but the engine cannot build: odd door headings, fine positions
// outside the tile, objects off the map, and a world material that would
// need more vertices in one level than a 16-bit index reaches.
#pragma once

#include "core/Types.h"
#include "writers/ByteWriter.h"
#include "writers/ObjectWriter.h"

#include <vector>

namespace datagen {

enum TileType : u8 {
    TILE_SOLID = 0,
    TILE_OPEN = 1,
    TILE_DIAG_OPEN_PX_NY = 2, // open half toward +x -y
    TILE_DIAG_OPEN_NX_NY = 3,
    TILE_DIAG_OPEN_PX_PY = 4,
    TILE_DIAG_OPEN_NX_PY = 5,
    TILE_SLOPE_UP_PY = 6, // rises one floor step toward +y
    TILE_SLOPE_UP_NY = 7,
    TILE_SLOPE_UP_PX = 8,
    TILE_SLOPE_UP_NX = 9,
};

struct DecorationRecord {
    u8 type = 0;   // 0 door frame, the only type with geometry
    i16 p[5] = {}; // p1 heading, p2 fine x, p4 fine y of a door frame
};

DecorationRecord doorFrame(i16 heading, i16 fine);

struct TileRecord {
    u8 x = 0, y = 0, type = TILE_SOLID, floorHeight = 0;
    i16 floorMaterial = 0, wallMaterial = 0, ceilingMaterial = 0;
    bool seen = false;
    std::vector<DecorationRecord> decorations;
};

struct Level {
    u8 width = 0, height = 0;
    std::vector<TileRecord> tiles; // index width * y + x
    std::vector<ObjectRecord> objects;

    Level() = default;
    Level(u8 w, u8 h);
    TileRecord& at(int x, int y);
    const TileRecord& at(int x, int y) const;
};

void writeTile(ByteWriter& w, const TileRecord& tile);
// materialCount bounds the material indices (0 skips that check)
Bytes encodeLevel(const Level& level, int materialCount);

} // namespace datagen
