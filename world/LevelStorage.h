// The memory of a level: its tiles in one block, the pieces its load builds
// packed into blocks of their own, the rooms its rebuilt tiles build their
// pieces into again and again, the piece slots lent to its tiles, and the
// meter of all the level holds. The blocks come from a pool every level of
// the process shares; a destroyed level's blocks go back to it for the next
// level to load (a level its load leaves out, and the levels tests and tools
// load many of). Thousands of small pieces and lists per level would
// otherwise each be a heap block.
#pragma once

#include <cstddef>

#include "core/Array.h"
#include "core/Compiler.h"
#include "core/Types.h"
#include "world/LevelMeter.h"
#include "world/Tile.h"

// Where a loading level's pieces go: packed one after another, each aligned
// for the next, into blocks kept until the sink is destroyed. A piece built
// in place before its size is known reserves the room of the most it can
// take, is built there, and commits what it took; commit checks that a
// reserve gave that much room. A sink without a meter takes no blocks: it
// packs into room its owner points it at, and past that room gives none.
class PieceSink {
  public:
    static constexpr size_t BLOCK_BYTES = 64 * 1024;

    // Every block the sink takes is charged to meter.
    explicit PieceSink(LevelMeter* meter) : meter(meter) {}
    // A sink over room handed to it by buildInto.
    PieceSink() : meter(nullptr), capacity(0) {}
    ~PieceSink();
    PieceSink(const PieceSink&) = delete;
    PieceSink& operator=(const PieceSink&) = delete;

    // Where the next commit of at most bytes puts them; null for a size no
    // block holds. Inline, as commit is: every piece of every level passes
    // through here at start-up.
    void* reserve(size_t bytes) {
        if (block && used + packedBytes(bytes) <= capacity) {
            openReservation(bytes);
            return block + used;
        }
        return reserveInNewBlock(bytes);
    }
    // Takes bytes of the room the last reserve gave and returns it (the
    // address reserve returned). Committing more than was reserved, or
    // without a reserve, is a fault of the caller and ends the program.
    void* commit(size_t bytes) {
        if (bytes > reserved)
            commitBeyondReserve(bytes, reserved);
        u8* out = block + used;
        markUnusable(out + bytes, reserved - bytes);
        used += packedBytes(bytes);
        reserved = 0;
        return out;
    }
    // Room for exactly bytes, taken at once; null when reserve gives none.
    void* take(size_t bytes) { return reserve(bytes) ? commit(bytes) : nullptr; }

    // A sink without a meter packs what follows into the bytes at room, from
    // their start: what was built there before is gone.
    void buildInto(void* room, size_t bytes);
    // Gives every block back (what was built in them is gone); the sink goes
    // on as it was made.
    void giveBack();

    // What a piece of bytes takes of a block, its gap included: the next
    // piece stays aligned.
    static constexpr size_t packedBytes(size_t bytes) {
        return (bytes + ALLOCATION_GAP + alignof(MeshPiece) - 1) & ~(alignof(MeshPiece) - 1);
    }

  private:
    void openReservation(size_t bytes) {
        markUnusable(block + used, reserved);
        reserved = bytes;
        markUsable(block + used, bytes);
    }
    // Starts a fresh block (none of it used) with the reservation in it.
    void* reserveInNewBlock(size_t bytes);
    [[noreturn]] ZOLT_NOINLINE static void commitBeyondReserve(size_t bytes, size_t reserved);

    LevelMeter* meter;
    size_t capacity = BLOCK_BYTES; // of block
    Array<u8*> blocks;             // owned: given back to the pool with the sink
    u8* block = nullptr;           // the last of them, being filled (or the room built into)
    size_t used = 0;
    size_t reserved = 0; // of the reservation open at block + used; 0 when none is
};

// The bytes of the larger blocks given back and kept for the next levels;
// the oldest are freed past a bound.
size_t spareLevelBlockBytes();

class LevelStorage {
  public:
    LevelStorage() : pieces(&meter), roomBlocks(&rebuildMeter) {}
    ~LevelStorage();
    LevelStorage(const LevelStorage&) = delete;
    LevelStorage& operator=(const LevelStorage&) = delete;

    // Room for a level's count tiles, not yet made (the map makes each one
    // where it reads it); the block given before is given back first.
    Tile* takeTileBlock(int count);
    // The tiles in it must have been ended.
    void giveTileBlock();
    bool holdsTiles() const { return tileBlock != nullptr; }

    // Lends a fresh tile, just read, as many piece slots as its load makes
    // pieces (Tile::pieceBudget). A tile needing more than MOST_SLOTS_LENT,
    // or one whose list is no longer fresh, keeps a list of its own.
    void lendPieceSlots(Tile& tile) {
        Array<MeshPiece*>& list = tile.pieces;
        const int slots = tile.pieceBudget();
        if (list.data || list.count != 0 || slots > MOST_SLOTS_LENT || list.capacity < slots)
            return;
        if (slotsLeft < slots && !takeSlotRun())
            return;
        markUsable(slotRun, static_cast<size_t>(slots) * sizeof(MeshPiece*));
        list.useStorage(slotRun, slots);
        slotRun += slots + SLOT_GAP;
        slotsLeft -= slots + SLOT_GAP;
    }

    // Where the pieces a pass of a rebuild makes for tile go: the tile's
    // own room, taken at its first rebuild with a share for each pass (as
    // much as the pass can build for it, Tile::mostPassBytes) and built into
    // again by every later one, so that rebuilds frame after frame take no
    // memory. Null, the pieces going on the heap, for a tile whose pieces
    // need more than a block holds.
    PieceSink* rebuildSink(Tile& tile, int pass);
    // The rooms go with the tiles they were taken for.
    void giveRebuildRooms();

    // What the level holds, its storage's blocks among it.
    LevelMeter meter;
    PieceSink pieces;
    // The blocks the rooms of rebuilt tiles take, apart from the level's
    // meter: a level may be rebuilt whatever its load was left with.
    LevelMeter rebuildMeter;

  private:
    // An open tile's pieces and one door frame.
    static constexpr int MOST_SLOTS_LENT = Tile::PIECES_OF_AN_OPEN_TILE + 1;
    static constexpr int SLOT_GAP = static_cast<int>(ALLOCATION_GAP / sizeof(MeshPiece*));

    // Room for the slots of a run of tiles, from the piece blocks; false
    // when there is none.
    bool takeSlotRun();

    void* tileBlock = nullptr;
    size_t tileBlockBytes = 0;
    PieceSink roomBlocks;          // the rooms, packed into blocks
    Array<u8*> rooms;              // rooms[n - 1] is the room of the tile whose rebuildRoom is n
    u64 roomsCharged = 0;          // the rooms' bytes, on the module's allowance
    PieceSink roomBuilder;         // over the share of one room being built
    MeshPiece** slotRun = nullptr; // the slots not lent yet of the current run
    int slotsLeft = 0;             // slots, not tiles
};
