// Pieces of log lines put together by hand, for lines the machine can write
// thousands of times in one run (every step, every word of a list, every
// string of a pool): each writes what its printf conversion would at out and
// gives the end of what it wrote. The caller makes the room.
#pragma once

#include <charconv>
#include <cstring>

#include "core/Types.h"

namespace linetext {

// "%04x": lower-case hexadecimal, at least four digits (at most 8 written).
inline char* putHex4(char* out, u32 v) {
    char digits[8];
    const std::to_chars_result made = std::to_chars(digits, digits + sizeof(digits), v, 16);
    const size_t length = static_cast<size_t>(made.ptr - digits);
    for (size_t i = length; i < 4; ++i)
        *out++ = '0';
    std::memcpy(out, digits, length);
    return out + length;
}

// "%i" (at most 11 written).
inline char* putDecimal(char* out, i32 v) {
    return std::to_chars(out, out + 11, v).ptr;
}

// "%s", without its terminator.
inline char* putText(char* out, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

} // namespace linetext
