// Counting the heap a piece of code takes: the global operator new and delete
// replaced by ones that keep each block's size in front of it. The
// replacements are whole definitions, so one source file of a program
// includes this header, and no other.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace heapcount {

// Live and peak bytes asked for through operator new while counting is on.
struct HeapCount {
    bool on = false;
    size_t live = 0, peak = 0;
};
inline HeapCount heap;

constexpr size_t HEADER = 16; // the size, keeping new's alignment
constexpr size_t UNCOUNTED = static_cast<size_t>(-1);

inline void* countedNew(size_t n) {
    void* p = std::malloc(n + HEADER);
    if (!p)
        throw std::bad_alloc();
    *static_cast<size_t*>(p) = heap.on ? n : UNCOUNTED;
    if (heap.on) {
        heap.live += n;
        if (heap.live > heap.peak)
            heap.peak = heap.live;
    }
    return static_cast<char*>(p) + HEADER;
}

inline void countedDelete(void* q) {
    if (!q)
        return;
    void* p = static_cast<char*>(q) - HEADER;
    const size_t n = *static_cast<size_t*>(p);
    if (n != UNCOUNTED && heap.live >= n)
        heap.live -= n;
    std::free(p);
}

} // namespace heapcount

void* operator new(size_t n) {
    return heapcount::countedNew(n);
}
void* operator new[](size_t n) {
    return heapcount::countedNew(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return heapcount::countedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return heapcount::countedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    heapcount::countedDelete(p);
}
void operator delete[](void* p) noexcept {
    heapcount::countedDelete(p);
}
void operator delete(void* p, size_t) noexcept {
    heapcount::countedDelete(p);
}
void operator delete[](void* p, size_t) noexcept {
    heapcount::countedDelete(p);
}
