// The automap screen and the painter that draws the current level's seen
// tiles into the front end's picture.
#include "frontend/FrontEnd.h"

#include <cmath>

#include "core/MathUtils.h"
#include "core/Vector3.h"
#include "graphics/GfxDriver.h"
#include "graphics/TextureUpload.h"
#include "overlay/Sprite.h"
#include "world/Map.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"
#include "world/WorldUnits.h"

void FrontEnd::toggleMap() {
    if (mode == MODE_GAME)
        mode = MODE_MAP;
    else if (mode == MODE_MAP)
        mode = MODE_GAME;
}

void FrontEnd::renderMap() {
    drawAutomap();
    automap.mapScreen.render();
    cursors[0]->drawAtMouse(false);
}

void FrontEnd::onMapClick(bool pressed) {
    if (pressed && automap.mapScreen.elementNameUnderMouse() == "closeButton")
        toggleMap();
}

namespace {

// One 3x3 cell of the automap: bit 8 is the cell's top-left pixel, bit 0 its
// bottom-right one, rows from the top.
using CellMask = u16;

constexpr CellMask mask(u16 row0, u16 row1, u16 row2) {
    return static_cast<CellMask>(row0 << 6 | row1 << 3 | row2);
}

constexpr CellMask FULL_CELL = mask(7, 7, 7);
constexpr CellMask PLAYER_MARKER = mask(2, 7, 2);
constexpr CellMask COLUMN_0 = mask(4, 4, 4);
constexpr CellMask COLUMN_1 = mask(2, 2, 2);
constexpr CellMask COLUMN_2 = mask(1, 1, 1);
constexpr CellMask ROW_0 = mask(7, 0, 0);
constexpr CellMask ROW_1 = mask(0, 7, 0);
constexpr CellMask ROW_2 = mask(0, 0, 7);

CellMask fillMask(int type) {
    if (isWholeOpenTile(type))
        return FULL_CELL;
    switch (type) {
    case TILE_DIAGONAL_PLUS_X_MINUS_Y:
        return mask(1, 3, 7);
    case TILE_DIAGONAL_MINUS_X_MINUS_Y:
        return mask(4, 6, 7);
    case TILE_DIAGONAL_PLUS_X_PLUS_Y:
        return mask(7, 3, 1);
    case TILE_DIAGONAL_MINUS_X_PLUS_Y:
        return mask(7, 6, 4);
    default:
        return 0;
    }
}

CellMask diagonalMask(int type) {
    switch (type) {
    case TILE_DIAGONAL_PLUS_X_MINUS_Y:
    case TILE_DIAGONAL_MINUS_X_PLUS_Y:
        return mask(1, 2, 4);
    case TILE_DIAGONAL_MINUS_X_MINUS_Y:
    case TILE_DIAGONAL_PLUS_X_PLUS_Y:
        return mask(4, 2, 1);
    default:
        return 0;
    }
}

// Bytes blue, green, red, alpha: the little-endian 0xAARRGGBB of the textures.
constexpr u32 bgra(u32 r, u32 g, u32 b, u32 a) {
    return a << 24 | r << 16 | g << 8 | b;
}

constexpr u32 FLOOR_WATER = bgra(24, 56, 132, 153);
constexpr u32 FLOOR_LAVA = bgra(255, 0, 0, 153);
constexpr u32 FLOOR_OTHER = bgra(0, 0, 0, 25);
constexpr u32 WALL = bgra(0, 0, 0, 51);
constexpr u32 MAP_MARKER = bgra(80, 38, 13, 255);
constexpr u32 PLAYER = bgra(0, 0, 0, 255);

// Tiles (x, y) of a level wider than 98 or taller than 66 tiles, and a
// player outside the level, have cells off the image: those are skipped.
void paintCell(u8* image, int x, int y, CellMask cells, u32 colour) {
    const int left = 25 + 3 * x;
    const int top = 196 - 3 * y;
    if (left < 0 || top < 0 || left + 2 >= FrontEnd::VIDEO_WIDTH || top + 2 >= FrontEnd::VIDEO_HEIGHT)
        return;
    const u8 bytes[4] = {static_cast<u8>(colour), static_cast<u8>(colour >> 8), static_cast<u8>(colour >> 16),
                         static_cast<u8>(colour >> 24)};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            if (!(cells & 1 << (8 - (row * 3 + column))))
                continue;
            u8* pixel = image + ((top + row) * FrontEnd::VIDEO_WIDTH + left + column) * 4;
            for (int i = 0; i < 4; ++i)
                pixel[i] = bytes[i];
        }
}

} // namespace

