// Pieces of log lines put together by hand, for lines the machine can write
// thousands of times in one run (every step, every word of a list, every
// string of a pool): each writes what its printf conversion would at out and
// gives the end of what it wrote. The caller makes the room.
#pragma once

#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Types.h"

namespace linetext {

// "%04x": lower-case hexadecimal, at least four digits (at most 8 written).
inline char* putHex4(char* out, u32 v) {
    int digits = 4;
    while (digits < 8 && (v >> (4 * digits)) != 0)
        ++digits;
    for (int i = digits - 1; i >= 0; --i)
        *out++ = "0123456789abcdef"[(v >> (4 * i)) & 0xFu];
    return out;
}

// "%i" (at most 11 written). By hand: the traced builds check every branch
// of the library's conversion, and the machine writes a number in most of
// its lines.
inline char* putDecimal(char* out, i32 v) {
    u32 magnitude = static_cast<u32>(v);
    if (v < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char digits[10];
    char* first = digits + sizeof(digits);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const size_t length = static_cast<size_t>(digits + sizeof(digits) - first);
    std::memcpy(out, first, length);
    return out + length;
}

// "%s", without its terminator.
inline char* putText(char* out, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

// A whole log line put together piece by piece, cut where the log cuts a
// line (LOG_MESSAGE_CHARS characters): the text its printf format would give,
// a text argument given as "%.*s" with that precision, written without the
// formatting.
class Line {
  public:
    // The line's own words, a literal whose length is known where it is
    // written.
    template <size_t N> Line& text(const char (&words)[N]) {
        if (N - 1 > room())
            return upToNul(words);
        std::memcpy(at, words, N - 1);
        at += N - 1;
        return *this;
    }
    // Up to its first NUL, as "%s" of its characters.
    Line& text(const std::string& piece) { return upToNul(piece.c_str()); }
    Line& decimal(i32 v) {
        if (room() >= 11) {
            at = putDecimal(at, v);
            return *this;
        }
        char digits[12];
        *putDecimal(digits, v) = '\0';
        return upToNul(digits);
    }
    const char* c_str() {
        *at = '\0';
        return line;
    }
    // As logLine("%s", c_str()), written from the line's own buffer.
    void log() { logPreparedLine(line, static_cast<size_t>(at - line)); }

  private:
    Line& upToNul(const char* piece) {
        const size_t length = strnlen(piece, room());
        std::memcpy(at, piece, length);
        at += length;
        return *this;
    }
    size_t room() const { return static_cast<size_t>(line + LOG_MESSAGE_CHARS - at); }

    // Room for the terminator, or for the end the log adds to the line.
    char line[LOG_MESSAGE_CHARS + 2];
    char* at = line;
};

} // namespace linetext
