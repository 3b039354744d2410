// Tile geometry: corner heights, floors and ceilings per tile type, the wall
// rule between neighbours, diagonal walls and door frames, vertex by vertex.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WorldTestSupport.h"
#include "core/ModuleAllowance.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/World.h"

namespace {

using worldtest::LevelBuilder;
using worldtest::loadMap;
using worldtest::pieceOfKind;
using worldtest::tileShape;

struct V {
    float x, y, z, nx, ny, nz, u, v;
};

void expectVertices(const MeshPiece* piece, const std::vector<V>& expected, const char* what) {
    ASSERT_NE(piece, nullptr) << what;
    ASSERT_EQ(piece->vertexCount, static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const NormalVertex& a = piece->vertices[i];
        const V& e = expected[i];
        EXPECT_EQ(a.x, e.x) << what << " vertex " << i;
        EXPECT_EQ(a.y, e.y) << what << " vertex " << i;
        EXPECT_EQ(a.z, e.z) << what << " vertex " << i;
        EXPECT_EQ(a.nx, e.nx) << what << " vertex " << i;
        EXPECT_EQ(a.ny, e.ny) << what << " vertex " << i;
        EXPECT_EQ(a.nz, e.nz) << what << " vertex " << i;
        EXPECT_EQ(a.u, e.u) << what << " vertex " << i;
        EXPECT_EQ(a.v, e.v) << what << " vertex " << i;
    }
}

void expectIndices(const MeshPiece* piece, const std::vector<int>& expected, const char* what) {
    ASSERT_NE(piece, nullptr) << what;
    ASSERT_EQ(piece->indexCount, static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(piece->indices[i], expected[i]) << what << " index " << i;
}

float wallV(float y) {
    return 1.0f - (y / 1125.0f) * 3.0f;
}

TEST(TileGeometry, CornerHeightsFloorsAndCeilingsPerType) {
    struct Case {
        int type;
        float c0, c1, c2, c3;
        std::vector<int> floor; // empty: no floor piece
    } cases[] = {
        {0, 125, 125, 125, 125, {}},
        {1, 125, 125, 125, 125, {0, 1, 2, 2, 1, 3}},
        {2, 125, 125, 125, 125, {2, 1, 3}},
        {3, 125, 125, 125, 125, {0, 3, 2}},
        {4, 125, 125, 125, 125, {0, 1, 3}},
        {5, 125, 125, 125, 125, {0, 1, 2}},
        {6, 187.5f, 187.5f, 125, 125, {0, 1, 2, 2, 1, 3}},
        {7, 125, 125, 187.5f, 187.5f, {0, 1, 2, 2, 1, 3}},
        {8, 125, 187.5f, 125, 187.5f, {0, 1, 2, 2, 1, 3}},
        {9, 187.5f, 125, 187.5f, 125, {0, 1, 2, 2, 1, 3}},
        {10, 125, 125, 125, 125, {0, 1, 2, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        LevelBuilder level(1, 1);
        level.tile(0, 0) = tileShape(c.type, 2, 4, 5, 6);
        std::unique_ptr<Map> map(loadMap(level.bytes()));
        Tile* tile = map->getTile(0, 0);
        ASSERT_NE(tile, nullptr);
        const float expected[4] = {c.c0, c.c1, c.c2, c.c3};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(tile->corners[k].y, expected[k]) << "type " << c.type << " corner " << k;

        const MeshPiece* floor = pieceOfKind(tile, MESH_PIECE_FLOOR);
        const MeshPiece* ceiling = pieceOfKind(tile, MESH_PIECE_CEILING);
        const MeshPiece* walls = pieceOfKind(tile, MESH_PIECE_WALLS);
        ASSERT_NE(ceiling, nullptr) << "type " << c.type;
        ASSERT_NE(walls, nullptr) << "type " << c.type;
        // A lone tile has no neighbours to wall off; half tiles keep their diagonal.
        EXPECT_EQ(walls->vertexCount, c.type >= 2 && c.type <= 5 ? 4 : 0) << "type " << c.type;
        EXPECT_EQ(ceiling->material, 6);
        EXPECT_TRUE(ceiling->tileU && ceiling->tileV);
        if (c.floor.empty()) {
            EXPECT_EQ(floor, nullptr);
            EXPECT_EQ(tile->floorIndexCount, 0);
            EXPECT_EQ(ceiling->vertexCount, 4);
            EXPECT_EQ(ceiling->indexCount, 0);
            EXPECT_EQ(tile->pieces.count, 2);
            continue;
        }
        expectIndices(floor, c.floor, "floor");
        EXPECT_EQ(floor->vertices, tile->corners) << "the floor uses the tile's own corners";
        EXPECT_EQ(floor->material, 4);
        EXPECT_FALSE(floor->tileU || floor->tileV);
        std::vector<int> reversed;
        for (size_t t = 0; t < c.floor.size(); t += 3)
            reversed.insert(reversed.end(), {c.floor[t], c.floor[t + 2], c.floor[t + 1]});
        expectIndices(ceiling, reversed, "ceiling");
        expectVertices(ceiling,
                       {{0, 1125, 375, 0, -1, 0, 0, 1},
                        {375, 1125, 375, 0, -1, 0, 1, 1},
                        {0, 1125, 0, 0, -1, 0, 0, 0},
                        {375, 1125, 0, 0, -1, 0, 1, 0}},
                       "ceiling");
    }
}

TEST(TileGeometry, StoredCoordinatesPlaceTheFloor) {
    LevelBuilder level(1, 1);
    level.tile(0, 0).storedX = 7;
    level.tile(0, 0).storedY = 9;
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    Tile* tile = map->getTile(0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->x, 7);
    EXPECT_EQ(tile->y, 9);
    expectVertices(pieceOfKind(tile, MESH_PIECE_FLOOR),
                   {{2625, 0, 3750, 0, 1, 0, 0, 1},
                    {3000, 0, 3750, 0, 1, 0, 1, 1},
                    {2625, 0, 3375, 0, 1, 0, 0, 0},
                    {3000, 0, 3375, 0, 1, 0, 1, 0}},
                   "floor");
}

TEST(TileGeometry, WallTowardAHigherNeighbourReachesItsFloor) {
    LevelBuilder level(2, 1);
    level.tile(0, 0) = tileShape(1, 0);
    level.tile(1, 0) = tileShape(1, 2);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const float v = wallV(125.0f);
    const MeshPiece* low = pieceOfKind(map->getTile(0, 0), MESH_PIECE_WALLS);
    expectVertices(low,
                   {{375, 125, 375, -1, 0, 0, 0, v},
                    {375, 125, 0, -1, 0, 0, 1, v},
                    {375, 0, 375, -1, 0, 0, 0, 1},
                    {375, 0, 0, -1, 0, 0, 1, 1}},
                   "+x wall");
    expectIndices(low, {0, 1, 2, 1, 3, 2}, "+x wall");
    EXPECT_EQ(low->material, 1);
    EXPECT_FALSE(low->tileU);
    EXPECT_TRUE(low->tileV);
    // The higher tile builds nothing toward the lower one, nor at the map's edge.
    EXPECT_EQ(pieceOfKind(map->getTile(1, 0), MESH_PIECE_WALLS)->vertexCount, 0);
}

TEST(TileGeometry, WallTowardASolidTileReachesTheCeiling) {
    LevelBuilder level(2, 1);
    level.tile(0, 0) = tileShape(1, 1);
    level.tile(1, 0) = tileShape(0, 3);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    expectVertices(pieceOfKind(map->getTile(0, 0), MESH_PIECE_WALLS),
                   {{375, 1125, 375, -1, 0, 0, 0, -2},
                    {375, 1125, 0, -1, 0, 0, 1, -2},
                    {375, 62.5f, 375, -1, 0, 0, 0, wallV(62.5f)},
                    {375, 62.5f, 0, -1, 0, 0, 1, wallV(62.5f)}},
                   "+x wall");
    EXPECT_EQ(pieceOfKind(map->getTile(1, 0), MESH_PIECE_WALLS)->vertexCount, 0);
}

TEST(TileGeometry, EqualNeighboursBuildZeroHeightWallsEachAndSlopesOneSidedOnes) {
    LevelBuilder level(1, 2);
    level.tile(0, 0) = tileShape(1, 0);
    level.tile(0, 1) = tileShape(8, 0); // rises toward +x
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    // +y wall of (0, 0): zero height at c0, one step at c1.
    expectVertices(pieceOfKind(map->getTile(0, 0), MESH_PIECE_WALLS),
                   {{0, 0, 375, 0, 0, -1, 0, 1},
                    {375, 62.5f, 375, 0, 0, -1, 1, wallV(62.5f)},
                    {0, 0, 375, 0, 0, -1, 0, 1},
                    {375, 0, 375, 0, 0, -1, 1, 1}},
                   "+y wall");
    // -y wall of the slope: the neighbour is lower only at c1's end.
    expectVertices(pieceOfKind(map->getTile(0, 1), MESH_PIECE_WALLS),
                   {{375, 0, 375, 0, 0, 1, 0, 1},
                    {0, 0, 375, 0, 0, 1, 1, 1},
                    {375, 62.5f, 375, 0, 0, 1, 0, wallV(62.5f)},
                    {0, 0, 375, 0, 0, 1, 1, 1}},
                   "-y wall");

    LevelBuilder flat(2, 1);
    std::unique_ptr<Map> pair(loadMap(flat.bytes()));
    for (int x = 0; x < 2; ++x) {
        const MeshPiece* walls = pieceOfKind(pair->getTile(x, 0), MESH_PIECE_WALLS);
        ASSERT_EQ(walls->vertexCount, 4) << "tile " << x;
        EXPECT_EQ(walls->vertices[0].y, walls->vertices[2].y);
        EXPECT_EQ(walls->vertices[1].y, walls->vertices[3].y);
    }
}

TEST(TileGeometry, HalfTilesCloseTheSidesTheirOpenHalfDoesNotTouch) {
    // Centre type 2 in open surroundings: diagonal, +x and -y only.
    LevelBuilder level(3, 3);
    level.tile(1, 1) = tileShape(2, 0);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const MeshPiece* walls = pieceOfKind(map->getTile(1, 1), MESH_PIECE_WALLS);
    ASSERT_EQ(walls->vertexCount, 12);
    const float n = 0.70710677f;
    std::vector<V> diagonal = {{375, 1125, 375, n, 0, -n, 0, -2},
                               {750, 1125, 750, n, 0, -n, 1, -2},
                               {375, 0, 375, n, 0, -n, 0, 1},
                               {750, 0, 750, n, 0, -n, 1, 1}};
    for (size_t i = 0; i < diagonal.size(); ++i) {
        EXPECT_EQ(walls->vertices[i].x, diagonal[i].x) << i;
        EXPECT_EQ(walls->vertices[i].y, diagonal[i].y) << i;
        EXPECT_EQ(walls->vertices[i].z, diagonal[i].z) << i;
        EXPECT_FLOAT_EQ(walls->vertices[i].nx, diagonal[i].nx) << i;
        EXPECT_FLOAT_EQ(walls->vertices[i].nz, diagonal[i].nz) << i;
        EXPECT_EQ(walls->vertices[i].u, diagonal[i].u) << i;
        EXPECT_EQ(walls->vertices[i].v, diagonal[i].v) << i;
    }
    EXPECT_EQ(walls->vertices[4].nx, -1.0f) << "then the +x side";
    EXPECT_EQ(walls->vertices[8].nz, 1.0f) << "then the -y side";
    expectIndices(walls, {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6, 8, 9, 10, 9, 11, 10}, "walls");

    // The tile below it sees the closed side of a type 2 (+y neighbour of
    // type 4 or 5 likewise): its +y wall goes up to the ceiling.
    for (int closed : {4, 5}) {
        LevelBuilder pair(1, 2);
        pair.tile(0, 1) = tileShape(closed, 0);
        std::unique_ptr<Map> m(loadMap(pair.bytes()));
        const MeshPiece* w = pieceOfKind(m->getTile(0, 0), MESH_PIECE_WALLS);
        ASSERT_EQ(w->vertexCount, 4) << "type " << closed;
        EXPECT_EQ(w->vertices[0].y, 1125.0f);
        EXPECT_EQ(w->vertices[1].y, 1125.0f);
    }
}

TEST(TileGeometry, DoorFramesAlongXAndZ) {
    LevelBuilder level(3, 3);
    level.tile(1, 1).decorations = {{0, 0, 0, 0, 0, 7}};
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    Tile* tile = map->getTile(1, 1);
    const MeshPiece* frame = pieceOfKind(tile, MESH_PIECE_DOOR_FRAME);
    ASSERT_NE(frame, nullptr);
    const float vo = wallV(318.75f);
    std::vector<V> front = {{375, 1125, 735, 0, 0, -1, 0, -2},
                            {750, 1125, 735, 0, 0, -1, 1, -2},
                            {375, 0, 735, 0, 0, -1, 0, 1},
                            {750, 0, 735, 0, 0, -1, 1, 1},
                            {468.75f, 318.75f, 735, 0, 0, -1, 0.25f, vo},
                            {656.25f, 318.75f, 735, 0, 0, -1, 0.75f, vo},
                            {468.75f, 0, 735, 0, 0, -1, 0.25f, 1},
                            {656.25f, 0, 735, 0, 0, -1, 0.75f, 1}};
    std::vector<V> all = front;
    for (V v : front) {
        v.z += 15.0f;
        v.nz = 1.0f;
        all.push_back(v);
    }
    expectVertices(frame, all, "heading 0 frame");
    expectIndices(frame, {2,  0,  4,  2,  4,  6,  0,  5,  4, 0,  1, 5,  7,  5, 3,  3,  5,  1,
                          10, 12, 8,  14, 12, 10, 12, 13, 8, 13, 9, 8,  11, 9, 13, 15, 11, 13,
                          4,  12, 14, 4,  14, 6,  13, 5,  7, 13, 7, 15, 12, 4, 5,  12, 5,  13},
                  "frame");
    EXPECT_EQ(frame->material, 1);
    EXPECT_FALSE(frame->tileU);
    EXPECT_TRUE(frame->tileV);
    EXPECT_EQ(tile->doorAnchor, Vector3(656.25f, 0.0f, 742.5f));
    EXPECT_TRUE(tile->hasDoorFrame());
    EXPECT_EQ(tile->doorHeading(), 0);

    LevelBuilder side(3, 3);
    side.tile(1, 1).decorations = {{0, 0, 6, 0, 0, 3}};
    std::unique_ptr<Map> m2(loadMap(side.bytes()));
    Tile* t2 = m2->getTile(1, 1);
    const MeshPiece* f2 = pieceOfKind(t2, MESH_PIECE_DOOR_FRAME);
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->vertices[0].x, 375.0f);
    EXPECT_EQ(f2->vertices[0].z, 750.0f);
    EXPECT_EQ(f2->vertices[1].z, 375.0f);
    EXPECT_EQ(f2->vertices[4].z, 656.25f);
    EXPECT_EQ(f2->vertices[0].nx, -1.0f);
    EXPECT_EQ(f2->vertices[8].x, 390.0f);
    EXPECT_EQ(t2->doorAnchor, Vector3(382.5f, 0.0f, 468.75f));
    EXPECT_EQ(t2->doorHeading(), 6);
}

TEST(TileGeometry, UnusableDecorationsWarnAndBuildNothing) {
    coretest::CapturedLog log;
    LevelBuilder level(2, 2);
    level.tile(1, 0).decorations = {
        {0, 0, 3, 0, 0, 0}, {0, 0, 8, 0, 0, 0}, {0, 0, -2, 0, 0, 0}, {5, 0, 0, 0, 0, 0}};
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    Tile* tile = map->getTile(1, 0);
    EXPECT_EQ(pieceOfKind(tile, MESH_PIECE_DOOR_FRAME), nullptr);
    EXPECT_EQ(tile->doorAnchor, Vector3());
    EXPECT_EQ(tile->doorHeading(), 3);
    const std::vector<std::string> expected = {
        "WARNING: Tile=(1,0). Door with heading=3. Can't handle....",
        "WARNING: No geometry for decoration of type 0 in tile (1,0)",
        "WARNING: Tile=(1,0). Door with heading=8. Can't handle....",
        "WARNING: No geometry for decoration of type 0 in tile (1,0)",
        "WARNING: Tile=(1,0). Door with heading=-2. Can't handle....",
        "WARNING: No geometry for decoration of type 0 in tile (1,0)",
        "WARNING: No geometry for decoration of type 5 in tile (1,0)",
    };
    EXPECT_EQ(log.lines(), expected);
    // They write lines, two or one each, and keep no room for a frame.
    int lines = 0;
    for (int i = 0; i < tile->decorations.count; ++i)
        lines += tile->decorations[i].warningsOfABuild();
    EXPECT_EQ(lines, static_cast<int>(expected.size()));
    EXPECT_EQ(tile->mostPassBytes(Tile::PASS_DECORATIONS), 0u);
}

} // namespace

namespace {

// Everything a level's geometry holds, piece by piece and tile by tile.
std::vector<std::vector<u8>> geometryOf(Map& map) {
    std::vector<std::vector<u8>> out;
    for (int t = 0; t < map.width * map.height; ++t) {
        Tile* tile = map.tileAt(t);
        std::vector<u8> bytes(reinterpret_cast<const u8*>(&tile->doorAnchor),
                              reinterpret_cast<const u8*>(&tile->doorAnchor) + sizeof(Vector3));
        for (int p = 0; p < tile->pieces.count; ++p) {
            const MeshPiece* piece = tile->pieces[p];
            const int head[5] = {piece->kind, piece->material, piece->tileU, piece->tileV, piece->indexCount};
            bytes.insert(bytes.end(), reinterpret_cast<const u8*>(head),
                         reinterpret_cast<const u8*>(head + 5));
            const u8* v = reinterpret_cast<const u8*>(piece->vertices);
            bytes.insert(bytes.end(), v, v + piece->vertexCount * sizeof(NormalVertex));
            const u8* i = reinterpret_cast<const u8*>(piece->indices);
            bytes.insert(bytes.end(), i, i + piece->indexCount * sizeof(u16));
        }
        out.push_back(bytes);
    }
    return out;
}

// A level of w x h tiles of every type, with heights below heights and
// materials below materials, the same for the same seed.
LevelBuilder seededLevel(int w, int h, u32 seed, int heights, int materials) {
    LevelBuilder level(w, h);
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<u32>(n));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            level.tile(x, y) =
                tileShape(next(10), next(heights), next(materials), next(materials), next(materials));
    return level;
}

} // namespace

// Loading builds each tile's walls as soon as its neighbours are read; the
// result must be that of all floors and ceilings first, then all walls, then
// all door frames, which is how a rebuild goes. Tiles whose records place
// them elsewhere find their neighbours anywhere in the level.
TEST(TileGeometry, LoadBuildsWhatFloorsThenWallsThenFramesBuild) {
    const int w = 7, h = 5;
    LevelBuilder level = seededLevel(w, h, 12345, 4, 3);
    level.tile(2, 2).decorations.push_back({0, 0, 2, 3, 0, 0});
    level.tile(4, 1).decorations.push_back({0, 0, 0, 0, 0, 5});
    // A solid tile with a door frame and an open tile with two: each keeps
    // every piece, however long a list it was lent.
    level.tile(1, 2).type = TILE_SOLID;
    level.tile(1, 2).decorations.push_back({0, 0, 2, 3, 0, 0});
    level.tile(6, 2).type = TILE_OPEN;
    level.tile(6, 2).decorations = {{0, 0, 2, 3, 0, 0}, {0, 0, 0, 0, 0, 5}};
    // Placed by their records: one at the far corner, one on a row not yet
    // read when its place comes, one outside the level.
    level.tile(0, 0).storedX = 6;
    level.tile(0, 0).storedY = 4;
    level.tile(3, 1).storedX = 3;
    level.tile(3, 1).storedY = 3;
    level.tile(5, 3).storedX = 40;
    level.tile(5, 3).storedY = 0;
    for (int x = 0; x < w; ++x) {
        level.tile(x, 3).type = TILE_OPEN;
        level.tile(x, 4).type = TILE_SLOPE_PLUS_Y;
    }
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    EXPECT_EQ(map->getTile(1, 2)->pieces.count, 3);
    EXPECT_EQ(map->getTile(6, 2)->pieces.count, 5);
    const std::vector<std::vector<u8>> loaded = geometryOf(*map);
    map->rebuildArea(3, 2, 10);
    const std::vector<std::vector<u8>> rebuilt = geometryOf(*map);
    ASSERT_EQ(loaded.size(), rebuilt.size());
    for (size_t t = 0; t < loaded.size(); ++t)
        EXPECT_EQ(loaded[t], rebuilt[t]) << "tile " << t;
    // Walls that exist only because of what was read after the tile.
    EXPECT_GT(pieceOfKind(map->getTile(3, 1), MESH_PIECE_WALLS)->vertexCount, 0);
}

// A load builds the tiles row by row, the order it reads them in; a rebuild
// goes column by column, then row, so the same warnings come out in that
// order.
TEST(TileGeometry, RebuildWarnsColumnByColumn) {
    LevelBuilder level(3, 2);
    level.tile(1, 0).decorations = {{5, 0, 0, 0, 0, 0}};
    level.tile(2, 0).decorations = {{0, 0, 3, 0, 0, 0}};
    level.tile(0, 1).decorations = {{7, 0, 0, 0, 0, 0}};
    const std::string t10 = "WARNING: No geometry for decoration of type 5 in tile (1,0)";
    const std::string t20[2] = {"WARNING: Tile=(2,0). Door with heading=3. Can't handle....",
                                "WARNING: No geometry for decoration of type 0 in tile (2,0)"};
    const std::string t01 = "WARNING: No geometry for decoration of type 7 in tile (0,1)";
    std::unique_ptr<Map> map;
    {
        coretest::CapturedLog log;
        map.reset(loadMap(level.bytes()));
        EXPECT_EQ(log.lines(), (std::vector<std::string>{t10, t20[0], t20[1], t01}));
    }
    struct Case {
        int x, y, radius;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 1, 2, {t01, t10, t20[0], t20[1]}},
        {1, 0, 1, {t01, t10, t20[0], t20[1]}},
        {2, 0, 0, {t20[0], t20[1]}},
        {0, 0, 1, {t01, t10}},
    };
    for (const Case& c : cases) {
        coretest::CapturedLog log;
        map->rebuildArea(static_cast<u8>(c.x), static_cast<u8>(c.y), static_cast<u8>(c.radius));
        EXPECT_EQ(log.lines(), c.expected) << c.x << "," << c.y << " radius " << c.radius;
    }
}

