// The level storage: room for a piece reserved, then taken, never more than
// was reserved; and in a build that checks memory, a touch of what it holds
// but has not handed out (past a piece, past the tiles, a destroyed level's
// blocks) reported as one past a heap block would be.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "WorldTestSupport.h"
#include "core/Compiler.h"
#include "world/LevelStorage.h"
#include "world/Map.h"

namespace {

using worldtest::LevelBuilder;
using worldtest::loadMap;

TEST(LevelStorage, CommitTakesWhatReserveGaveAndNoMore) {
    LevelMeter meter;
    PieceSink sink(&meter);
    u8* room = static_cast<u8*>(sink.reserve(400));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(sink.commit(300), room);
    // What was reserved and not taken goes to the next piece.
    u8* next = static_cast<u8*>(sink.take(8));
    EXPECT_GE(next, room + 300);
    EXPECT_LT(next, room + 400);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % alignof(MeshPiece), 0u);
    // A piece too large for the rest of the block goes whole into a fresh one;
    // one too large for any block gets no room.
    u8* large = static_cast<u8*>(sink.take(PieceSink::BLOCK_BYTES - 64));
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(large + PieceSink::BLOCK_BYTES - 64 <= room || large >= room + PieceSink::BLOCK_BYTES);
    EXPECT_EQ(sink.reserve(PieceSink::BLOCK_BYTES + 1), nullptr);
    EXPECT_EQ(sink.take(PieceSink::BLOCK_BYTES + 1), nullptr);

    // A commit without its reserve, or beyond it, is refused by ending the
    // program; a reserve that gives no room leaves none reserved.
    const char* NONE_RESERVED = "ERROR: PieceSink::commit - 8 bytes committed where 0 were reserved";
    EXPECT_DEATH(sink.commit(8), NONE_RESERVED);
    EXPECT_DEATH(
        {
            sink.reserve(64);
            sink.commit(72);
        },
        "ERROR: PieceSink::commit - 72 bytes committed where 64 were reserved");
    EXPECT_DEATH(
        {
            sink.take(64);
            sink.commit(8);
        },
        NONE_RESERVED);
    EXPECT_DEATH(
        {
            sink.reserve(64);
            sink.reserve(PieceSink::BLOCK_BYTES + 1);
            sink.commit(8);
        },
        NONE_RESERVED);
}

void writeThrough(u8* from, u8* to) {
    for (volatile u8* p = from; p <= to; ++p)
        *p = 0x5A;
}

u8 readAt(const u8* p) {
    return *static_cast<const volatile u8*>(p);
}

// The piece of the map that starts first after p.
const MeshPiece* pieceAfter(Map& map, const u8* p) {
    const MeshPiece* best = nullptr;
    for (int t = 0; t < map.width * map.height; ++t)
        for (const MeshPiece* piece : map.tileAt(t)->pieces)
            if (reinterpret_cast<const u8*>(piece) > p && (!best || piece < best))
                best = piece;
    return best;
}

TEST(LevelStorage, TouchesOutsideWhatIsHandedOutAreReported) {
    if (!ZOLT_ADDRESS_CHECKS)
        GTEST_SKIP() << "only a build that checks memory reports them";
    LevelBuilder level(12, 12); // tiles enough for a block of the pool
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    const MeshPiece* ceiling = worldtest::pieceOfKind(map->getTile(0, 0), MESH_PIECE_CEILING);
    ASSERT_NE(ceiling, nullptr);
    ASSERT_TRUE(ceiling->inLevelStorage);
    u8* end = reinterpret_cast<u8*>(ceiling->indices + ceiling->indexCount);
    const MeshPiece* neighbour = pieceAfter(*map, end);
    ASSERT_NE(neighbour, nullptr);
    ASSERT_TRUE(neighbour->inLevelStorage);
    u8* neighbourStart = reinterpret_cast<u8*>(const_cast<MeshPiece*>(neighbour));
    ASSERT_LT(neighbourStart - end, 64) << "the next piece is packed after the ceiling";

    EXPECT_DEATH(writeThrough(end, neighbourStart), "AddressSanitizer");
    u8* pastTiles = reinterpret_cast<u8*>(map->tiles + map->width * map->height);
    EXPECT_DEATH(writeThrough(pastTiles, pastTiles), "AddressSanitizer");
    const u8* gone = reinterpret_cast<const u8*>(ceiling);
    map.reset();
    EXPECT_DEATH(readAt(gone), "AddressSanitizer");
}

// A rebuilt tile's pieces sit in the room kept for it, and the rest of that
// room is no piece's: a touch just past one is reported.
TEST(LevelStorage, TouchesPastARebuiltPieceAreReported) {
    if (!ZOLT_ADDRESS_CHECKS)
        GTEST_SKIP() << "only a build that checks memory reports them";
    LevelBuilder level(3, 3);
    std::unique_ptr<Map> map(loadMap(level.bytes()));
    map->rebuildArea(1, 1, 0);
    const MeshPiece* ceiling = worldtest::pieceOfKind(map->getTile(1, 1), MESH_PIECE_CEILING);
    const MeshPiece* walls = worldtest::pieceOfKind(map->getTile(1, 1), MESH_PIECE_WALLS);
    ASSERT_NE(ceiling, nullptr);
    ASSERT_NE(walls, nullptr);
    ASSERT_TRUE(ceiling->inLevelStorage);
    ASSERT_TRUE(walls->inLevelStorage);
    u8* pastCeiling = reinterpret_cast<u8*>(ceiling->indices + ceiling->indexCount);
    u8* pastWalls = reinterpret_cast<u8*>(walls->vertices + walls->vertexCount);
    EXPECT_DEATH(writeThrough(pastCeiling, pastCeiling), "AddressSanitizer");
    EXPECT_DEATH(writeThrough(pastWalls, pastWalls), "AddressSanitizer");
}

// A tile block given back serves a later level that needs as much or less,
// and loads of many sizes keep no more than the bound of spare blocks.
TEST(LevelStorage, SpareBlocksServeAnySmallerRequestAndAreBounded) {
    const size_t before = spareLevelBlockBytes();
    void* first = nullptr;
    {
        LevelStorage big;
        first = big.takeTileBlock(4000);
        ASSERT_NE(first, nullptr);
    }
    const size_t kept = spareLevelBlockBytes();
    EXPECT_GT(kept, before);
    {
        LevelStorage smaller;
        EXPECT_EQ(static_cast<void*>(smaller.takeTileBlock(3000)), first) << "the spare block serves it";
        EXPECT_EQ(spareLevelBlockBytes(), before);
    }
    for (int count = 2000; count < 60000; count += 1500) {
        LevelStorage level;
        ASSERT_NE(level.takeTileBlock(count), nullptr);
    }
    EXPECT_LE(spareLevelBlockBytes(), 32u << 20);
}

} // namespace
