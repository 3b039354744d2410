#include "world/LevelStorage.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <windows.h>

#include "core/Log.h"
#include "world/World.h"

namespace {

// The pool: units of 64 KB carved from regions whose pages are all in place
// when they are handed out (a level writes every byte of its blocks while it
// loads), larger blocks each a region of its own, and the blocks given back,
// kept for the next level. Tile blocks smaller than SMALL_BLOCK come from the
// heap: a region's unit would be mostly unused.
const size_t STORAGE_UNIT = PieceSink::BLOCK_BYTES;
const size_t SMALL_BLOCK = 16 * 1024;
const size_t UNITS_PER_REGION = 16;

size_t storageBytes(size_t bytes) {
    return (bytes + STORAGE_UNIT - 1) / STORAGE_UNIT * STORAGE_UNIT;
}

struct Pool {
    std::vector<void*> spareUnits;                     // single units, given back
    std::vector<std::pair<void*, size_t>> spareBlocks; // larger blocks, given back
    u8* region = nullptr;                              // units not handed out yet
    size_t regionLeft = 0;
};

// Never destroyed: levels may outlive the static destructors.
Pool& pool() {
    static Pool* made = new Pool();
    return *made;
}

void* newRegion(size_t bytes) {
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        throw std::bad_alloc();
    keepSearchedForLeaks(p, bytes);
    markUnusable(p, bytes);
    return p;
}

void* takeFromPool(size_t size) {
    Pool& spare = pool();
    if (size == STORAGE_UNIT) {
        if (!spare.spareUnits.empty()) {
            void* p = spare.spareUnits.back();
            spare.spareUnits.pop_back();
            return p;
        }
        if (spare.regionLeft == 0) {
            spare.region = static_cast<u8*>(newRegion(STORAGE_UNIT * UNITS_PER_REGION));
            spare.regionLeft = UNITS_PER_REGION;
        }
        void* p = spare.region;
        spare.region += STORAGE_UNIT;
        --spare.regionLeft;
        return p;
    }
    for (size_t i = 0; i < spare.spareBlocks.size(); ++i) {
        if (spare.spareBlocks[i].second == size) {
            void* p = spare.spareBlocks[i].first;
            spare.spareBlocks.erase(spare.spareBlocks.begin() + static_cast<long>(i));
            return p;
        }
    }
    return newRegion(size);
}

// A block of bytes, every one of them usable (and only those).
void* takeBlock(size_t bytes) {
    if (bytes < SMALL_BLOCK)
        return ::operator new(bytes);
    void* p = takeFromPool(storageBytes(bytes));
    markUsable(p, bytes);
    return p;
}

void giveBlock(void* p, size_t bytes) {
    if (bytes < SMALL_BLOCK) {
        ::operator delete(p);
        return;
    }
    const size_t size = storageBytes(bytes);
    markUnusable(p, size);
    if (size == STORAGE_UNIT)
        pool().spareUnits.push_back(p);
    else
        pool().spareBlocks.push_back({p, size});
}

} // namespace

PieceSink::~PieceSink() {
    for (int i = 0; i < blocks.count; ++i)
        giveBlock(blocks[i], BLOCK_BYTES);
}

void* PieceSink::reserveInNewBlock(size_t bytes) {
    // Whatever the outcome, the reservation before this one is closed.
    if (block)
        markUnusable(block + used, reserved);
    reserved = 0;
    if (packedBytes(bytes) > BLOCK_BYTES)
        return nullptr;
    block = static_cast<u8*>(takeBlock(BLOCK_BYTES));
    World::chargeLevelBuild(BLOCK_BYTES);
    markUnusable(block, BLOCK_BYTES);
    blocks.add(block);
    used = 0;
    openReservation(bytes);
    return block;
}

void PieceSink::commitBeyondReserve(size_t bytes, size_t reserved) {
    logLine("ERROR: PieceSink::commit - %u bytes committed where %u were reserved",
            static_cast<unsigned>(bytes), static_cast<unsigned>(reserved));
    // The log may not be open (or be past its allowance): the line goes to
    // the error stream too, so that the end of the program says why.
    std::fprintf(stderr, "ERROR: PieceSink::commit - %u bytes committed where %u were reserved\n",
                 static_cast<unsigned>(bytes), static_cast<unsigned>(reserved));
    std::abort();
}

LevelStorage::~LevelStorage() {
    giveTileBlock();
}

Tile* LevelStorage::takeTileBlock(int count) {
    giveTileBlock();
    if (count <= 0)
        return nullptr;
    tileBlockBytes = sizeof(Tile) * static_cast<size_t>(count);
    tileBlock = takeBlock(tileBlockBytes);
    return static_cast<Tile*>(tileBlock);
}

void LevelStorage::giveTileBlock() {
    if (tileBlock)
        giveBlock(tileBlock, tileBlockBytes);
    tileBlock = nullptr;
    tileBlockBytes = 0;
}

bool LevelStorage::takeSlotRun() {
    // 64 of the longest list a tile is lent; what is left of a run too short
    // for the next tile stays unused.
    static const size_t RUN_BYTES = 64 * MOST_SLOTS_LENT * sizeof(MeshPiece*);
    slotRun = static_cast<MeshPiece**>(pieces.take(RUN_BYTES));
    if (!slotRun)
        return false;
    // Lent list by list, with a gap between two in a build that checks
    // memory.
    markUnusable(slotRun, RUN_BYTES);
    slotsLeft = static_cast<int>(RUN_BYTES / sizeof(MeshPiece*));
    return true;
}
