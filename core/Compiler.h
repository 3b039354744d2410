// What the engine asks of its compilers beyond the language, with a fallback
// for those that lack it.
#pragma once

#include <cstdio> // the C library's own format flavour, where it names one

// Lets the compiler check a printf-style call's arguments against its format
// (the 1-based indices of the format parameter and of the first variadic
// argument). Where the C library picks the format flavour
// (MinGW: Microsoft's or the C99 one) the check follows it; compilers without
// the attribute get nothing.
#if defined(__MINGW_PRINTF_FORMAT)
#define ZOLT_PRINTF_FORMAT(formatIndex, firstArgument)                                                       \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#elif defined(__GNUC__) || defined(__clang__)
#define ZOLT_PRINTF_FORMAT(formatIndex, firstArgument)                                                       \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZOLT_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// Keeps a function out of its callers: for the rare path of a hot function
// whose large stack buffer would otherwise be set up on every call.
#if defined(__GNUC__) || defined(__clang__)
#define ZOLT_NOINLINE __attribute__((noinline))
#else
#define ZOLT_NOINLINE
#endif

// Whether this build checks memory accesses (AddressSanitizer, as GCC and
// Clang each tell it).
#if defined(__SANITIZE_ADDRESS__)
#define ZOLT_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_ADDRESS_CHECKS 1
#endif
#endif
#ifndef ZOLT_ADDRESS_CHECKS
#define ZOLT_ADDRESS_CHECKS 0
#endif

#if ZOLT_ADDRESS_CHECKS
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

// ZOLT_RANGE_CHECKED: for an inner loop over a range that its caller has
// bounded once and handed to checkRange (the pixels of one run of a picture,
// say). Sanitizer builds leave out their checks of each access in it, and
// fuzzing builds do not trace its comparisons: its caller's one check of the
// whole range stands for them.
//
// ZOLT_BOUNDED_POINTERS: for a decoder that steps its pointers only inside
// ranges it bounds itself (its input and its picture, say). Sanitizer builds
// leave out their check of every pointer step for wrapping round the address
// space and keep all the others, those of each access among them.
#if defined(__clang__)
#define ZOLT_RANGE_CHECKED __attribute__((no_sanitize("address", "undefined", "coverage")))
#define ZOLT_BOUNDED_POINTERS __attribute__((no_sanitize("pointer-overflow")))
#elif defined(__GNUC__)
#define ZOLT_RANGE_CHECKED __attribute__((no_sanitize("address", "undefined")))
#define ZOLT_BOUNDED_POINTERS __attribute__((no_sanitize("pointer-overflow")))
#else
#define ZOLT_RANGE_CHECKED
#define ZOLT_BOUNDED_POINTERS
#endif

// ZOLT_UNSTEERED: for code whose branches tell a fuzzer nothing of the data
// (the log's handling of each line, the sink every reader writes to). Fuzzing
// builds do not trace its edges and comparisons; sanitizer builds check it as
// any other code. A function inlined into traced code is traced there.
#if defined(__clang__)
#define ZOLT_UNSTEERED __attribute__((no_sanitize("coverage")))
#else
#define ZOLT_UNSTEERED
#endif

// In a build that checks memory, reports a read or write of the size bytes
// from p that would touch a byte outside its block (or freed) as that access
// itself would be reported; elsewhere nothing.
inline void checkRange(const void* p, size_t size, bool write) {
#if ZOLT_ADDRESS_CHECKS
    if (size == 0)
        return;
    if (void* bad = __asan_region_is_poisoned(const_cast<void*>(p), size))
        __asan_report_error(__builtin_extract_return_addr(__builtin_return_address(0)),
                            __builtin_frame_address(0), __builtin_frame_address(0), bad, write ? 1 : 0, size);
#else
    (void)p;
    (void)size;
    (void)write;
#endif
}

// The engine's own allocators (the level storage, the object regions) pack
// many blocks into memory they take from the system. In a build that checks
// memory they leave ALLOCATION_GAP bytes between two blocks, and mark those
// gaps and whatever else they hold but have not handed out (the rest of a
// region, a block given back and waiting for reuse) unusable: a touch of it
// is then reported as one past the end of a heap block, or of a freed one,
// would be. Elsewhere the gap is 0 and the marks are nothing.
constexpr size_t ALLOCATION_GAP = ZOLT_ADDRESS_CHECKS ? 16 : 0;

inline void markUnusable(const void* p, size_t size) {
#if ZOLT_ADDRESS_CHECKS
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

inline void markUsable(const void* p, size_t size) {
#if ZOLT_ADDRESS_CHECKS
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

// Memory taken from the system that holds pointers to heap blocks (objects
// and tiles with their lists and names): the leak checker searches it for
// them, as it searches the heap and the globals, for the process's life.
// What is marked unusable is passed over, so a block given back keeps no
// leak hidden.
inline void keepSearchedForLeaks(const void* p, size_t size) {
#if ZOLT_ADDRESS_CHECKS
    __lsan_register_root_region(p, size);
#else
    (void)p;
    (void)size;
#endif
}

// Before such memory goes back to the system.
inline void forgetSearchedForLeaks(const void* p, size_t size) {
#if ZOLT_ADDRESS_CHECKS
    __lsan_unregister_root_region(p, size);
#else
    (void)p;
    (void)size;
#endif
}
