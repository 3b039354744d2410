#include "objects/ObjectRegions.h"

#include <new>
#include <utility>
#include <vector>

#include <windows.h>

#include "core/Compiler.h"
#include "core/Types.h"

namespace {

const size_t OBJECT_REGION_BYTES = 1 << 20;

// The room of a deleted object, kept for the next object of the same size
// (the classes come in a dozen sizes), linked through its first bytes.
struct FreeObject {
    FreeObject* next;
};

struct Regions {
    u8* next = nullptr;
    size_t left = 0;
    std::vector<u8*> starts;                           // every region, for telling its objects apart
    std::vector<std::pair<size_t, FreeObject*>> freed; // by size: rooms of deleted objects
};

// Never destroyed: objects outlive the static destructors.
Regions& regions() {
    static Regions* made = new Regions();
    return *made;
}

bool inRegion(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    for (u8* start : regions().starts)
        if (b >= start && b < start + OBJECT_REGION_BYTES)
            return true;
    return false;
}

size_t objectRoom(size_t bytes) {
    return (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// What an object of bytes takes of a region, the gap after it included; the
// gap keeps the next object aligned.
size_t packedRoom(size_t bytes) {
    static_assert(ALLOCATION_GAP % alignof(std::max_align_t) == 0, "objects stay aligned past the gap");
    return objectRoom(bytes) + ALLOCATION_GAP;
}

// The head of the list of freed rooms is read and written through the
// room's first bytes, which are unusable while it waits.
FreeObject* nextFreed(FreeObject* room) {
    markUsable(room, sizeof(FreeObject));
    FreeObject* next = room->next;
    markUnusable(room, sizeof(FreeObject));
    return next;
}

void linkFreed(FreeObject* room, FreeObject* next) {
    markUsable(room, sizeof(FreeObject));
    room->next = next;
    markUnusable(room, sizeof(FreeObject));
}

} // namespace

void* ObjectRegions::take(size_t bytes) {
    const size_t aligned = objectRoom(bytes);
    Regions& all = regions();
    for (auto& [size, head] : all.freed) {
        if (size == aligned && head) {
            FreeObject* out = head;
            head = nextFreed(out);
            markUsable(out, bytes);
            return out;
        }
    }
    const size_t packed = packedRoom(bytes);
    if (packed <= OBJECT_REGION_BYTES) {
        if (packed > all.left) {
            void* region =
                VirtualAlloc(nullptr, OBJECT_REGION_BYTES, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            if (region) {
                keepSearchedForLeaks(region, OBJECT_REGION_BYTES);
                markUnusable(region, OBJECT_REGION_BYTES);
                all.starts.push_back(static_cast<u8*>(region));
                all.next = static_cast<u8*>(region);
                all.left = OBJECT_REGION_BYTES;
            }
        }
        if (packed <= all.left) {
            void* out = all.next;
            all.next += packed;
            all.left -= packed;
            markUsable(out, bytes);
            return out;
        }
    }
    return ::operator new(bytes);
}

void ObjectRegions::give(void* p, size_t bytes) {
    if (!inRegion(p)) {
        ::operator delete(p);
        return;
    }
    // Kept for the next object of its size: a tool or test that loads
    // levels again and again reuses the rooms of the objects it deleted.
    const size_t aligned = objectRoom(bytes);
    markUnusable(p, aligned);
    FreeObject* room = static_cast<FreeObject*>(p);
    Regions& all = regions();
    for (auto& [size, head] : all.freed) {
        if (size == aligned) {
            linkFreed(room, head);
            head = room;
            return;
        }
    }
    linkFreed(room, nullptr);
    all.freed.push_back({aligned, room});
}
