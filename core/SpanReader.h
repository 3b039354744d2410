// The one reader of records in memory: little-endian values from a cursor in
// a span of bytes, bounded by the span. A value that does not fit before the
// end is not read: the cursor stays and the value's sentinel is given (0 for
// a byte, false for a bool, all ones for 16 and 32 bits, so -1 or 0xFFFF...,
// and -1.0 for a float); a later, smaller value may still fit. The streams
// read through it, and so does everything that takes a file apart.
//
// A record's layout is written once, as the list of its fields in file
// order, each read as its own type (or as the type as<W> names):
//
//     in.fields(x, y, as<u8>(type), floorMaterial, seen);
//
// The list is read in one step when all of it fits, the bounds checked once
// for the whole record; a record cut short by the end is read from the same
// list field by field, each with its sentinel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "core/ByteOrder.h"
#include "core/Types.h"

// A field stored in the file as W and kept as the type of to.
template <typename W, typename T> struct FieldAs { T& to; };
template <typename W, typename T> FieldAs<W, T> as(T& to) {
    return {to};
}

namespace spanreader {

template <typename W> constexpr W sentinel() {
    if constexpr (std::is_same_v<W, bool>)
        return false;
    else if constexpr (std::is_same_v<W, float>)
        return -1.0f;
    else if constexpr (sizeof(W) == 1)
        return 0;
    else
        return static_cast<W>(-1);
}

// A value of W at p, which holds it whole.
template <typename W> inline W load(const u8* p) {
    if constexpr (std::is_same_v<W, bool>)
        return p[0] != 0;
    else
        return loadLittleEndian<W>(p);
}

// What one entry of a field list is: a value of its own type, an array of
// them, or a value stored as another type.
template <typename F> struct Field {
    static_assert(std::is_arithmetic_v<F>, "a field is a number, a bool, an array of them or as<W>(member)");
    using Wire = F;
    static constexpr u32 BYTES = sizeof(Wire);
    static void load(F& to, const u8*& p) {
        to = spanreader::load<Wire>(p);
        p += BYTES;
    }
    template <typename R> static void read(F& to, R& in) { to = in.template read<Wire>(); }
};

template <typename F, size_t N> struct Field<F[N]> {
    using Wire = F;
    static constexpr u32 BYTES = static_cast<u32>(sizeof(Wire) * N);
    static void load(F (&to)[N], const u8*& p) {
        for (size_t i = 0; i < N; ++i, p += sizeof(Wire))
            to[i] = spanreader::load<Wire>(p);
    }
    template <typename R> static void read(F (&to)[N], R& in) {
        for (size_t i = 0; i < N; ++i)
            to[i] = in.template read<Wire>();
    }
};

template <typename W, typename T> struct Field<FieldAs<W, T>> {
    using Wire = W;
    static constexpr u32 BYTES = sizeof(Wire);
    static void load(const FieldAs<W, T>& f, const u8*& p) {
        f.to = static_cast<T>(spanreader::load<Wire>(p));
        p += BYTES;
    }
    template <typename R> static void read(const FieldAs<W, T>& f, R& in) {
        f.to = static_cast<T>(in.template read<Wire>());
    }
};

template <typename F> using FieldOf = Field<std::remove_cvref_t<F>>;

} // namespace spanreader

// The bytes a record of these fields takes in the file.
template <typename... F> constexpr u32 recordBytes = (spanreader::FieldOf<F>::BYTES + ... + 0);

// Measures a layout written as a function that hands its fields to
// in.fields(...) and returns what that gives: named with a FieldSizes as in,
// in an unevaluated context (decltype), its type's value is the bytes of the
// fields. Nothing is read, and no object is needed.
struct FieldSizes {
    template <typename... F> std::integral_constant<u32, recordBytes<F...>> fields(F&&...);
};

class SpanReader {
  public:
    SpanReader(const u8* bytes, u32 length, u32 at = 0) : data(bytes), size(length), cursor(at) {}

    // Bytes from the cursor to the end; 0 when the cursor is at or past it
    // (a string read past the end leaves it there).
    u32 remaining() const { return cursor < size ? size - cursor : 0; }
    bool isAtEnd() const { return cursor >= size; }

    // One value, or its sentinel with the cursor left where it was.
    template <typename W> W read() {
        if (remaining() < sizeof(W))
            return spanreader::sentinel<W>();
        const W v = spanreader::load<W>(data + cursor);
        cursor += static_cast<u32>(sizeof(W));
        return v;
    }

    // A record's fields, in their order (see the top of this file).
    template <typename... F> void fields(F&&... f) {
        constexpr u32 bytes = recordBytes<F...>;
        if (remaining() >= bytes) {
            const u8* p = data + cursor;
            (spanreader::FieldOf<F>::load(f, p), ...);
            cursor += bytes;
        } else {
            (spanreader::FieldOf<F>::read(f, *this), ...);
        }
    }

    // n values at once, each as read<W> gives it: those that fit, then the
    // sentinel for every one that does not. The cursor passes those read.
    template <typename W> void values(W* out, u32 n) {
        static_assert(!std::is_same_v<W, bool>);
        const u32 fit = std::min(n, remaining() / static_cast<u32>(sizeof(W)));
        if (fit)
            loadLittleEndian(out, data + cursor, fit);
        cursor += static_cast<u32>(sizeof(W)) * fit;
        fillCopies(out + fit, n - fit, spanreader::sentinel<W>());
    }

    // The bytes up to a 0 byte or the end, whichever comes first; the cursor
    // goes past them and the terminator. At a 0 byte, or at or past the end,
    // the empty string, and the cursor moves by one (never wrapping).
    void readString(std::string& out) {
        const u32 left = remaining();
        const void* end = left > 0 ? std::memchr(data + cursor, 0, left) : nullptr;
        const u32 n = end ? static_cast<u32>(static_cast<const u8*>(end) - (data + cursor)) : left;
        if (n > 0)
            out.assign(reinterpret_cast<const char*>(data) + cursor, n);
        else
            out.clear();
        const u32 step = n + 1;
        cursor = (cursor > UINT32_MAX - step) ? UINT32_MAX : cursor + step;
    }

    const u8* data;
    u32 size;
    u32 cursor;

  private:
    // count copies of value, by doubling copies rather than one store each:
    // the sentinels of a count that runs far past the end cost a few copies
    // in the sanitizer and fuzzing builds too.
    template <typename W> static void fillCopies(W* out, u32 count, W value) {
        if (!count)
            return;
        out[0] = value;
        for (u32 filled = 1; filled < count;) {
            const u32 step = std::min(filled, count - filled);
            std::memcpy(out + filled, out, sizeof(W) * static_cast<size_t>(step));
            filled += step;
        }
    }
};