// A level loaded into the storage a destroyed one left, and one loaded while
// another lives, build what the first load built.
TEST(TileGeometry, ReloadingIntoUsedStorageBuildsTheSame) {
    LevelBuilder level = seededLevel(24, 20, 777, 6, 4);
    level.tile(5, 5).decorations.push_back({0, 0, 4, 0, 0, 3});
    const std::string bytes = level.bytes();
    std::unique_ptr<Map> first(loadMap(bytes));
    const std::vector<std::vector<u8>> expected = geometryOf(*first);
    first.reset();
    std::unique_ptr<Map> second(loadMap(bytes));
    EXPECT_EQ(geometryOf(*second), expected);
    std::unique_ptr<Map> third(loadMap(bytes));
    EXPECT_EQ(geometryOf(*third), expected);
    EXPECT_EQ(geometryOf(*second), expected) << "the second level is untouched by the third";
}

namespace {

// The pieces of the tiles of a square, by address.
std::vector<const MeshPiece*> piecesOf(Map& map, int x0, int y0, int x1, int y1) {
    std::vector<const MeshPiece*> out;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (const MeshPiece* piece : map.getTile(x, y)->pieces)
                out.push_back(piece);
    return out;
}

u64 batchBytesOf(Map& map) {
    u64 bytes = 0;
    for (int t = 0; t < map.width * map.height; ++t)
        for (const MeshPiece* piece : map.tileAt(t)->pieces)
            bytes += piece->vertexCount * sizeof(NormalVertex) + piece->indexCount * sizeof(u16);
    return bytes;
}

// A floor-cycle trap rebuilds its square frame after frame: the first
// rebuild of a tile takes room for everything it can build, every later one
// builds into that room again, and what it builds is what a load of the
// changed level builds.
TEST(TileGeometry, RebuildsBuildIntoTheRoomsOfTheirTilesAgainAndAgain) {
    const int w = 8, h = 6;
    LevelBuilder level = seededLevel(w, h, 4242, 4, 3);
    level.tile(3, 2) = tileShape(TILE_OPEN, 2);
    level.tile(3, 2).decorations = {{0, 0, 0, 0, 0, 4}, {0, 0, 2, 5, 0, 0}};
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    EXPECT_EQ(map->rebuildRoomBytes(), 0u);

    const int heights[] = {3, 5, 0}; // of the square's centre, in turn
    std::vector<const MeshPiece*> first;
    for (int round = 0; round < 30; ++round) {
        map->getTile(3, 2)->floorHeight = static_cast<u8>(heights[round % 3]);
        level.tile(3, 2).height = heights[round % 3];
        map->rebuildArea(3, 2, 1);
        EXPECT_EQ(map->rebuildRoomBytes(), PieceSink::BLOCK_BYTES) << "round " << round;
        const std::vector<const MeshPiece*> pieces = piecesOf(*map, 2, 1, 4, 3);
        int onTheHeap = 0;
        for (const MeshPiece* piece : pieces)
            onTheHeap += !piece->inLevelStorage;
        EXPECT_EQ(onTheHeap, 0) << "round " << round;
        if (round == 0)
            first = pieces;
        EXPECT_EQ(pieces, first) << "round " << round << " builds where the first did";
    }
    EXPECT_EQ(map->getTile(3, 2)->pieces.count, 5);

    // Every tile rebuilt (its walls see the changed centre, as a load's do):
    // the level a load of the changed file builds, and the batches' share
    // of it follows.
    map->rebuildArea(0, 0, 255);
    std::unique_ptr<Map> loaded(loadMap(level.bytes()));
    EXPECT_EQ(geometryOf(*map), geometryOf(*loaded));
    EXPECT_EQ(map->activationBytes(), loaded->activationBytes());
    EXPECT_EQ(map->rebuildRoomBytes(), PieceSink::BLOCK_BYTES) << "48 rooms fit one block";
}

// The rooms are charged to the module's allowance before they are taken and
// given back with the level's tiles; a tile whose room does not fit builds
// on the heap, as it did before rooms.
TEST(TileGeometry, RebuildRoomsAreChargedToTheModuleAllowance) {
    LevelBuilder level = seededLevel(6, 5, 77, 3, 2);
    level.tile(2, 2) = tileShape(TILE_OPEN, 1);
    ModuleAllowance& allowance = ModuleAllowance::instance();
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "the rooms fit" : "no room fits");
        const u64 before = allowance.held();
        std::unique_ptr<Map> map(loadMap(level.bytes()));
        const u64 held = allowance.held();
        if (!fits)
            allowance.limit = held;
        map->getTile(2, 2)->floorHeight = 4;
        map->rebuildArea(2, 2, 1);
        int onTheHeap = 0;
        for (const MeshPiece* piece : piecesOf(*map, 1, 1, 3, 3))
            onTheHeap += !piece->inLevelStorage;
        EXPECT_EQ(onTheHeap > 0, !fits);
        EXPECT_EQ(allowance.held() > held, fits);
        allowance.limit = ModuleAllowance::DEFAULT_LIMIT;
        map.reset();
        EXPECT_EQ(allowance.held(), before) << "given back with the tiles";
    }
}