void FrontEnd::drawAutomap() {
    World* world = World::instance();
    Map* map = world->currentMap;
    if (!map)
        return;
    std::fill(automap.pixelBuffer, automap.pixelBuffer + PIXEL_BUFFER_SIZE, static_cast<u8>(0));
    const int width = map->width;
    const int height = map->height;
    // A missing neighbour is the level's border, which shows a wall.
    auto typeAt = [map](int x, int y) {
        Tile* tile = map->getTile(x, y);
        return tile ? tile->type : static_cast<i32>(TILE_SOLID);
    };

    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            Tile* tile = map->getTile(x, y);
            if (!tile || !tile->seen || tile->type == TILE_SOLID)
                continue;
            const int type = tile->type;
            // Material indices come unchecked from the level file; any that
            // is not in the list draws as an ordinary floor.
            u32 floor = FLOOR_OTHER;
            if (AnimatedTexture* material = world->getMaterial(tile->floorMaterial)) {
                if (material->flags == 16)
                    floor = FLOOR_WATER;
                else if (material->flags == 32)
                    floor = FLOOR_LAVA;
            }
            paintCell(automap.pixelBuffer, x, y, fillMask(type), floor);
            paintCell(automap.pixelBuffer, x, y, diagonalMask(type), WALL);
            // A side shows an edge where the neighbour is a wall toward this
            // tile, unless this tile's own diagonal closes that side.
            auto edge = [&](int nx, int ny, TileSide facing, TileSide own) {
                return closesSide(typeAt(nx, ny), facing) && !closesSide(type, own);
            };
            CellMask edges = 0;
            if (edge(x - 1, y, TILE_SIDE_PLUS_X, TILE_SIDE_MINUS_X))
                edges |= COLUMN_0;
            if (edge(x + 1, y, TILE_SIDE_MINUS_X, TILE_SIDE_PLUS_X))
                edges |= COLUMN_2;
            if (edge(x, y + 1, TILE_SIDE_MINUS_Y, TILE_SIDE_PLUS_Y))
                edges |= ROW_0;
            if (edge(x, y - 1, TILE_SIDE_PLUS_Y, TILE_SIDE_MINUS_Y))
                edges |= ROW_2;
            paintCell(automap.pixelBuffer, x, y, edges, WALL);
        }

    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            Tile* tile = map->getTile(x, y);
            if (!tile || !tile->seen)
                continue;
            if (tile->hasMapMarker())
                paintCell(automap.pixelBuffer, x, y, FULL_CELL, MAP_MARKER);
            if (tile->hasDoorFrame()) {
                const int heading = tile->doorHeading();
                if (heading == 0 || heading == 4)
                    paintCell(automap.pixelBuffer, x, y, ROW_1, WALL);
                else if (heading == 2 || heading == 6)
                    paintCell(automap.pixelBuffer, x, y, COLUMN_1, WALL);
            }
        }

    // Far outside the level (fly mode) the tile number may not fit an int;
    // such a marker is off the image anyway.
    const Vector3& feet = Player::instance()->feet;
    const float tileX = std::trunc(feet.x / TILE_SIZE);
    const float tileY = std::trunc(feet.z / TILE_SIZE);
    if (std::fabs(tileX) < 1000.0f && std::fabs(tileY) < 1000.0f)
        paintCell(automap.pixelBuffer, static_cast<int>(tileX), static_cast<int>(tileY), PLAYER_MARKER,
                  PLAYER);

    uploadPicture(globalGfxDriver, systemTexture, videoTexture,
                  reinterpret_cast<const u32*>(automap.pixelBuffer), VIDEO_WIDTH, VIDEO_HEIGHT);
}
