// Values as every file of the system stores them: little-endian, whatever
// the order of the machine that reads or writes them. The one place that
// knows the order; readers of files (SpanReader, the streams) and the
// formats read in place (LPF pages) go through it.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "core/Types.h"

// The value of T stored at p, which holds sizeof(T) bytes; no bounds check.
// T is an integer of 1, 2 or 4 bytes, or a float (a byte is no bool until
// it is compared with 0).
template <typename T> inline T loadLittleEndian(const u8* p) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    static_assert((std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, float>);
    if constexpr (std::endian::native == std::endian::little) {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    } else {
        u32 bits = 0;
        for (size_t b = 0; b < sizeof(T); ++b)
            bits |= static_cast<u32>(p[b]) << (8 * b);
        if constexpr (std::is_same_v<T, float>)
            return std::bit_cast<float>(bits);
        else
            return static_cast<T>(bits);
    }
}

// Stores value at p as sizeof(T) little-endian bytes; no bounds check.
template <typename T> inline void storeLittleEndian(u8* p, T value) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    static_assert((std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, float>);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, sizeof(T));
    } else {
        u32 bits;
        if constexpr (std::is_same_v<T, float>)
            bits = std::bit_cast<u32>(value);
        else
            bits = static_cast<u32>(value);
        for (size_t b = 0; b < sizeof(T); ++b)
            p[b] = static_cast<u8>(bits >> (8 * b));
    }
}

// count values of T, stored one after the other from p, into out.
template <typename T> inline void loadLittleEndian(T* out, const u8* p, u32 count) {
    if constexpr (std::endian::native == std::endian::little) {
        if (count)
            std::memcpy(out, p, static_cast<size_t>(count) * sizeof(T));
    } else {
        for (u32 i = 0; i < count; ++i, p += sizeof(T))
            out[i] = loadLittleEndian<T>(p);
    }
}
