// Colours on a 0..255 scale per channel (not 0..1), packed 0xAARRGGBB for
// the device.
#pragma once

#include <string>

#include "core/Types.h"

// One channel to a byte: above 255 gives 255, below 0 (or not a number)
// gives 0, anything else is truncated toward zero. Out-of-range channels come
// from data files (font colours) and must saturate rather than wrap.
inline u8 colorChannelToByte(float v) {
    if (v > 255.0f)
        return 255;
    if (!(v >= 0.0f))
        return 0;
    return static_cast<u8>(static_cast<int>(v));
}

inline u32 packColorBytes(u8 r, u8 g, u8 b, u8 a) {
    return (u32(a) << 24) | (u32(r) << 16) | (u32(g) << 8) | u32(b);
}
inline u8 packedRed(u32 packed) {
    return u8((packed >> 16) & 0xFF);
}
inline u8 packedGreen(u32 packed) {
    return u8((packed >> 8) & 0xFF);
}
inline u8 packedBlue(u32 packed) {
    return u8(packed & 0xFF);
}
inline u8 packedAlpha(u32 packed) {
    return u8((packed >> 24) & 0xFF);
}

struct Color {
    float r, g, b, a;

    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}

    bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color& c) const { return !(*this == c); }

    // 0xAARRGGBB, each channel through colorChannelToByte. Needs no graphics
    // driver, so colours can be packed before one exists.
    u32 toPacked() const {
        return packColorBytes(colorChannelToByte(r), colorChannelToByte(g), colorChannelToByte(b),
                              colorChannelToByte(a));
    }

    void fromPacked(u32 packed) {
        r = float(packedRed(packed));
        g = float(packedGreen(packed));
        b = float(packedBlue(packed));
        a = float(packedAlpha(packed));
    }

    // "(r, g, b, a)", four decimals each.
    std::string toString() const;
};
