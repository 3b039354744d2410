#include "world/LevelStorage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <windows.h>

#include "core/Log.h"
#include "core/ModuleAllowance.h"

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
    size_t spareBlockBytes = 0;                        // what spareBlocks hold
    u8* region = nullptr;                              // units not handed out yet
    size_t regionLeft = 0;
};

// Larger blocks kept for the next levels at most: loads of many sizes (a
// tool's, a fuzzer's) would otherwise keep one block of every size.
const size_t MOST_SPARE_BLOCK_BYTES = 32u << 20;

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

void freeRegion(void* p, size_t bytes) {
    markUsable(p, bytes);
    forgetSearchedForLeaks(p, bytes);
    VirtualFree(p, 0, MEM_RELEASE);
}

// A block of at least size bytes (a multiple of the unit); held is set to
// what it really holds.
void* takeFromPool(size_t size, size_t& held) {
    Pool& spare = pool();
    held = size;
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
    // The smallest spare block large enough.
    size_t best = spare.spareBlocks.size();
    for (size_t i = 0; i < spare.spareBlocks.size(); ++i)
        if (spare.spareBlocks[i].second >= size &&
            (best == spare.spareBlocks.size() ||
             spare.spareBlocks[i].second < spare.spareBlocks[best].second))
            best = i;
    if (best < spare.spareBlocks.size()) {
        void* p = spare.spareBlocks[best].first;
        held = spare.spareBlocks[best].second;
        spare.spareBlockBytes -= held;
        spare.spareBlocks.erase(spare.spareBlocks.begin() + static_cast<long>(best));
        return p;
    }
    return newRegion(size);
}

} // namespace

// A block of bytes, every one of them usable (and only those); held is what
// it takes of the pool, to give back.
static void* takeBlock(size_t bytes, size_t& held) {
    if (bytes < SMALL_BLOCK) {
        held = bytes;
        return ::operator new(bytes);
    }
    void* p = takeFromPool(storageBytes(bytes), held);
    markUsable(p, bytes);
    return p;
}

static void giveBlock(void* p, size_t held) {
    if (held < SMALL_BLOCK) {
        ::operator delete(p);
        return;
    }
    markUnusable(p, held);
    Pool& spare = pool();
    if (held == STORAGE_UNIT) {
        spare.spareUnits.push_back(p);
        return;
    }
    spare.spareBlocks.push_back({p, held});
    spare.spareBlockBytes += held;
    // Past what is kept, the oldest spare blocks are freed.
    while (spare.spareBlockBytes > MOST_SPARE_BLOCK_BYTES && !spare.spareBlocks.empty()) {
        const std::pair<void*, size_t> oldest = spare.spareBlocks.front();
        spare.spareBlocks.erase(spare.spareBlocks.begin());
        spare.spareBlockBytes -= oldest.second;
        freeRegion(oldest.first, oldest.second);
    }
}

size_t spareLevelBlockBytes() {
    return pool().spareBlockBytes;
}

PieceSink::~PieceSink() {
    giveBack();
}

void PieceSink::giveBack() {
    for (int i = 0; i < blocks.count; ++i)
        giveBlock(blocks[i], STORAGE_UNIT);
    blocks.count = 0;
    block = nullptr;
    used = 0;
    reserved = 0;
}

void PieceSink::buildInto(void* room, size_t bytes) {
    // A sink with a meter owns its blocks; pointing it elsewhere would lose
    // the one it fills.
    if (meter)
        std::abort();
    if (block)
        markUnusable(block + used, reserved);
    block = static_cast<u8*>(room);
    capacity = bytes;
    used = 0;
    reserved = 0;
    if (block)
        markUnusable(block, bytes);
}

void* PieceSink::reserveInNewBlock(size_t bytes) {
    // Whatever the outcome, the reservation before this one is closed.
    if (block)
        markUnusable(block + used, reserved);
    reserved = 0;
    // A sink over its owner's room has nothing past it.
    if (!meter || packedBytes(bytes) > BLOCK_BYTES)
        return nullptr;
    size_t held = 0;
    block = static_cast<u8*>(takeBlock(BLOCK_BYTES, held));
    meter->charge(BLOCK_BYTES);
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

// A room opens with its length, then the passes' shares follow one another.
static constexpr size_t ROOM_HEADER = alignof(MeshPiece) > sizeof(size_t) ? alignof(MeshPiece)
                                                                          : sizeof(size_t);

PieceSink* LevelStorage::rebuildSink(Tile& tile, int pass) {
    size_t before = ROOM_HEADER;
    for (int p = 0; p < pass; ++p)
        before += tile.mostPassBytes(p);
    const size_t share = tile.mostPassBytes(pass);
    u8* room = nullptr;
    if (tile.rebuildRoom > 0 && tile.rebuildRoom <= static_cast<u32>(rooms.count)) {
        room = rooms[static_cast<int>(tile.rebuildRoom) - 1];
    } else {
        size_t bytes = before + share;
        for (int p = pass + 1; p < Tile::BUILD_PASSES; ++p)
            bytes += tile.mostPassBytes(p);
        // The rooms are held until the level's tiles go: each is charged to
        // the module's allowance first, and a tile whose room does not fit
        // builds on the heap.
        if (!ModuleAllowance::instance().charge(bytes))
            return nullptr;
        room = static_cast<u8*>(roomBlocks.take(bytes));
        if (!room) {
            ModuleAllowance::instance().release(bytes);
            return nullptr;
        }
        roomsCharged += bytes;
        std::memcpy(room, &bytes, sizeof(bytes));
        rooms.add(room);
        tile.rebuildRoom = static_cast<u32>(rooms.count);
    }
    // A tile that came to need more than its room (nothing changes a tile's
    // decorations after its load) builds on the heap.
    size_t roomBytes = 0;
    std::memcpy(&roomBytes, room, sizeof(roomBytes));
    if (before + share > roomBytes)
        return nullptr;
    roomBuilder.buildInto(room + before, share);
    return &roomBuilder;
}

void LevelStorage::giveRebuildRooms() {
    roomBuilder.buildInto(nullptr, 0);
    rooms.count = 0;
    roomBlocks.giveBack();
    rebuildMeter.charged = 0;
    ModuleAllowance::instance().release(roomsCharged);
    roomsCharged = 0;
}

Tile* LevelStorage::takeTileBlock(int count) {
    giveTileBlock();
    if (count <= 0)
        return nullptr;
    const size_t bytes = sizeof(Tile) * static_cast<size_t>(count);
    tileBlock = takeBlock(bytes, tileBlockBytes);
    meter.charge(tileBlockBytes);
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