// What activating a level builds is known from its load on, and follows each
// rebuild, however the walls its heights make come and go.
TEST(TileGeometry, ActivationBytesFollowTheRebuilds) {
    LevelBuilder level = seededLevel(6, 5, 99, 3, 2);
    level.tile(2, 2) = tileShape(TILE_OPEN, 1);
    level.tile(2, 2).decorations = {{0, 0, 0, 0, 0, 3}, {0, 0, 6, 2, 0, 0}};
    level.tile(4, 1).decorations = {{0, 0, 4, 0, 0, 1}};
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    ASSERT_EQ(map->getTile(2, 2)->pieces.count, 5);
    const u64 batches = static_cast<u64>(World::instance()->materials.count) * sizeof(MaterialBatch);
    EXPECT_EQ(map->activationBytes(), 3 * batchBytesOf(*map) + batches);
    const struct {
        int x, y, height, radius;
    } rebuilds[] = {{2, 2, 7, 1}, {0, 0, 9, 0}, {5, 4, 1, 2}, {2, 2, 0, 1}};
    u64 before = map->activationBytes();
    int changed = 0;
    for (const auto& r : rebuilds) {
        map->getTile(r.x, r.y)->floorHeight = static_cast<u8>(r.height);
        map->rebuildArea(static_cast<u8>(r.x), static_cast<u8>(r.y), static_cast<u8>(r.radius));
        EXPECT_EQ(map->activationBytes(), 3 * batchBytesOf(*map) + batches) << r.x << "," << r.y;
        changed += map->activationBytes() != before;
        before = map->activationBytes();
    }
    EXPECT_GT(changed, 0) << "the rebuilds changed the walls";
}

// A tile with more door frames than a block of rooms holds is rebuilt piece
// by piece on the heap, as it was built before rooms; its neighbours keep
// rooms of their own.
TEST(TileGeometry, ATileWhosePiecesPassARoomIsRebuiltOnTheHeap) {
    LevelBuilder level(3, 3);
    for (int i = 0; i < 120; ++i)
        level.tile(1, 1).decorations.push_back({0, 0, 0, 0, 0, i % 8});
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const std::vector<std::vector<u8>> loaded = geometryOf(*map);
    for (int round = 0; round < 3; ++round)
        map->rebuildArea(1, 1, 1);
    EXPECT_EQ(geometryOf(*map), loaded);
    int ownBlocks = 0, inRooms = 0;
    for (int t = 0; t < 9; ++t)
        for (const MeshPiece* piece : map->tileAt(t)->pieces)
            (piece->inLevelStorage ? inRooms : ownBlocks) += 1;
    EXPECT_EQ(ownBlocks, 3 + 120) << "the crowded tile's floor, ceiling, walls and frames";
    EXPECT_EQ(inRooms, 8 * 3);
    EXPECT_EQ(map->rebuildRoomBytes(), PieceSink::BLOCK_BYTES);
}

} // namespace
